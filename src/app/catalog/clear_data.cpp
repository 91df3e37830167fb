#include "app/catalog/catalog_commands.h"
#include "tui/application.h"
#include "tui/message_box.h"

namespace slx {

void ClearData(AppContext& context) {
  const std::uint16_t answer = MessageBox(context.App, "\003Chcete opravdu vymazat data z paměti?",
                                          mfConfirmation | mfYesButton | mfNoButton);
  // Esc and the close icon give cmCancel, which clears like Yes: only No keeps the data.
  if (answer == cmNo) return;
  context.Skies.Forget();
  context.State.StarList.FreeStarList();
  context.State.DataLoaded = false;
}

}  // namespace slx
