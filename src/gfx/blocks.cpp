#include "gfx/blocks.h"

#include <algorithm>
#include <cmath>

#include "gfx/reduce.h"

namespace slx {
namespace {

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

void AppendRgb(std::string& out, TRgb rgb) {
  AppendNumber(out, rgb.R);
  out += ';';
  AppendNumber(out, rgb.G);
  out += ';';
  AppendNumber(out, rgb.B);
}

}  // namespace

TBlocksLayout BlocksLayout(const TTermSize& size) {
  if (size.Cols <= 0 || size.Rows <= 0) return {};
  // How much taller a half cell is than wide; 1 when the terminal does not say.
  double half_cell_aspect = 1.0;
  if (size.PixelWidth > 0 && size.PixelHeight > 0) {
    const double cell_w = static_cast<double>(size.PixelWidth) / size.Cols;
    const double cell_h = static_cast<double>(size.PixelHeight) / size.Rows;
    half_cell_aspect = (cell_h / 2.0) / cell_w;
  }
  // The picture is 4:3 on the screen: cols * cell_w = 4/3 * half_rows * cell_h / 2.
  const double width_per_half_row = 4.0 / 3.0 * half_cell_aspect;
  int half_rows = 2 * size.Rows;
  int cols = static_cast<int>(std::lround(half_rows * width_per_half_row));
  if (cols > size.Cols) {
    cols = size.Cols;
    half_rows = static_cast<int>(std::lround(cols / width_per_half_row));
  }
  const int rows = std::clamp((half_rows + 1) / 2, 1, size.Rows);
  cols = std::clamp(cols, 1, size.Cols);
  return {
      .Left = (size.Cols - cols) / 2, .Top = (size.Rows - rows) / 2, .Cols = cols, .Rows = rows};
}

TIndexImage BlocksImage(const TFrameBuffer& frame, const TBlocksLayout& layout) {
  return ReduceKeepingStars(frame.View(), layout.Cols, 2 * layout.Rows);
}

std::string EncodeBlocks(const TFrameBuffer& frame, const TTermSize& size, bool clear,
                         TBlockGlyphs glyphs) {
  const TBlocksLayout layout = BlocksLayout(size);
  std::string out;
  out.reserve(static_cast<std::size_t>(layout.Cols) * layout.Rows * 8 + 64);
  out += "\x1b[?2026h";
  if (clear) out += "\x1b[0m\x1b[2J";
  const TIndexImage image = BlocksImage(frame, layout);
  const TPalette& palette = frame.Palette();
  int fg = -1;  // colours in force, -1 before the first cell
  int bg = -1;
  for (int row = 0; row < layout.Rows; ++row) {
    out += "\x1b[";
    AppendNumber(out, layout.Top + row + 1);
    out += ';';
    AppendNumber(out, layout.Left + 1);
    out += 'H';
    for (int col = 0; col < layout.Cols; ++col) {
      int top = image.At(col, 2 * row);
      int bottom = image.At(col, 2 * row + 1);
      if (glyphs == TBlockGlyphs::Spaces) {
        if (bottom == Black) bottom = top;
        top = bottom;
      }
      const bool need_fg = top != bottom && top != fg;
      const bool need_bg = bottom != bg;
      if (need_fg || need_bg) {
        out += "\x1b[";
        if (need_fg) {
          out += "38;2;";
          AppendRgb(out, palette[static_cast<std::size_t>(top)]);
          fg = top;
        }
        if (need_bg) {
          if (need_fg) out += ';';
          out += "48;2;";
          AppendRgb(out, palette[static_cast<std::size_t>(bottom)]);
          bg = bottom;
        }
        out += 'm';
      }
      out += top == bottom ? " " : "\u2580";  // ▀
    }
  }
  out += "\x1b[0m\x1b[?2026l";
  return out;
}

}  // namespace slx
