// OpenCatalog and CloseCatalog: the catalogue dialog, the path onto the drive table, the file.
#include <memory>
#include <optional>

#include "app/catalog/catalog_commands.h"
#include "app/catalog/catalog_dialog.h"
#include "app/file_error_box.h"
#include "core/catalog_file.h"
#include "core/io_error.h"
#include "tui/application.h"

namespace slx {

namespace {

// Shows the dialog with its defaults (HIPPARCOS, the first CD-ROM drive) and gives the choice,
// or nullopt when it was cancelled.
std::optional<CatalogChoice> AskCatalog(AppContext& context) {
  TDeskTop* desktop = context.App.Desktop();
  if (!desktop) return std::nullopt;
  std::unique_ptr<TDialog> dialog = MakeCatalogDialog();
  dialog->SetData(CatalogChoiceRecord(
      {.Catalog = kCatalogHipparcos, .Drive = context.Drives.FirstCdRomDrive()}));
  if (desktop->ExecView(dialog) == cmCancel) return std::nullopt;
  return CatalogChoiceFromRecord(dialog->GetData());
}

}  // namespace

void OpenCatalog(AppContext& context) {
  const std::optional<CatalogChoice> choice = AskCatalog(context);
  if (!choice) return;
  const std::string name = CatalogPath(*choice);

  // A catalogue that cannot be opened is reported; nothing else changes.
  const ResolvedPath resolved = context.Drives.Resolve(name);
  if (!resolved.Ok()) {
    ShowFileError(context.App, kCannotOpenHeadline, name, resolved.Path,
                  ResolveReason(resolved.Error));
    return;
  }
  std::unique_ptr<OpenedCatalog> file;
  try {
    file = OpenedCatalog::Open(resolved.Path);
  } catch (const IoError& e) {
    ShowFileError(context.App, kCannotOpenHeadline, name, resolved.Path, IoErrorReason(e));
    return;
  }

  SkyState& s = context.State;
  s.CatalogFile = std::move(file);
  s.CatalogName = name;
  context.Skies.Forget();
  s.StarList.BeginStarList();
  s.CatalogOpen = true;
}

void CloseCatalog(AppContext& context) {
  // Closing touches neither the list nor DataLoaded nor CatalogName.
  context.State.CatalogFile.reset();
  context.State.CatalogOpen = false;
}

}  // namespace slx
