// TDialog: a grey window with a double frame, a centred title and a close icon "[■]" that gives
// cmCancel. It can be dragged by its frame with the mouse. Run modally with the desktop's
// ExecView, it ends with cmOK, cmCancel, cmYes, cmNo or the command of any of its own buttons,
// provided every control agrees (Valid); Esc gives cmCancel, Tab and Shift-Tab move the focus.
#pragma once

#include <string>

#include "tui/group.h"

namespace slx {

class TDialog : public TGroup {
 public:
  TDialog(const TRect& bounds, const std::string& title);

  void Draw(TCanvas& canvas) override;
  void HandleEvent(TEvent& event) override;

  const std::u32string& Title() const { return title_; }
  // Ends a modal run with `command` if every control agrees.
  void CloseWith(std::uint16_t command);

  // Columns of the close icon on the top frame row.
  static constexpr int kCloseIconX = 2;
  static constexpr int kCloseIconWidth = 3;

 private:
  void DragFrom(TPoint mouse);
  bool OnFrame(TPoint local) const;

  std::u32string title_;
};

}  // namespace slx
