// Stub until the load command lands: loading does nothing yet.
#include "app/datafile/datafile_commands.h"

namespace slx {

void LoadData(AppContext&) {}

}  // namespace slx
