/*
 * Keeps the item strings, decoded copies for drawing, the focused index and the first visible
 * index, and changes the last two in response to keys and the mouse. Keys and clicks on items go
 * through FocusItem, which scrolls the item into view and tells the owner. The wheel and the
 * scroll bar go through ScrollBy, which moves just the view, so the focused item may end up out of
 * sight.
 */
#include "tui/list_box.h"

#include <algorithm>

#include "tui/group.h"
#include "tui/palette.h"
#include "tui/text.h"

namespace slx {

TListBox::TListBox(const TRect& bounds, std::vector<std::string> items) : TView(bounds) {
  SetOptions(ofSelectable, true);
  SetItems(std::move(items));
}

// The focus is reset without a broadcast, so a caller that depends on the focused item must update
// itself.
void TListBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  shown_.clear();
  for (const std::string& s : items_) shown_.push_back(DecodeUtf8(s));
  focused_ = items_.empty() ? -1 : 0;
  top_ = 0;
}

// The owner handles the broadcast before this returns; it is not queued. Without an owner nothing
// is sent.
void TListBox::Tell(std::uint16_t command) {
  if (!Owner()) return;
  TEvent e;
  e.What = evBroadcast;
  e.Command = command;
  e.InfoPtr = this;
  Owner()->HandleEvent(e);
}

void TListBox::FocusItem(int index) {
  if (items_.empty()) return;
  const int n = static_cast<int>(items_.size());
  index = std::clamp(index, 0, n - 1);
  const bool changed = index != focused_;
  focused_ = index;
  if (focused_ < top_) top_ = focused_;
  // With 5 rows and top_ 0, focusing item 7 gives top_ 3, so rows show items 3 to 7.
  if (focused_ >= top_ + Rows()) top_ = focused_ - Rows() + 1;
  if (changed) Tell(cmListFocusChanged);
}

void TListBox::ScrollBy(int delta) {
  const int n = static_cast<int>(items_.size());
  // The inner max keeps the upper bound at 0 when the items fit; a negative one would break clamp.
  top_ = std::clamp(top_ + delta, 0, std::max(0, n - Rows()));
}

void TListBox::Draw(TCanvas& c) {
  const int w = Size().x;
  const int rows = Rows();
  const bool bar = HasScrollBar();
  const int text_w = bar ? w - 1 : w;
  const bool focused = Focused();
  c.Fill(GetExtent(), U' ', palette::kListNormal);
  for (int r = 0; r < rows; ++r) {
    const int i = top_ + r;
    if (i >= static_cast<int>(items_.size())) break;
    TAttr attr = palette::kListNormal;
    if (i == focused_) attr = focused ? palette::kListFocused : palette::kListSelected;
    c.Fill(TRect(0, r, text_w, r + 1), U' ', attr);
    const std::u32string& s = shown_[static_cast<std::size_t>(i)];
    c.Text(1, r,
           std::u32string_view(s).substr(0, static_cast<std::size_t>(std::max(0, text_w - 2))),
           attr);
  }
  if (bar) {
    const int n = static_cast<int>(items_.size());
    c.Put(w - 1, 0, U'▲', palette::kListScroll);
    c.Put(w - 1, rows - 1, U'▼', palette::kListScroll);
    for (int r = 1; r < rows - 1; ++r) c.Put(w - 1, r, U'░', palette::kListScroll);
    if (rows > 2) {
      const int track = rows - 2;
      // The thumb follows the focused item, not top_. With 10 rows and 21 items the track is 8:
      // item 10 gives 1 + 70 / 20 = 4, item 20 gives 8, the last cell before the arrow.
      const int thumb = 1 + (n > 1 ? (std::max(0, focused_) * (track - 1)) / (n - 1) : 0);
      c.Put(w - 1, thumb, U'■', palette::kListScroll);
    }
  }
}

void TListBox::HandleEvent(TEvent& event) {
  if (event.What == evMouseDown) {
    const TPoint p = MakeLocal(event.Where);
    if (!IsCurrent()) Select();
    if (HasScrollBar() && p.x == Size().x - 1) {
      if (p.y == 0)
        ScrollBy(-1);
      else if (p.y == Rows() - 1)
        ScrollBy(1);
      else
        ScrollBy(p.y < Rows() / 2 ? -Rows() : Rows());
    } else if (top_ + p.y < static_cast<int>(items_.size())) {
      FocusItem(top_ + p.y);
      if (event.Double) Tell(cmListItemSelected);
    }
    ClearEvent(event);
    return;
  }
  if (event.What == evMouseWheel) {
    ScrollBy(3 * event.Wheel);
    ClearEvent(event);
    return;
  }
  if (event.What != evKeyDown || !IsCurrent() || items_.empty()) return;
  const int n = static_cast<int>(items_.size());
  switch (event.KeyCode) {
    case kbUp:
      FocusItem(focused_ - 1);
      break;
    case kbDown:
      FocusItem(focused_ + 1);
      break;
    case kbPgUp:
      FocusItem(focused_ - Rows());
      break;
    case kbPgDn:
      FocusItem(focused_ + Rows());
      break;
    case kbHome:
      FocusItem(0);
      break;
    case kbEnd:
      FocusItem(n - 1);
      break;
    default:
      return;
  }
  ClearEvent(event);
}

}  // namespace slx
