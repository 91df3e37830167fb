// SaveData: asks for a file name and writes the field of view and the star list to it.
#include <memory>
#include <string>
#include <variant>

#include "app/datafile/datafile_commands.h"
#include "app/file_error_box.h"
#include "tui/application.h"
#include "tui/button.h"
#include "tui/dialog.h"
#include "tui/input_line.h"
#include "tui/label.h"

namespace slx {
namespace {

// A DOS name had 8.3 characters; here a name may carry a directory, and every character typed
// must reach the file name, or the file lands elsewhere than the line says. The line scrolls.
constexpr int kNameMaxLen = 255;

std::unique_ptr<TDialog> MakeSaveDialog() {
  auto dialog = std::make_unique<TDialog>(TRect(18, 7, 61, 15), "Uložit data z paměti do souboru");
  TInputLine* name = dialog->Insert(std::make_unique<TInputLine>(TRect(21, 2, 35, 3), kNameMaxLen));
  dialog->Insert(std::make_unique<TLabel>(TRect(6, 2, 20, 3), "Jméno souboru", name));
  dialog->Insert(std::make_unique<TButton>(TRect(7, 5, 19, 7), "~O~K", cmOK, bfDefault));
  dialog->Insert(std::make_unique<TButton>(TRect(23, 5, 35, 7), "~Z~rusit", cmCancel, bfNormal));
  dialog->SelectNext(false);
  return dialog;
}

}  // namespace

SaveOutcome SaveData(AppContext& context) { return SaveDataWith(context, FileWriteOps::System()); }

SaveOutcome SaveDataWith(AppContext& context, const FileWriteOps& ops) {
  TDeskTop* desktop = context.App.Desktop();
  if (!desktop) return SaveOutcome::Cancelled;
  auto dialog = MakeSaveDialog();
  dialog->SetData(TDataRecord{std::string("*.SLX")});
  if (desktop->ExecView(dialog) == cmCancel) return SaveOutcome::Cancelled;
  // The name exactly as typed: not trimmed, no extension added, relative to the current
  // directory.
  const std::string name = std::get<std::string>(dialog->GetData().at(0));
  TApplication& app = context.App;
  const WriteResult written =
      WriteStarFile(name, context.State.View, context.State.StarList, ops,
                    [&app] { return app.Backend().TerminationRequested(); });
  if (written.Ok()) return SaveOutcome::Written;
  // A termination signal: nothing was replaced, and the event loop ends the program.
  if (written.Failure == FileFailure::Stopped) return SaveOutcome::Failed;
  // Nothing was replaced: the old file and the stars in memory are as they were.
  ShowFileError(context.App, kCannotSaveHeadline, name,
                FailureReason(written.Failure, written.Errno));
  return SaveOutcome::Failed;
}

}  // namespace slx
