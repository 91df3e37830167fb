// The in-memory screen that views draw into, and the clipped, translated canvas they draw with.
// A backend later copies a finished screen to its device; nothing here knows about terminals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/geometry.h"

namespace slx {

// A colour attribute: foreground in the low four bits, background in the high four, using the
// sixteen classic text colours below.
using TAttr = std::uint8_t;

enum class TColor : std::uint8_t {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  LightGray = 7,
  DarkGray = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
};

constexpr TAttr MakeAttr(TColor fg, TColor bg) {
  return static_cast<TAttr>((static_cast<unsigned>(bg) << 4) | static_cast<unsigned>(fg));
}
constexpr TColor Foreground(TAttr a) { return static_cast<TColor>(a & 0x0F); }
constexpr TColor Background(TAttr a) { return static_cast<TColor>(a >> 4); }

struct TCell {
  char32_t Ch = U' ';  // always a visible character (see VisibleChar)
  TAttr Attr = MakeAttr(TColor::LightGray, TColor::Black);
  friend bool operator==(const TCell&, const TCell&) = default;
};

class TScreen {
 public:
  TScreen() = default;
  TScreen(int width, int height) { Resize(width, height); }

  void Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  TRect Extent() const { return TRect(0, 0, width_, height_); }

  // Writes are ignored outside the screen; control characters are stored as U+FFFD.
  void Put(int x, int y, char32_t ch, TAttr attr);
  void SetAttr(int x, int y, TAttr attr);
  const TCell& At(int x, int y) const { return cells_[static_cast<std::size_t>(y) * width_ + x]; }
  void Clear(TAttr attr = MakeAttr(TColor::LightGray, TColor::Black));

  // Row y as UTF-8, full width.
  std::string RowText(int y) const;
  // Columns [x, x + count) of row y as UTF-8.
  std::string Text(int x, int y, int count) const;

  // The hardware cursor: shown only while a focused input control places it.
  void SetCursor(TPoint p) {
    cursor_ = p;
    cursor_visible_ = true;
  }
  void HideCursor() { cursor_visible_ = false; }
  bool CursorVisible() const { return cursor_visible_; }
  TPoint Cursor() const { return cursor_; }

  friend bool operator==(const TScreen&, const TScreen&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<TCell> cells_;
  TPoint cursor_{};
  bool cursor_visible_ = false;
};

// A view's window onto the screen: coordinates are the view's own, drawing is clipped to the
// view's visible part.
class TCanvas {
 public:
  // origin: screen position of the view's (0, 0); clip: screen rectangle that may be written.
  TCanvas(TScreen& screen, TPoint origin, TRect clip)
      : screen_(screen), origin_(origin), clip_(clip) {
    clip_.Intersect(screen.Extent());
  }

  // A canvas for a child whose bounds are given in this canvas's coordinates.
  TCanvas Sub(const TRect& bounds) const;

  void Put(int x, int y, char32_t ch, TAttr attr);
  void SetAttr(int x, int y, TAttr attr);
  void Fill(const TRect& r, char32_t ch, TAttr attr);
  // Draws text from (x, y) on one row; returns the number of columns used.
  int Text(int x, int y, std::u32string_view text, TAttr attr);
  // Draws text whose parts between tildes are hot (drawn in `hot`); returns columns used.
  int CText(int x, int y, std::u32string_view text, TAttr normal, TAttr hot);
  // Darkens the cells of r as a shadow: characters stay, attribute becomes dark grey on black.
  void Shadow(const TRect& r);
  void SetCursor(int x, int y);

  TPoint Origin() const { return origin_; }

 private:
  bool Visible(int x, int y) const { return clip_.Contains({origin_.x + x, origin_.y + y}); }

  TScreen& screen_;
  TPoint origin_;
  TRect clip_;
};

}  // namespace slx
