/*
 * Stores characters and attributes in one row-by-row cell array, and gives views a canvas that
 * shifts their coordinates and clips before writing. Canvas drawing ends in TScreen::Put or
 * SetAttr, which check the screen's bounds again.
 */
#include "tui/screen.h"

#include "tui/text.h"

namespace slx {

// Drops the old contents even when the size is unchanged; negative sizes become 0.
void TScreen::Resize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  cells_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), TCell{});
  cursor_visible_ = false;
}

void TScreen::Put(int x, int y, char32_t ch, TAttr attr) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  cells_[static_cast<std::size_t>(y) * width_ + x] = TCell{VisibleChar(ch), attr};
}

void TScreen::SetAttr(int x, int y, TAttr attr) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  cells_[static_cast<std::size_t>(y) * width_ + x].Attr = attr;
}

void TScreen::Clear(TAttr attr) {
  for (TCell& c : cells_) c = TCell{U' ', attr};
  cursor_visible_ = false;
}

std::string TScreen::RowText(int y) const { return Text(0, y, width_); }

std::string TScreen::Text(int x, int y, int count) const {
  std::string out;
  if (y < 0 || y >= height_) return out;
  // Clamps both ends: x = -2 with count 5 yields columns 0 to 2.
  for (int i = std::max(0, x); i < std::min(width_, x + count); ++i) AppendUtf8(out, At(i, y).Ch);
  return out;
}

TCanvas TCanvas::Sub(const TRect& bounds) const {
  TRect r = bounds;
  r.Move(origin_.x, origin_.y);
  r.Intersect(clip_);
  // The origin comes from the unclipped bounds, so a child cut off on the left keeps its own
  // coordinates: parent origin 10 and child x -2 give 8, while the clip still starts inside the
  // parent.
  return TCanvas(screen_, {origin_.x + bounds.a.x, origin_.y + bounds.a.y}, r);
}

void TCanvas::Put(int x, int y, char32_t ch, TAttr attr) {
  if (Visible(x, y)) screen_.Put(origin_.x + x, origin_.y + y, ch, attr);
}

void TCanvas::SetAttr(int x, int y, TAttr attr) {
  if (Visible(x, y)) screen_.SetAttr(origin_.x + x, origin_.y + y, attr);
}

void TCanvas::Fill(const TRect& r, char32_t ch, TAttr attr) {
  for (int y = r.a.y; y < r.b.y; ++y)
    for (int x = r.a.x; x < r.b.x; ++x) Put(x, y, ch, attr);
}

// Clipped characters count too, so the result is the text's length, not what was visible.
int TCanvas::Text(int x, int y, std::u32string_view text, TAttr attr) {
  int n = 0;
  for (char32_t ch : text) Put(x + n++, y, ch, attr);
  return n;
}

// Tildes toggle the hot colour and take no column: "~Y~es" draws three and returns 3.
int TCanvas::CText(int x, int y, std::u32string_view text, TAttr normal, TAttr hot) {
  int n = 0;
  bool in_hot = false;
  for (char32_t ch : text) {
    if (ch == U'~') {
      in_hot = !in_hot;
      continue;
    }
    Put(x + n++, y, ch, in_hot ? hot : normal);
  }
  return n;
}

void TCanvas::Shadow(const TRect& r) {
  for (int y = r.a.y; y < r.b.y; ++y)
    for (int x = r.a.x; x < r.b.x; ++x) SetAttr(x, y, MakeAttr(TColor::DarkGray, TColor::Black));
}

// A position outside the clip is ignored and leaves any earlier cursor in place.
void TCanvas::SetCursor(int x, int y) {
  if (Visible(x, y)) screen_.SetCursor({origin_.x + x, origin_.y + y});
}

}  // namespace slx
