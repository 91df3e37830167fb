// Stub until the field-of-view dialog and the scan land: reading does nothing yet.
#include "app/catalog/catalog_commands.h"

namespace slx {

void ReadCatalog(AppContext&) {}

}  // namespace slx
