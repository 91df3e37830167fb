// TListBox: a scrollable single-column list of texts with a scroll bar in its last column when
// the items do not fit. Up/Down/PgUp/PgDn/Home/End move the focused item (only while the list has
// the focus); a click focuses an item, the wheel and the scroll bar's arrows scroll. It tells its
// owner with a broadcast: cmListFocusChanged when the focused item moves, cmListItemSelected on a
// double click (InfoPtr is the list). Enter is left to the dialog's default button.
#pragma once

#include <string>
#include <vector>

#include "tui/view.h"

namespace slx {

class TListBox : public TView {
 public:
  explicit TListBox(const TRect& bounds, std::vector<std::string> items = {});

  void Draw(TCanvas& canvas) override;
  void HandleEvent(TEvent& event) override;

  // Replaces the items; the focus goes to the first one.
  void SetItems(std::vector<std::string> items);
  const std::vector<std::string>& Items() const { return items_; }
  int FocusedItem() const { return focused_; }  // -1 iff there are no items
  void FocusItem(int index);                    // clamped to the items; tells the owner
  int TopItem() const { return top_; }

 protected:
  // Broadcasts `command` to the owner with this list as InfoPtr.
  void Tell(std::uint16_t command);

 private:
  int Rows() const { return std::max(1, Size().y); }
  bool HasScrollBar() const { return static_cast<int>(items_.size()) > Rows(); }
  void ScrollBy(int delta);

  std::vector<std::string> items_;
  std::vector<std::u32string> shown_;
  int focused_ = -1;
  int top_ = 0;
};

}  // namespace slx
