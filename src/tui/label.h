// TLabel: the caption of another control. Clicking it, or its hot letter (with Alt always, alone
// while the focused control takes no text), moves the focus to the linked control. A label
// without tildes has no hot key. It shows highlighted while its control has the focus.
#pragma once

#include <string>

#include "tui/view.h"

namespace slx {

class TLabel : public TView {
 public:
  // `link` is not owned; it must be a sibling in the same dialog.
  TLabel(const TRect& bounds, const std::string& text, TView* link);
  void Draw(TCanvas& canvas) override;
  void HandleEvent(TEvent& event) override;
  TView* Link() const { return link_; }

 private:
  void FocusLink();
  std::u32string text_;
  TView* link_;
};

}  // namespace slx
