/*
 * Lays items out column by column in the view's height and keeps one 16-bit index as the choice.
 * Drawing and mouse hits share ItemOrigin and ColumnWidth, so what is seen and what is clicked
 * agree. Mouse, arrows and hot letters all end in Choose, which drops indexes outside the list.
 */
#include "tui/radio_buttons.h"

#include <algorithm>
#include <stdexcept>

#include "tui/palette.h"
#include "tui/text.h"

namespace slx {

TSItems NewSItem(std::string text, TSItems next) {
  // Appended and rotated to the front: GCC 12 at -O3 sees a null pointer in the reallocating
  // path of an insert at begin() that cannot be taken.
  next.push_back(std::move(text));
  // Moves the new last element to the front and keeps the rest in order: {"B", "A"} becomes {"A",
  // "B"}.
  std::rotate(next.begin(), next.end() - 1, next.end());
  return next;
}

TRadioButtons::TRadioButtons(const TRect& bounds, const TSItems& items) : TView(bounds) {
  for (const std::string& s : items) items_.push_back(DecodeUtf8(s));
  SetOptions(ofSelectable | ofPostProcess, true);
}

int TRadioButtons::ColumnWidth(int column) const {
  const int rows = std::max(1, Size().y);
  int w = 0;
  for (int i = column * rows; i < std::min(ItemCount(), (column + 1) * rows); ++i)
    w = std::max(w, CStrLen(items_[static_cast<std::size_t>(i)]));
  // Five columns for the marker, where Draw starts the text, and one blank before the next column.
  return w + 6;
}

// With 2 rows, item 3 sits in column 3 / 2 = 1, row 1, so its x is the width of column 0.
TPoint TRadioButtons::ItemOrigin(int i) const {
  const int rows = std::max(1, Size().y);
  int x = 0;
  for (int col = 0; col < i / rows; ++col) x += ColumnWidth(col);
  return {x, i % rows};
}

int TRadioButtons::ItemAt(TPoint p) const {
  for (int i = 0; i < ItemCount(); ++i) {
    const TPoint o = ItemOrigin(i);
    if (p.y == o.y && p.x >= o.x && p.x < o.x + ColumnWidth(i / std::max(1, Size().y))) return i;
  }
  return -1;
}

// An index past the items is ignored here, whereas SetData stores it.
void TRadioButtons::SetValue(std::uint16_t value) {
  if (value < items_.size()) value_ = value;
}

void TRadioButtons::SetData(const TDataField& field) {
  const auto* v = std::get_if<std::uint16_t>(&field);
  if (!v) throw std::invalid_argument("radio buttons take a 16-bit index field");
  value_ = *v;  // kept as given, like the record; an index past the items chooses none
}

void TRadioButtons::GetData(TDataField& field) const { field = value_; }

void TRadioButtons::Draw(TCanvas& c) {
  c.Fill(GetExtent(), U' ', palette::kClusterNormal);
  const bool focused = Focused();
  for (int i = 0; i < ItemCount(); ++i) {
    const TPoint o = ItemOrigin(i);
    const TAttr attr = focused && i == value_ ? palette::kClusterSelected : palette::kClusterNormal;
    c.Text(o.x, o.y, i == value_ ? U" (•) " : U" ( ) ", attr);
    c.CText(o.x + 5, o.y, items_[static_cast<std::size_t>(i)], attr, palette::kClusterHot);
    if (focused && i == value_) c.SetCursor(o.x + 2, o.y);
  }
}

void TRadioButtons::Choose(int i) {
  if (i >= 0 && i < ItemCount()) value_ = static_cast<std::uint16_t>(i);
}

void TRadioButtons::HandleEvent(TEvent& event) {
  if (event.What == evMouseDown) {
    const int i = ItemAt(MakeLocal(event.Where));
    if (!IsCurrent()) Select();
    // A click between items gives -1: the view still takes the focus and the event, but the choice
    // stays.
    Choose(i);
    ClearEvent(event);
    return;
  }
  if (event.What != evKeyDown) return;
  const int n = ItemCount();
  if (n == 0) return;
  if (IsCurrent()) {
    const int rows = std::max(1, Size().y);
    // A stored index past the items counts as the last one: 9 among 3 items becomes 2, and Down
    // then wraps to 0.
    const int cur = std::min<int>(value_, n - 1);
    int next = -1;
    switch (event.KeyCode) {
      case kbUp:
        next = (cur - 1 + n) % n;
        break;
      case kbDown:
        next = (cur + 1) % n;
        break;
      // Left and Right move a whole column and do not wrap: with 5 items in 2 rows, item 2 goes to
      // 4 but item 3 stays.
      case kbRight:
        next = cur + rows < n ? cur + rows : cur;
        break;
      case kbLeft:
        next = cur - rows >= 0 ? cur - rows : cur;
        break;
      default:
        if (event.KeyCode == kbNoKey && event.CharCode == U' ') next = cur;
    }
    if (next >= 0) {
      Choose(next);
      ClearEvent(event);
      return;
    }
  }
  // Runs without the focus too, so a hot letter can both focus the view and choose.
  for (int i = 0; i < n; ++i) {
    if (HotKeyMatches(HotChar(items_[static_cast<std::size_t>(i)]), event,
                      IsCurrent() || !FocusedSiblingTakesText())) {
      Select();
      Choose(i);
      ClearEvent(event);
      return;
    }
  }
}

}  // namespace slx
