// The picture in character cells: each terminal cell shows a few sub-pixels of the frame as one
// glyph in two 24-bit colours, and the frame's text runs as the characters they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/framebuffer.h"
#include "gfx/terminal_keys.h"

namespace slx {

// Where the picture sits in the terminal: Cols x Rows cells from cell (Left, Top), 0-based,
// centred, keeping the frame's 4:3 shape (a cell is taken as twice as tall as wide unless the
// terminal tells its pixel size).
struct TBlocksLayout {
  int Left = 0;
  int Top = 0;
  int Cols = 0;  // 0 when the terminal size is unknown or too small
  int Rows = 0;
};

TBlocksLayout BlocksLayout(const TTermSize& size);

// What a cell is drawn with. All but Spaces need a UTF-8 locale.
enum class TBlockGlyphs {
  Sextants,    // 2x3 sub-pixels, U+1FB00..U+1FB3B with ▌ ▐ █ (the default)
  Quadrants,   // 2x2, ▖ ▗ ▘ ▝ and their combinations
  Braille,     // 2x4 dots, U+2800..U+28FF; the background fills the gaps between the dots
  HalfBlocks,  // 1x2, "▀" with the upper half as foreground and the lower as background
  Spaces,      // 1x2 merged into one coloured space, a star winning over the black sky: ASCII
};

// "sextants", "quadrants", "braille", "half" (case ignored); nullopt for anything else. An empty
// text is the default.
std::optional<TBlockGlyphs> ParseBlockGlyphs(std::string_view text);

// Sub-pixels per cell across and down.
struct TGlyphGrid {
  int Cols = 1;
  int Rows = 2;
};
TGlyphGrid GlyphGrid(TBlockGlyphs glyphs);

// The frame reduced to the layout's sub-pixels (Cols * grid.cols x Rows * grid.rows), no star
// lost (see ReduceKeepingStars).
TIndexImage BlocksImage(const TFrameBuffer& frame, const TBlocksLayout& layout,
                        TBlockGlyphs glyphs = TBlockGlyphs::HalfBlocks);

// One cell: a glyph whose set parts are in `fg`, the rest of the cell in `bg` (colour numbers of
// the frame's palette).
struct TCell {
  char32_t Glyph = U' ';
  std::uint8_t Fg = Black;
  std::uint8_t Bg = Black;
  friend bool operator==(const TCell&, const TCell&) = default;
};

// The layout's cells, row-major. Per cell: with one colour besides black the glyph shows exactly
// the sub-pixels that hold any pixel of it. With two or more, the two with the most pixels are
// kept (ties to the brighter), so no star goes dark: a sub-pixel shows the one of them with more
// pixels in it; one left without a sub-pixel takes the sub-pixel where it has most, or, when both
// lie in a single one, the neighbour on its own side, so a red/green pair keeps its order; every
// other sub-pixel, black included, takes the kept colour nearest to it on the screen. Text runs
// are written over the picture from the cell of their first pixel on, one character per cell, in
// their colour on black; a character without a glyph shows as '?'. The runs' own pixels are no
// part of the picture under them, so no cell shows the text as blocks.
struct TCellPicture {
  TBlocksLayout Layout;
  std::vector<TCell> Cells;  // layout.Cols * layout.Rows
  const TCell& At(int col, int row) const {
    return Cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(Layout.Cols) +
                 static_cast<std::size_t>(col)];
  }
};

TCellPicture BlocksCells(const TFrameBuffer& frame, const TBlocksLayout& layout,
                         TBlockGlyphs glyphs);

// The sub-pixels (bit i = sub-pixel i, row-major) that `glyph` of `glyphs` shows in the
// foreground: 0 for a blank, ~0 masked to the grid for a full block. Characters that are no glyph
// of the set (text) give 0.
unsigned GlyphSubPixels(TBlockGlyphs glyphs, char32_t glyph);

// The cells as a terminal shows them, cell_w x cell_h pixels per cell (at least 8x8): block and
// sextant parts filled, braille dots as squares half a sub-pixel wide, text in the 8x8 font
// (scaled by whole factors) centred in its cell. For pictures of the cell presenter and tests.
TIndexImage RenderCells(const TCellPicture& picture, TBlockGlyphs glyphs, int cell_w, int cell_h,
                        const TPalette& palette = kDefaultPalette);

// One frame as a single write: synchronized update on, cursor placed for each row, the cells in
// the frame palette's 24-bit colours, the attributes reset, synchronized update off. With `clear`
// the whole screen is cleared first (the first frame, or the terminal size changed).
std::string EncodeBlocks(const TFrameBuffer& frame, const TTermSize& size, bool clear,
                         TBlockGlyphs glyphs = TBlockGlyphs::HalfBlocks);
// The same with the picture at `layout` (moved aside for a panel).
std::string EncodeBlocksAt(const TFrameBuffer& frame, const TBlocksLayout& layout, bool clear,
                           TBlockGlyphs glyphs);

}  // namespace slx
