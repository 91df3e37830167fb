/*
 * Lays out a dialog with wrapped text above a centred row of buttons, then runs it modally. The
 * option word's low two bits pick the title and its button flags pick the buttons. MakeMessageBox
 * needs only a desktop size, so a box can be built without an application; MessageBox supplies the
 * real size and returns the result.
 */
#include "tui/message_box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tui/application.h"
#include "tui/button.h"
#include "tui/static_text.h"
#include "tui/text.h"

namespace slx {

std::unique_ptr<TDialog> MakeMessageBox(TPoint desktop_size, std::string_view text,
                                        std::uint16_t options) {
  static constexpr const char* kTitles[] = {"Warning", "Error", "Information", "Confirm"};
  struct ButtonKind {
    std::uint16_t Flag;
    const char* Title;
    std::uint16_t Command;
  };
  static constexpr ButtonKind kButtons[] = {{mfYesButton, "~Y~es", cmYes},
                                            {mfNoButton, "~N~o", cmNo},
                                            {mfOKButton, "O~K~", cmOK},
                                            {mfCancelButton, "Cancel", cmCancel}};
  const int lines = static_cast<int>(
      TStaticText::WrapLines(DecodeUtf8(text), kMessageBoxWidth - kMessageBoxChrome, nullptr)
          .size());
  // The minimum wins over the desktop's cap: six wrapped lines on 25 rows give 11, while a desktop
  // of 7 rows still gets 9.
  const int height =
      std::max(kMessageBoxHeight, std::min(lines + kMessageBoxChrome, desktop_size.y));
  const int x = std::max(0, (desktop_size.x - kMessageBoxWidth) / 2);
  const int y = std::max(0, (desktop_size.y - height) / 2);
  auto box = std::make_unique<TDialog>(TRect(x, y, x + kMessageBoxWidth, y + height),
                                       kTitles[(options & 0xFF) & 3]);
  // These 35 columns must equal the width the lines were counted at, or the height stops fitting
  // the text.
  box->Insert(std::make_unique<TStaticText>(TRect(3, 2, kMessageBoxWidth - 2, height - 3),
                                            std::string(text)));

  std::vector<const ButtonKind*> chosen;
  for (const ButtonKind& b : kButtons)
    if (options & b.Flag) chosen.push_back(&b);
  constexpr int kButtonWidth = 10;
  constexpr int kGap = 2;
  // No gap follows the last button: three take 3 * 12 - 2 = 34 columns and start at column 3.
  const int total = static_cast<int>(chosen.size()) * (kButtonWidth + kGap) - kGap;
  int bx = (kMessageBoxWidth - total) / 2;
  bool first = true;
  for (const ButtonKind* b : chosen) {
    box->Insert(std::make_unique<TButton>(TRect(bx, height - 3, bx + kButtonWidth, height - 1),
                                          b->Title, b->Command, first ? bfDefault : bfNormal));
    first = false;
    bx += kButtonWidth + kGap;
  }
  box->SelectNext(false);
  return box;
}

std::uint16_t MessageBox(TApplication& app, std::string_view text, std::uint16_t options) {
  TDeskTop* desktop = app.Desktop();
  // Without a desktop nothing is shown and the caller sees a cancel.
  if (!desktop) return cmCancel;
  auto box = MakeMessageBox(desktop->Size(), text, options);
  return desktop->ExecView(box);
}

}  // namespace slx
