// ScanCatalog: the second step of reading the catalogue. Scans the open catalogue from its first
// line with the field of view into a fresh star list, under a progress box, and reports.
#pragma once

#include <memory>

#include "app/app_context.h"
#include "tui/dialog.h"
#include "tui/progress_bar.h"

namespace slx {

struct ProgressBox {
  std::unique_ptr<TDialog> Dialog;  // "Čtení dat z katalogu" at (9, 8)-(68, 14)
  TProgressBar* Bar;                // owned by Dialog
};
ProgressBox MakeProgressBox();

// The progress box is redrawn at most this often while the scan runs.
inline constexpr int kProgressRedrawMs = 100;

enum class ScanOutcome {
  Completed,    // DataLoaded set, the count reported
  OutOfMemory,  // reported; the list freed, DataLoaded false, the catalogue still open
  ReadError,    // reported; the list freed, DataLoaded false
  Stopped,      // a termination signal came: nothing reported, the list freed, DataLoaded
                // false; the event loop then ends the program
  NotOpen,      // no catalogue is open: nothing done
};

// Takes no events while it reads; the message boxes at its end are modal as usual.
ScanOutcome ScanCatalog(AppContext& context);

}  // namespace slx
