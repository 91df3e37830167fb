/*
 * Builds the about box from a fixed table of text lines and one default button, then hands it to
 * the desktop to run. Nothing is read back from it, and the answer to the dialog is ignored.
 */
#include "app/about_box.h"

#include "tui/application.h"
#include "tui/button.h"
#include "tui/dialog.h"
#include "tui/static_text.h"

namespace slx {

void ShowAbout(AppContext& context) {
  struct Line {
    TRect Bounds;
    const char* Text;
  };
  // Each text fills its rectangle exactly, except the two title lines, which share a column.
  static const Line kLines[] = {
      {TRect(15, 2, 40, 3), "SIDERALUX 3-D ▄"},
      {TRect(15, 3, 40, 4), " ▀▀▀▀▀▀▀▀▀▀▀▀▀▀"},
      {TRect(3, 4, 41, 5), "Program pro zobrazování dat z katalogů"},
      {TRect(8, 5, 35, 6), "získaných sondou HIPPARCOS."},
      {TRect(5, 7, 39, 8), "Naprogramováno v jazyce C++ (2026)"},
      {TRect(10, 8, 34, 9), "Data pro pokusy poskytla"},
      {TRect(11, 9, 34, 10), "kosmická agentura ESA a"},
      {TRect(10, 10, 35, 11), "datové centrum ve Francii"},
      {TRect(11, 12, 33, 13), "Mise HIPPARCOS 1989-93"},
      {TRect(13, 13, 31, 14), "katalogy z r. 1997"},
  };
  auto dialog = std::make_unique<TDialog>(TRect(17, 2, 63, 21), "O programu");
  for (const Line& line : kLines)
    dialog->Insert(std::make_unique<TStaticText>(line.Bounds, line.Text));
  dialog->Insert(
      std::make_unique<TButton>(TRect(8, 15, 35, 17), "Jsem rád, že to vím", cmOK, bfDefault));
  // Static texts take no focus, so this lands on the button, the one view here that can be
  // operated.
  dialog->SelectNext(false);
  // Without a desktop the box is not shown, and the dialog is freed when the function returns.
  if (TDeskTop* desktop = context.App.Desktop()) desktop->ExecView(dialog);
}

}  // namespace slx
