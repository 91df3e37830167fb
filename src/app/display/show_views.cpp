// Stub until the views land: showing does nothing yet.
#include "app/display/display_commands.h"

namespace slx {

void Show2D(AppContext&) {}
void Show3D(AppContext&) {}

}  // namespace slx
