// Stub until the catalogue dialog lands: opening does nothing yet.
#include "app/catalog/catalog_commands.h"

namespace slx {

void OpenCatalog(AppContext&) {}

void CloseCatalog(AppContext& context) {
  context.State.CatalogFile.reset();
  context.State.CatalogOpen = false;
}

}  // namespace slx
