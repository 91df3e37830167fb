#include "tui/message_box.h"

#include <string>
#include <vector>

#include "tui/application.h"
#include "tui/button.h"
#include "tui/static_text.h"

namespace slx {

std::unique_ptr<TDialog> MakeMessageBox(TPoint desktop_size, std::string_view text,
                                        std::uint16_t options) {
  static constexpr const char* kTitles[] = {"Warning", "Error", "Information", "Confirm"};
  struct ButtonKind {
    std::uint16_t flag;
    const char* title;
    std::uint16_t command;
  };
  static constexpr ButtonKind kButtons[] = {{mfYesButton, "~Y~es", cmYes},
                                            {mfNoButton, "~N~o", cmNo},
                                            {mfOKButton, "O~K~", cmOK},
                                            {mfCancelButton, "Cancel", cmCancel}};
  const int x = std::max(0, (desktop_size.x - kMessageBoxWidth) / 2);
  const int y = std::max(0, (desktop_size.y - kMessageBoxHeight) / 2);
  auto box = std::make_unique<TDialog>(TRect(x, y, x + kMessageBoxWidth, y + kMessageBoxHeight),
                                       kTitles[(options & 0xFF) & 3]);
  box->Insert(std::make_unique<TStaticText>(
      TRect(3, 2, kMessageBoxWidth - 2, kMessageBoxHeight - 3), std::string(text)));

  std::vector<const ButtonKind*> chosen;
  for (const ButtonKind& b : kButtons)
    if (options & b.flag) chosen.push_back(&b);
  constexpr int kButtonWidth = 10;
  constexpr int kGap = 2;
  const int total = static_cast<int>(chosen.size()) * (kButtonWidth + kGap) - kGap;
  int bx = (kMessageBoxWidth - total) / 2;
  bool first = true;
  for (const ButtonKind* b : chosen) {
    box->Insert(std::make_unique<TButton>(
        TRect(bx, kMessageBoxHeight - 3, bx + kButtonWidth, kMessageBoxHeight - 1), b->title,
        b->command, first ? bfDefault : bfNormal));
    first = false;
    bx += kButtonWidth + kGap;
  }
  box->SelectNext(false);
  return box;
}

std::uint16_t MessageBox(TApplication& app, std::string_view text, std::uint16_t options) {
  TDeskTop* desktop = app.Desktop();
  if (!desktop) return cmCancel;
  auto box = MakeMessageBox(desktop->Size(), text, options);
  return desktop->ExecView(box);
}

}  // namespace slx
