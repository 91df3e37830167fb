// The half-block picture: each terminal cell shows two pixels, the upper half as the foreground
// of "▀" and the lower half as its background, both in 24-bit colour.
#pragma once

#include <string>

#include "gfx/framebuffer.h"
#include "gfx/terminal.h"

namespace slx {

// Where the picture sits in the terminal: Cols x Rows cells from cell (Left, Top), 0-based,
// centred. The frame is reduced to Cols x 2*Rows half-cell pixels, keeping its 4:3 shape
// (a half cell is taken as square unless the terminal tells its pixel size).
struct TBlocksLayout {
  int Left = 0;
  int Top = 0;
  int Cols = 0;  // 0 when the terminal size is unknown or too small
  int Rows = 0;
};

TBlocksLayout BlocksLayout(const TTermSize& size);

// The frame reduced to the layout's half-cell pixels (Cols x 2*Rows), no star lost.
TIndexImage BlocksImage(const TFrameBuffer& frame, const TBlocksLayout& layout);

// What a cell is drawn with: "▀" needs a UTF-8 locale; elsewhere a coloured space shows the two
// half pixels merged, a star winning over the black sky.
enum class TBlockGlyphs { HalfBlocks, Spaces };

// One frame as a single write: synchronized update on, cursor placed for each row, the cells, the
// attributes reset, synchronized update off. With `clear` the whole screen is cleared first (the
// first frame, or the terminal size changed).
std::string EncodeBlocks(const TFrameBuffer& frame, const TTermSize& size, bool clear,
                         TBlockGlyphs glyphs = TBlockGlyphs::HalfBlocks);

}  // namespace slx
