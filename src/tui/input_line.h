// TInputLine: a one-line text field (white on blue) holding at most MaxLen characters. Left,
// Right, Home, End move the cursor, Ins switches insert/overwrite, Del and Backspace delete; the
// text scrolls sideways with the cursor (arrows at the edges show hidden parts). Its whole text
// is selected when the dialog loads its data and when Tab brings the focus, so typing replaces it.
// It carries one string field of the data record, clipped to MaxLen.
#pragma once

#include <memory>
#include <string>

#include "tui/validator.h"
#include "tui/view.h"

namespace slx {

class TInputLine : public TView {
 public:
  TInputLine(const TRect& bounds, int max_len);

  void Draw(TCanvas& canvas) override;
  void HandleEvent(TEvent& event) override;
  void SetState(std::uint16_t flag, bool enable) override;
  bool Valid(std::uint16_t command) override;
  bool TakesText() const override { return true; }

  std::size_t DataCount() const override { return 1; }
  void SetData(const TDataField& field) override;
  void GetData(TDataField& field) const override;

  void SetValidator(std::unique_ptr<TValidator> validator) { validator_ = std::move(validator); }

  // The text as UTF-8, and programmatic replacement (clipped, selected like SetData).
  std::string Text() const;
  void SetText(std::string_view utf8);
  int MaxLen() const { return max_len_; }
  int CursorPos() const { return cur_; }
  int FirstPos() const { return first_; }
  bool HasSelection() const { return sel_start_ < sel_end_; }
  bool InsertMode() const { return insert_; }
  void SelectAll();

 private:
  // The text with the selected part taken out (all of it when nothing is selected).
  std::u32string WithoutSelection() const;
  void MakeCursorVisible();
  // Applies an edit, or undoes it when the validator refuses the result.
  bool TryEdit(std::u32string candidate, int new_cursor);

  std::u32string data_;
  int max_len_;
  int cur_ = 0;    // cursor position in data_, 0..size
  int first_ = 0;  // first character shown
  int sel_start_ = 0;
  int sel_end_ = 0;  // selection [sel_start_, sel_end_), empty when equal
  bool insert_ = true;
  std::unique_ptr<TValidator> validator_;
};

}  // namespace slx
