/*
 * Edits one line of text held as code points, so cursor, selection and length count characters and
 * not bytes. Key edits build a candidate string and pass it to TryEdit, which takes it whole or
 * leaves the line unchanged. first_ is the index of the first character shown; code that moves
 * cur_ calls MakeCursorVisible afterwards to scroll it into view. SetText bypasses the validator,
 * which is asked during key edits and again in Valid.
 */
#include "tui/input_line.h"

#include <algorithm>
#include <stdexcept>

#include "tui/application.h"
#include "tui/palette.h"
#include "tui/text.h"

namespace slx {

TInputLine::TInputLine(const TRect& bounds, int max_len)
    : TView(bounds), max_len_(std::max(0, max_len)) {
  SetOptions(ofSelectable, true);
}

std::string TInputLine::Text() const { return EncodeUtf8(data_); }

void TInputLine::SetText(std::string_view utf8) {
  data_ = DecodeUtf8(utf8);
  if (static_cast<int>(data_.size()) > max_len_) data_.resize(static_cast<std::size_t>(max_len_));
  SelectAll();
}

void TInputLine::SelectAll() {
  sel_start_ = 0;
  sel_end_ = static_cast<int>(data_.size());
  cur_ = sel_end_;
  // Scrolling starts from the left, so a short text shows from its beginning. With width 10 and 12
  // characters, MakeCursorVisible then moves first_ to 12 - 8 = 4.
  first_ = 0;
  MakeCursorVisible();
}

void TInputLine::SetData(const TDataField& field) {
  const auto* text = std::get_if<std::string>(&field);
  if (!text) throw std::invalid_argument("an input line takes a string field");
  SetText(*text);
}

void TInputLine::GetData(TDataField& field) const { field = Text(); }

void TInputLine::SetState(std::uint16_t flag, bool enable) {
  const bool was = GetState(sfSelected);
  TView::SetState(flag, enable);
  // Runs just on the change to selected, so setting the flag again does not disturb the cursor or
  // a selection.
  if (flag == sfSelected && enable && !was) SelectAll();
}

void TInputLine::MakeCursorVisible() {
  // The cursor may stand in the right arrow's cell, after the last character shown: a one-letter
  // line of width 3 keeps its letter in view with the cursor behind it.
  const int visible = std::max(1, Size().x - 2);
  if (cur_ < first_) first_ = cur_;
  if (cur_ - first_ > visible) first_ = cur_ - visible;
  first_ = std::max(0, first_);
}

std::u32string TInputLine::WithoutSelection() const {
  std::u32string t = data_;
  t.erase(static_cast<std::size_t>(sel_start_), static_cast<std::size_t>(sel_end_ - sel_start_));
  return t;
}

bool TInputLine::TryEdit(std::u32string candidate, int new_cursor) {
  if (static_cast<int>(candidate.size()) > max_len_) return false;
  // The validator sees the candidate while data_ still holds the old text, so a refusal needs no
  // undo.
  if (validator_ && !validator_->IsValidInput(candidate)) return false;
  data_ = std::move(candidate);
  cur_ = new_cursor;
  sel_start_ = sel_end_ = 0;
  return true;
}

void TInputLine::Draw(TCanvas& c) {
  const int w = Size().x;
  c.Fill(GetExtent(), U' ', palette::kInputNormal);
  const int visible = std::max(0, w - 2);
  // Only the line with the focus shows its selection; the others would all look selected.
  const bool focused = Focused();
  for (int i = 0; i < visible; ++i) {
    const int k = first_ + i;
    if (k >= static_cast<int>(data_.size())) break;
    const bool sel = focused && k >= sel_start_ && k < sel_end_;
    c.Put(1 + i, 0, data_[static_cast<std::size_t>(k)],
          sel ? palette::kInputSelected : palette::kInputNormal);
  }
  if (first_ > 0) c.Put(0, 0, U'◄', palette::kInputArrow);
  if (static_cast<int>(data_.size()) - first_ > visible)
    c.Put(w - 1, 0, U'►', palette::kInputArrow);
  if (focused) c.SetCursor(1 + cur_ - first_, 0);
}

void TInputLine::HandleEvent(TEvent& event) {
  if (event.What == evMouseDown) {
    // Selecting can run SelectAll, which changes first_ and cur_, so it comes before the click is
    // turned into a position.
    if (!IsCurrent()) Select();
    const int x = MakeLocal(event.Where).x;
    const int n = static_cast<int>(data_.size());
    if (x <= 0 && first_ > 0) {
      --first_;
      // Keeps the cursor among the characters shown; otherwise MakeCursorVisible could undo the
      // scroll. At width 10 its last place is first_ + 7.
      cur_ = std::max(first_, std::min(cur_, first_ + Size().x - 3));
    } else if (x >= Size().x - 1 && n - first_ > Size().x - 2) {
      ++first_;
      cur_ = std::max(cur_, first_);
    } else {
      // Cell 0 is the arrow column, so the text starts at cell 1: with first_ at 4, a click on
      // cell 3 gives 6. A click past the end lands behind the last character.
      cur_ = std::clamp(first_ + x - 1, 0, n);
    }
    sel_start_ = sel_end_ = 0;
    MakeCursorVisible();
    ClearEvent(event);
    return;
  }
  if (event.What != evKeyDown || !IsCurrent()) return;
  const int n = static_cast<int>(data_.size());
  switch (event.KeyCode) {
    case kbLeft:
      cur_ = std::max(0, cur_ - 1);
      sel_start_ = sel_end_ = 0;
      break;
    case kbRight:
      cur_ = std::min(n, cur_ + 1);
      sel_start_ = sel_end_ = 0;
      break;
    case kbHome:
      cur_ = 0;
      sel_start_ = sel_end_ = 0;
      break;
    case kbEnd:
      cur_ = n;
      sel_start_ = sel_end_ = 0;
      break;
    case kbIns:
      insert_ = !insert_;
      break;
    case kbBack:
      if (HasSelection()) {
        TryEdit(WithoutSelection(), sel_start_);
      } else if (cur_ > 0) {
        std::u32string t = data_;
        t.erase(static_cast<std::size_t>(cur_ - 1), 1);
        TryEdit(std::move(t), cur_ - 1);
      }
      break;
    case kbDel:
      if (HasSelection()) {
        TryEdit(WithoutSelection(), sel_start_);
      } else if (cur_ < n) {
        std::u32string t = data_;
        t.erase(static_cast<std::size_t>(cur_), 1);
        TryEdit(std::move(t), cur_);
      }
      break;
    default:
      // Keys such as Tab, Enter and Down stay uncleared for other views.
      if (event.KeyCode != kbNoKey || event.CharCode < 0x20) return;  // not text: leave it
      {
        std::u32string t = WithoutSelection();
        const int pos = HasSelection() ? sel_start_ : cur_;
        const char32_t ch = VisibleChar(event.CharCode);
        // Overwriting needs a character under the cursor and no selection; otherwise the character
        // is inserted. With "bc" selected in "abcd", typing X first gives "ad", then "aXd" with
        // the cursor at 2.
        if (!insert_ && !HasSelection() && pos < static_cast<int>(t.size()))
          t[static_cast<std::size_t>(pos)] = ch;
        else
          t.insert(static_cast<std::size_t>(pos), 1, ch);
        TryEdit(std::move(t), pos + 1);  // a refused character is swallowed all the same
      }
  }
  MakeCursorVisible();
  ClearEvent(event);
}

bool TInputLine::Valid(std::uint16_t command) {
  // Cancelling must work with a bad text in the line, so the validator is not asked.
  if (command == cmCancel || command == cmValid || !validator_) return true;
  if (validator_->IsValid(data_)) return true;
  if (TApplication* app = Application()) validator_->Error(*app);
  Select();
  // Needed besides Select, because SetState selects the text just when the line was not selected
  // before.
  SelectAll();
  return false;
}

}  // namespace slx
