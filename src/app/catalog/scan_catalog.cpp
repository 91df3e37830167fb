#include "app/catalog/scan_catalog.h"

#include <chrono>
#include <string>

#include "app/file_error_box.h"
#include "core/catalog_scan.h"
#include "core/io_error.h"
#include "tui/application.h"
#include "tui/message_box.h"
#include "tui/static_text.h"

namespace slx {

namespace {

// Keeps a box inserted into the desktop, not executed, and removes (destroys) it on every way
// out of the scan.
class ShownBox {
 public:
  ShownBox(TDeskTop& desktop, std::unique_ptr<TDialog> box)
      : desktop_(desktop), box_(desktop.Insert(std::move(box))) {}
  ~ShownBox() { Close(); }
  ShownBox(const ShownBox&) = delete;
  ShownBox& operator=(const ShownBox&) = delete;
  void Close() {
    if (box_) desktop_.Remove(box_);
    box_ = nullptr;
  }

 private:
  TDeskTop& desktop_;
  TDialog* box_;
};

// Puts the screen on the device sending only the cells that changed. (Redraw repaints the whole
// terminal, which would flicker at ten frames a second.)
void ShowProgress(TApplication& app) {
  TScreen screen(app.Screen().Width(), app.Screen().Height());
  TCanvas canvas(screen, {0, 0}, screen.Extent());
  app.Draw(canvas);
  app.Backend().Flush(screen, false);
}

}  // namespace

ProgressBox MakeProgressBox() {
  auto box = std::make_unique<TDialog>(TRect(9, 8, 68, 14), "Čtení dat z katalogu");
  box->Insert(std::make_unique<TStaticText>(TRect(8, 3, 52, 4),
                                            "Probíhá čtení dat z katalogu, čekejte prosím"));
  TProgressBar* bar = box->Insert(std::make_unique<TProgressBar>(TRect(8, 4, 52, 5)));
  return {std::move(box), bar};
}

ScanOutcome ScanCatalog(AppContext& context) {
  SkyState& s = context.State;
  TApplication& app = context.App;
  TDeskTop* desktop = app.Desktop();
  if (!s.CatalogOpen || !s.CatalogFile || !desktop) return ScanOutcome::NotOpen;

  // Every read starts from the first line into a fresh list, also after a clear or a memory
  // stop, which leave no header behind. The views' projection goes first: its memory is the
  // read's now.
  context.Skies.Forget();
  s.StarList.BeginStarList();
  s.StarCount = 0;

  ProgressBox progress = MakeProgressBox();
  TProgressBar* bar = progress.Bar;
  ShownBox shown(*desktop, std::move(progress.Dialog));
  ShowProgress(app);  // shown at once, also when no event loop runs yet

  using Clock = std::chrono::steady_clock;
  Clock::time_point last_redraw = Clock::now();
  const ScanProgress on_progress = [&](std::uint64_t done, std::uint64_t total) {
    bar->SetProgress(done, total);
    const Clock::time_point now = Clock::now();
    if (now - last_redraw < std::chrono::milliseconds(kProgressRedrawMs)) return;
    last_redraw = now;
    ShowProgress(app);
  };

  ScanOptions options;
  options.Stop = [&app] { return app.Backend().TerminationRequested(); };
  ScanResult result{};
  try {
    result = ScanCatalogStars(*s.CatalogFile, s.View, s.StarList, s.Budget, on_progress, options);
  } catch (const IoError& e) {
    shown.Close();  // the error box stands alone on the desktop
    ShowFileError(app, kReadErrorHeadline, s.CatalogName, s.CatalogFile->Path(), IoErrorReason(e));
    // Nothing of a scan that failed half-way is kept.
    s.StarList.FreeStarList();
    s.DataLoaded = false;
    return ScanOutcome::ReadError;
  }
  if (result.Outcome == ScanResult::Outcome::Stopped) {
    s.StarList.FreeStarList();
    s.DataLoaded = false;
    return ScanOutcome::Stopped;
  }
  s.StarCount = result.Count;

  if (result.Outcome == ScanResult::Outcome::OutOfMemory) {
    // The progress box stays behind the message until the user has read it.
    MessageBox(app, "\003Málo paměti, zmenšete zorné pole nebo snižte limitní magnitudu!",
               mfError | mfOKButton);
    s.StarList.FreeStarList();
    shown.Close();
    return ScanOutcome::OutOfMemory;
  }

  shown.Close();
  MessageBox(
      app,
      "\003Data byla načtena, nalezeno " + std::to_string(result.Count) + " vyhovujících položek",
      mfInformation | mfOKButton);
  s.StarList.DropListHeader();
  s.DataLoaded = true;
  return ScanOutcome::Completed;
}

}  // namespace slx
