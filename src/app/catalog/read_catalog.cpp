// ReadCatalog: the field-of-view dialog, then the scan of the open catalogue.
#include "app/catalog/catalog_commands.h"
#include "app/catalog/field_of_view_dialog.h"
#include "app/catalog/scan_catalog.h"

namespace slx {

void ReadCatalog(AppContext& context) {
  SkyState& s = context.State;
  if (!s.CatalogOpen || !s.CatalogFile) return;
  const FieldOfView earlier_view = s.View;
  const std::int64_t earlier_count = s.StarCount;
  if (!EditFieldOfView(context)) return;
  const ScanOutcome outcome = ScanCatalog(context);
  if (outcome == ScanOutcome::ReadError || outcome == ScanOutcome::Stopped) {
    // A failed or stopped read leaves the state as it was before the command (the list is
    // freed: the next read begins a fresh one anyway).
    s.View = earlier_view;
    s.StarCount = earlier_count;
  }
}

}  // namespace slx
