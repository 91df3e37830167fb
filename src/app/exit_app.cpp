/*
 * Ends the program in steps that the user can still stop: an open catalogue closes first, then
 * loaded data are saved or dropped, and only then cmQuit goes to the application.
 */
#include "app/exit_app.h"

#include "tui/application.h"
#include "tui/message_box.h"

namespace slx {

void ExitApp(AppContext& context) { ExitApp(context, ExitOperations{}); }

void ExitApp(AppContext& context, const ExitOperations& operations) {
  if (context.State.CatalogOpen) operations.CloseCatalog(context);
  if (context.State.DataLoaded) {
    switch (MessageBox(context.App, "\003Chcete uložit data z paměti?",
                       mfConfirmation | mfYesButton | mfNoButton | mfCancelButton)) {
      case cmYes:
        // A failed save must not lose the stars: the program keeps running with them.
        if (operations.SaveData(context) == SaveOutcome::Failed) return;
        operations.ClearData(context);
        break;
      case cmNo:
        operations.ClearData(context);
        break;
      // Cancel, or any other answer, keeps the data and the program; a catalogue closed above
      // stays closed.
      default:
        return;
    }
  }
  TEvent quit = CommandEvent(cmQuit);
  context.App.HandleEvent(quit);
}

}  // namespace slx
