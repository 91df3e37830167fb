// Raster operations on a frame buffer: discs and pie slices, 8x8 text. Pure functions of the frame
// buffer and the drawing state handed in; TGraph keeps that state and calls these.
//
// Every operation clips at the screen edges and takes any int coordinates (far outside, near the
// int limits) without overflow; the arithmetic is done in 64 bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gfx/framebuffer.h"

namespace slx {

using TFillPattern = std::array<std::uint8_t, 8>;

inline constexpr TFillPattern kSolidPattern = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// How the inside of a filled shape is painted. The pattern is anchored to the screen: byte
// (y mod 8) is row y, its bit 7 is x mod 8 == 0. A set bit paints Color, a clear bit Background.
// Solid fill is the pattern with every bit set.
struct TFill {
  TFillPattern Pattern = kSolidPattern;
  std::uint8_t Color = White;
  std::uint8_t Background = Black;
};

// Which pixels a disc of radius r covers: the offsets (dx, dy) from its centre with
// dx^2 + dy^2 <= r^2 + r, i.e. the pixel centres within about r + 1/2 of the centre. That gives a
// round disc 2r + 1 pixels across: r = 0 is the centre pixel alone, r = 1 the 3x3 square, r = 2
// the 5x5 square without its four corners. Returns the largest |dx| on row dy, or -1 when row dy
// is outside the disc (|dy| > r, or r < 0).
int DiscHalfWidth(int r, int dy);

// A disc of radius r centred at (x, y): its inside painted with `fill`, its outline (the disc's
// pixels with a 4-neighbour outside it) in `outline`. r < 0 draws nothing. Drawn by horizontal
// spans straight into the rows.
void FillDisc(TFrameBuffer& frame, int x, int y, int r, const TFill& fill, std::uint8_t outline);

// FillDisc on the rows first_row..last_row alone: there it paints exactly the pixels FillDisc
// paints, and nothing elsewhere. Threads drawing disjoint bands of rows this way never touch the
// same pixel.
void FillDiscRows(TFrameBuffer& frame, int x, int y, int r, const TFill& fill, std::uint8_t outline,
                  int first_row, int last_row);

namespace raster_detail {
// The small discs in one colour, painted with constant-size stores and no loop: entry r paints
// radius r around `centre`, which must be at least r pixels from every edge.
inline constexpr int kUnrolledRadii = 16;
using TSmallDiscPainter = void (*)(std::uint8_t* centre, std::uint8_t color);
extern const std::array<TSmallDiscPainter, kUnrolledRadii> kSmallDiscPainters;
}  // namespace raster_detail

// FillDiscRows for many discs on the same rows with the same fill and outline (a band of a star
// view): what holds for all of them is found once, and the common small disc wholly inside is
// painted without a call to FillDiscRows. Paints exactly what FillDiscRows paints.
class TDiscRowsPainter {
 public:
  TDiscRowsPainter(TFrameBuffer& frame, const TFill& fill, std::uint8_t outline, int first_row,
                   int last_row);

  void Paint(int x, int y, int r) const {
    if (one_colour_ && r >= 0 && r < raster_detail::kUnrolledRadii && x >= r &&
        x < TFrameBuffer::kWidth - r && y - r >= first_row_ && y + r <= last_row_)
      return raster_detail::kSmallDiscPainters[static_cast<std::size_t>(r)](frame_.Row(y) + x,
                                                                            outline_);
    FillDiscRows(frame_, x, y, r, fill_, outline_, first_row_, last_row_);
  }

 private:
  TFrameBuffer& frame_;
  TFill fill_;
  std::uint8_t outline_;
  int first_row_;
  int last_row_;
  bool one_colour_;
};

// A pie slice from start_angle to end_angle degrees (0 = towards +x, counter-clockwise, as seen on
// the screen with y growing downwards). A sweep of 360 degrees or more is the whole disc
// (FillDisc); otherwise the disc's pixels whose direction lies inside the sweep. Angles are taken
// mod 360; start == end mod 360 with a sweep below 360 is the single direction start.
void FillPieSlice(TFrameBuffer& frame, int x, int y, int start_angle, int end_angle, int r,
                  const TFill& fill, std::uint8_t outline);

// `text` in the 8x8 font, one byte per character cell, top left corner of the first cell at
// (x, y). Only the glyphs' set pixels are painted, in `color`; bytes without a glyph (outside
// 32..126) leave their cell untouched.
void DrawText(TFrameBuffer& frame, int x, int y, std::string_view text, std::uint8_t color);

}  // namespace slx
