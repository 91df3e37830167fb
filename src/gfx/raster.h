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
#include <utility>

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

// Discs painted in the reverse of their drawing order, on the rows first_row..last_row alone: the
// last disc first, and then each earlier one only where no disc painted through this painter
// covers the pixel yet. FillDisc writes every pixel of its disc (outline, fill or the pattern's
// background), so the last disc over a pixel decides it, and the frame becomes the one that
// FillDiscRows of the same discs in drawing order gives on those rows, with each pixel written
// once. The cost then follows the pixels and the discs, not the discs times their areas: a disc
// wholly under painted pixels is passed over after a look at its rows or at a few tiles of 64x8
// pixels. Rows
// elsewhere and pixels under no disc keep what they had.
class TReverseDiscPainter {
 public:
  // How a disc is painted: FillDisc's fill and outline.
  struct TInk {
    TInk(const TFill& fill, std::uint8_t outline);
    TFill Fill;
    std::uint8_t Outline;
    bool OneColour;  // the fill is solid in the outline's colour: one span a row
  };

  TReverseDiscPainter(TFrameBuffer& frame, int first_row, int last_row);
  // Without a frame: discs can only be marked.
  TReverseDiscPainter(int first_row, int last_row);

  // FillDiscRows(frame, x, y, r, ink.Fill, ink.Outline, first_row, last_row) on the pixels that no
  // disc painted or marked here before covers. r < 0 paints nothing. True when it painted a pixel.
  bool Paint(int x, int y, int r, const TInk& ink);

  // The disc's pixels on the rows counted as covered, nothing painted; true when one of them was
  // not covered yet: whether a disc would show behind those before it.
  bool Mark(int x, int y, int r);

  // Every pixel of the rows is painted: no further disc can change the frame.
  bool Covered() const { return open_tiles_ == 0; }

 private:
  static constexpr int kWords = TFrameBuffer::kWidth / 64;  // coverage words a row
  static constexpr int kTileRows = 8;
  static constexpr int kTileBands = TFrameBuffer::kHeight / kTileRows;

  // Paints the uncovered pixels of row y's columns x0..x1 (on the screen) with paint(x0, x1)
  // for each run of them, and marks them covered.
  template <typename PaintRunOf>
  void Cover(int y, int x0, int x1, PaintRunOf&& paint);

  TReverseDiscPainter(TFrameBuffer* frame, int first_row, int last_row);
  template <bool kPaint>
  bool Add(int x, int y, int r, const TInk& ink);

  // Every pixel of row y is covered.
  bool RowCovered(int y) const;
  // Rows top..bottom without the covered rows at either end (first > last when all are).
  std::pair<int, int> OpenRows(int top, int bottom) const;

  TFrameBuffer* frame_;
  int first_row_;
  int last_row_;
  int open_tiles_ = 0;  // tiles of the rows not wholly covered
  // Bit i of word k of row y: pixel (64k + i, y) is painted. Rows outside first_row..last_row
  // that share a tile with them count as covered. One word more, so that a row's span can be
  // looked at in two words even at the last one.
  std::array<std::uint64_t, std::size_t{TFrameBuffer::kHeight} * kWords + 1> covered_;
  // Per tile (8 rows of one word): the covered words; bit k of full_tiles_[band]: tile k full.
  std::array<std::uint8_t, std::size_t{kTileBands} * kWords> full_words_;
  std::array<std::uint16_t, kTileBands> full_tiles_;
  // Per row the covered words; bit y % 64 of full_rows_[y / 64]: row y wholly covered. A view's
  // stars come sorted by their place, so most discs lie over rows just covered by their
  // neighbours in the list but in tiles not yet full.
  std::array<std::uint8_t, TFrameBuffer::kHeight> row_words_{};
  std::array<std::uint64_t, (TFrameBuffer::kHeight + 63) / 64> full_rows_{};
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
