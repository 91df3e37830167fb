// The panel of a terminal view: where it stands beside the picture's cells and the bytes that
// write it there, never over the picture (but for the one-line form of a narrow terminal).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "gfx/framebuffer.h"
#include "gfx/presenter.h"
#include "term/terminal_device.h"

namespace slx {

// Cells from (Left, Top), 0-based.
struct TCellRect {
  int Left = 0;
  int Top = 0;
  int Cols = 0;
  int Rows = 0;
  friend bool operator==(const TCellRect&, const TCellRect&) = default;
};

// The panel's width in cells (its lines are made to fit it) and the rows it wants below a picture.
inline constexpr int kPanelCols = 12;
inline constexpr int kPanelRows = 12;
// The scale's declination labels take this many columns right of the picture ("+90" and a
// blank), its right ascension labels the row under it.
inline constexpr int kScaleCols = 4;

enum class TPanelPlace {
  Beside,         // the columns right of the picture
  Below,          // the rows under it
  OverBottomRow,  // no room: one line over the picture's bottom row, while a star is named
};

struct TPanelArea {
  TPanelPlace Place = TPanelPlace::OverBottomRow;
  TCellRect Cells;
};

// Where the picture goes when a panel is to be shown: `fit` gives the picture's cells in a
// terminal of some size (centred, keeping 4:3). A tall terminal keeps the picture's size and gets
// it at the top, the scale's row and the panel below; otherwise the picture moves to the top left,
// in a terminal narrowed by the scale's and the panel's columns and shortened by the scale's row.
// A terminal too small for both keeps the full picture.
TCellRect PictureWithPanel(const TTermSize& size,
                           const std::function<TCellRect(const TTermSize&)>& fit);

// The free cells for the panel beside or below `picture` on a terminal of `size`.
TPanelArea PanelArea(const TTermSize& size, const TCellRect& picture);

// The bytes that write the scale's labels in the free cells along `picture`'s edges: the right
// ascension labels in the row under it (each at its column, none over another), the declination
// labels in the kScaleCols columns right of it (each at its row). Nothing where those cells are
// not free.
std::string EncodeScale(const TPanel& panel, const TTermSize& size, const TCellRect& picture,
                        const TPalette& palette);

// The bytes that write `panel` into `area`: each line at its own row, cut to the area's width,
// the rest of the area blanked, in the palette's colours on black; the cursor's place and the
// attributes restored after. OverBottomRow writes the brief line only (nothing when no star is
// named). Without `utf8` characters beyond ASCII show as '?'.
std::string EncodePanel(const TPanel& panel, const TPanelArea& area, const TPalette& palette,
                        bool utf8);

// The panel as plain UTF-8 text, for a presenter that shows no cells: its lines, then the
// scale's marks, one a line: "x PIXEL LABEL" for right ascension (a column of the frame), "y PIXEL
// LABEL" for declination (a row). Control characters show as '?'.
std::string PanelText(const TPanel& panel);

// The frame pixel under a report at cell (col, row) (its centre) of a picture in `picture`;
// nullopt outside the picture.
std::optional<TPixel> PixelOfCell(int col, int row, const TCellRect& picture);
// The same for a report in terminal pixels (px, py), cells of cell_w x cell_h pixels.
std::optional<TPixel> PixelOfTerminalPixel(int px, int py, int cell_w, int cell_h,
                                           const TCellRect& picture);

}  // namespace slx
