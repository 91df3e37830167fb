// LoadData: picks a star data file and loads its field of view and stars.
#include <memory>
#include <string>

#include "app/datafile/datafile_commands.h"
#include "app/file_error_box.h"
#include "core/io_error.h"
#include "tui/application.h"
#include "tui/file_dialog.h"
#include "tui/message_box.h"

namespace slx {

void LoadData(AppContext& context) {
  TApplication& app = context.App;
  SkyState& state = context.State;
  auto dialog = app.ValidView(
      std::make_unique<TFileDialog>("*.SLX", "Otevři soubor", "~J~méno", fdOKButton, 100));
  if (!dialog || !app.Desktop()) return;
  if (app.Desktop()->ExecView(dialog) == cmCancel) return;
  const std::string path = dialog->GetFileName();

  context.Skies.Forget();  // the views' projection's memory is the load's now
  // Read into temporaries: a file that cannot be opened or read changes nothing at all. The
  // memory test counts the new list alone, as the old one would have been released first.
  FieldOfView view = state.View;
  TStarList stars;
  stars.BeginStarList();
  UniqueFd file;
  try {
    file = OpenStarFile(path);  // read-only, a regular file only
  } catch (const IoError& e) {
    ShowFileError(app, kCannotOpenHeadline, path,
                  FailureReason(FailureFromOpenErrno(e.Errno), e.Errno));
    return;
  }
  ReadResult result;
  try {
    // A termination signal ends a load that waits for a FIFO, too.
    result = ReadStarFile(file, path, view, stars, state.Budget,
                          [&app] { return app.Backend().TerminationRequested(); });
  } catch (const IoError& e) {
    ShowFileError(app, kReadErrorHeadline, path, FailureReason(FailureFromErrno(e.Errno), e.Errno));
    return;
  }
  if (result.Outcome == ReadOutcome::Stopped) return;  // the event loop ends the program
  // The file was read to its end: from here on the load goes through, and the header counts
  // from before the first record on.
  state.View = view;

  if (result.Outcome == ReadOutcome::OutOfMemory) {
    MessageBox(app, "\003Málo paměti, uvolněte některé programy a zkuste to znovu!",
               mfError | mfOKButton);
    stars.FreeStarList();
    state.StarList.FreeStarList();
    state.DataLoaded = false;
    return;
  }
  state.StarList = std::move(stars);
  MessageBox(
      app,
      "\003Data byla načtena, nalezeno " + std::to_string(result.Records) + " vyhovujících položek",
      mfInformation | mfOKButton);
  state.DataLoaded = true;
  file = UniqueFd();  // closed; a read-only descriptor has nothing left to flush
  state.StarList.DropListHeader();
}

}  // namespace slx
