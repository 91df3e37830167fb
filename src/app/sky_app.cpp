#include "app/sky_app.h"

#include <utility>

#include "app/about_box.h"
#include "app/catalog/catalog_commands.h"
#include "app/datafile/datafile_commands.h"
#include "app/display/display_commands.h"
#include "app/exit_app.h"

namespace slx {

TSkyApp::TSkyApp(TBackend& backend, SkyState& state, AppOptions options)
    : TApplication(backend), context_{*this, state, std::move(options)} {
  Init();
}

std::unique_ptr<TMenuBar> TSkyApp::InitMenuBar() {
  TRect r = GetExtent();
  r.b.y = r.a.y + 1;
  return std::make_unique<TMenuBar>(
      r,
      NewMenu({
          // The first title is the character 0xF0, drawn as "≡" and opened with Alt+Space.
          NewSubMenu("~\xF0~", hcNoContext,
                     NewMenu({NewItem("~O~ programu", "", kbNoKey, cmAbout, hcNoContext), NewLine(),
                              NewItem("~K~onec", "Alt+X", kbAltX, cmExitApp, hcNoContext)})),
          NewSubMenu(
              "~D~ata", hcNoContext,
              NewMenu(
                  {NewItem("~N~ačíst data z disku do paměti", "", kbNoKey, cmLoadData, hcNoContext),
                   NewItem("~U~lož data z paměti na disk", "", kbNoKey, cmSaveData, hcNoContext),
                   NewItem("~V~ymazat data z paměti", "", kbNoKey, cmClearData, hcNoContext)})),
          NewSubMenu(
              "~K~atalog", hcNoContext,
              NewMenu({NewItem("~O~tevřít katalog", "", kbNoKey, cmOpenCatalog, hcNoContext),
                       NewItem("Číst ~d~ata z katalogu", "", kbNoKey, cmReadCatalog, hcNoContext),
                       NewItem("~Z~avřít katalog", "", kbNoKey, cmCloseCatalog, hcNoContext)})),
          NewSubMenu("~Z~obraz", hcNoContext,
                     NewMenu({NewItem("Zobrazit data ~2~-D", "", kbNoKey, cmShow2D, hcNoContext),
                              NewItem("Zobrazit data ~3~-D", "", kbNoKey, cmShow3D, hcNoContext)})),
      }));
}

std::unique_ptr<TStatusLine> TSkyApp::InitStatusLine() {
  TRect r = GetExtent();
  r.a.y = r.b.y - 1;
  return std::make_unique<TStatusLine>(
      r, std::vector<TStatusDef>{NewStatusDef(
             0, 0xFFFF,
             {NewStatusKey("~Alt-X~ Konec", kbAltX, cmQuit), NewStatusKey("", kbF10, cmMenu)})});
}

void TSkyApp::HandleEvent(TEvent& event) {
  TApplication::HandleEvent(event);
  if (event.What != evCommand || event.Command < cmAbout || event.Command > cmExitApp) return;
  switch (event.Command) {
    case cmAbout:
      ShowAbout(context_);
      break;
    case cmOpenCatalog:
      OpenCatalog(context_);
      break;
    case cmCloseCatalog:
      CloseCatalog(context_);
      break;
    case cmReadCatalog:
      ReadCatalog(context_);
      break;
    case cmShow3D:
      Show3D(context_);
      break;
    case cmLoadData:
      LoadData(context_);
      break;
    case cmSaveData:
      SaveData(context_);
      break;
    case cmClearData:
      ClearData(context_);
      break;
    case cmShow2D:
      Show2D(context_);
      break;
    case cmExitApp:
      ExitApp(context_);
      break;
  }
  ClearEvent(event);
}

void TSkyApp::Idle() {
  // Need an open catalogue.
  static const TCommandSet kCatalogCommands{cmCloseCatalog, cmReadCatalog};
  // Need stars in memory.
  static const TCommandSet kDataCommands{cmShow3D, cmSaveData, cmClearData, cmShow2D};
  // Only while neither a catalogue is open nor stars are in memory.
  static const TCommandSet kStartCommands{cmOpenCatalog, cmLoadData};
  // With a catalogue open and stars in memory, the stars must be cleared before the next read.
  static const TCommandSet kReadCommand{cmReadCatalog};
  TApplication::Idle();
  const SkyState& s = context_.State;
  if (s.CatalogOpen)
    EnableCommands(kCatalogCommands);
  else
    DisableCommands(kCatalogCommands);
  if (s.DataLoaded)
    EnableCommands(kDataCommands);
  else
    DisableCommands(kDataCommands);
  if (s.CatalogOpen || s.DataLoaded)
    DisableCommands(kStartCommands);
  else
    EnableCommands(kStartCommands);
  if (s.CatalogOpen && s.DataLoaded) DisableCommands(kReadCommand);
  // The first idle step after the data changed only notes it, so that the screen shows the change
  // (the count box closed) before the projection; the next one, after a key or a while without
  // one, projects, in time for the menu pick that opens a view.
  if (ViewsPrepared(context_)) {
    prepare_at_next_idle_ = false;
  } else if (std::exchange(prepare_at_next_idle_, true)) {
    PrepareViews(context_);
    prepare_at_next_idle_ = false;
  }
}

}  // namespace slx
