/*
 * Lays out the picture, its coordinate scale and the text panel in terminal cells, and encodes the
 * latter two as escape sequences. PictureWithPanel picks the picture's cells, PanelArea places the
 * panel around them, and EncodeScale and EncodePanel draw from the same rectangle. They share one
 * convention: the row under the picture and the kScaleCols columns to its right belong to the
 * scale, so the panel starts beyond them. PixelOfCell and PixelOfTerminalPixel go the other way,
 * from a pointer position to a picture pixel.
 */
#include "gfx/panel_cells.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace slx {
namespace {

void AppendRgb(std::string& out, const TRgb& rgb) {
  out.append(std::to_string(rgb.R)).append(";").append(std::to_string(rgb.G)).append(";");
  out.append(std::to_string(rgb.B));
}

void MoveTo(std::string& out, int col, int row) {
  out.append("\x1b[").append(std::to_string(row + 1)).append(";");
  out.append(std::to_string(col + 1)).append("H");
}

// `text` cut to `width` characters (code points; the panel's signs are all one cell wide) and
// padded with blanks to it; bytes that are no character, and control characters, show as '?'.
std::string FitText(const std::string& text, int width, bool utf8) {
  // `width` must not be negative, or the padding count below would wrap; EncodePanel returns early
  // for an area without columns.
  std::string out;
  int used = 0;
  std::size_t i = 0;
  while (i < text.size() && used < width) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (c >= 0xF0) {
      length = 4;
    } else if (c >= 0xE0) {
      length = 3;
    } else if (c >= 0xC0) {
      length = 2;
    }
    // The length test comes first, so a character cut off at the end of the text never makes the
    // iterators run past it.
    const bool whole =
        i + length <= text.size() &&
        std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    text.begin() + static_cast<std::ptrdiff_t>(i + length),
                    [](char b) { return (static_cast<unsigned char>(b) & 0xC0) == 0x80; });
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xC0) || !whole) {
      out += '?';
      // A broken sequence uses up one byte only, so reading resumes at the next: C4 41 shows as
      // "?A".
      length = whole ? length : 1;
    } else if (length == 1) {
      out += static_cast<char>(c);
    } else {
      out += utf8 ? text.substr(i, length) : std::string("?");
    }
    i += length;
    ++used;
  }
  out.append(static_cast<std::size_t>(width - used), ' ');
  return out;
}

}  // namespace

TCellRect PictureWithPanel(const TTermSize& size,
                           const std::function<TCellRect(const TTermSize&)>& fit) {
  TCellRect full = fit(size);
  if (full.Cols <= 0) return full;
  // There is room below: moving the picture to the top gathers all spare rows under it.
  if (size.Rows - full.Rows > kPanelRows) {
    full.Top = 0;
    return full;
  }
  // Otherwise the picture shrinks to leave columns for the panel and the scale, and one row for
  // the scale. If too little would remain, the full picture is kept and PanelArea works with
  // whatever room is left.
  const int cols = size.Cols - kPanelCols - kScaleCols;
  const int rows = size.Rows - 1;
  if (cols < kPanelCols || rows < 1) return full;
  TTermSize rest = size;
  rest.Cols = cols;
  rest.Rows = rows;
  // The pixel size shrinks in step with the cells, so `fit` sees the same cell size: 1000 pixels
  // over 100 columns become 600 over 60.
  rest.PixelWidth = size.Cols > 0 ? size.PixelWidth * cols / size.Cols : 0;
  rest.PixelHeight = size.Rows > 0 ? size.PixelHeight * rows / size.Rows : 0;
  TCellRect picture = fit(rest);
  picture.Left = 0;
  picture.Top = 0;
  return picture;
}

TPanelArea PanelArea(const TTermSize& size, const TCellRect& picture) {
  const int right = picture.Left + picture.Cols;
  if (size.Cols - right >= kPanelCols + kScaleCols)
    return {TPanelPlace::Beside,
            {right + kScaleCols, picture.Top, size.Cols - right - kScaleCols,
             std::max(size.Rows - picture.Top, 1)}};
  const int bottom = picture.Top + picture.Rows + 1;  // the scale's row first
  // A picture in rows 0..19 has its scale in row 20 and `bottom` at 21, so a 24-row window has
  // just the three rows needed.
  if (size.Rows - bottom >= 3) {
    // The panel may be wider than a narrow picture, but not reach past the window's right edge.
    const int cols = std::min(std::max(picture.Cols, kPanelCols), size.Cols - picture.Left);
    return {TPanelPlace::Below, {picture.Left, bottom, cols, size.Rows - bottom}};
  }
  return {TPanelPlace::OverBottomRow,
          {picture.Left, std::max(picture.Top + picture.Rows - 1, 0), picture.Cols, 1}};
}

std::string EncodeScale(const TPanel& panel, const TTermSize& size, const TCellRect& picture,
                        const TPalette& palette) {
  if (picture.Cols <= 0 || picture.Rows <= 0) return {};
  std::string out;
  const auto color = [&] {
    out += "\x1b[0;38;2;";
    AppendRgb(out, palette[DarkGray]);
    out += ";48;2;0;0;0m";
  };
  const int row = picture.Top + picture.Rows;
  if (row < size.Rows) {
    std::string line(static_cast<std::size_t>(picture.Cols), ' ');
    int free_from = 0;
    // Left to right (right ascension grows to the left).
    std::vector<TPanelTick> ticks = panel.RATicks;
    std::sort(ticks.begin(), ticks.end(),
              [](const TPanelTick& a, const TPanelTick& b) { return a.Pixel < b.Pixel; });
    for (const TPanelTick& tick : ticks) {
      const int col =
          std::clamp(tick.Pixel * picture.Cols / TFrameBuffer::kWidth, 0, picture.Cols - 1);
      const int width = static_cast<int>(tick.Label.size()) + 1;
      // The mark and label are centred on the tick together: "12h" at column 40 has width 4 and
      // fills 38..41. `free_from` becomes 43, which keeps column 42 blank.
      const int start = std::clamp(col - width / 2, 0, std::max(picture.Cols - width, 0));
      // A label that would touch the previous one, or is wider than the picture, is dropped whole.
      if (start < free_from || start + width > picture.Cols) continue;
      line[static_cast<std::size_t>(start)] = '\'';
      line.replace(static_cast<std::size_t>(start) + 1, tick.Label.size(), tick.Label);
      free_from = start + width + 1;
    }
    MoveTo(out, picture.Left, row);
    color();
    out += line;
  }
  const int col = picture.Left + picture.Cols;
  if (size.Cols - col >= kScaleCols) {
    std::vector<std::string> labels(static_cast<std::size_t>(picture.Rows));
    for (const TPanelTick& tick : panel.DecTicks) {
      const int r =
          std::clamp(tick.Pixel * picture.Rows / TFrameBuffer::kHeight, 0, picture.Rows - 1);
      // When two ticks fall in the same row, the later one in the list replaces the earlier.
      labels[static_cast<std::size_t>(r)] = tick.Label;
    }
    for (int r = 0; r < picture.Rows; ++r) {
      // Cutting to one less than kScaleCols keeps a blank column before the panel. Rows without a
      // tick are written as blanks, which wipes labels of an earlier scale.
      std::string cell = labels[static_cast<std::size_t>(r)].substr(0, kScaleCols - 1);
      cell.resize(static_cast<std::size_t>(kScaleCols), ' ');
      MoveTo(out, col, picture.Top + r);
      color();
      out += cell;
    }
  }
  // With no room for either scale, nothing is sent, not even the cursor save and restore.
  if (out.empty()) return out;
  return "\x1b[?2026h\x1b[s" + out + "\x1b[0m\x1b[u\x1b[?2026l";
}

std::string EncodePanel(const TPanel& panel, const TPanelArea& area, const TPalette& palette,
                        bool utf8) {
  const TCellRect& cells = area.Cells;
  if (cells.Cols <= 0 || cells.Rows <= 0) return {};
  std::string out = "\x1b[?2026h\x1b[s";
  if (area.Place == TPanelPlace::OverBottomRow) {
    // With nothing identified the result is empty, so the picture's bottom row stays visible.
    if (!panel.Identified) return {};
    MoveTo(out, cells.Left, cells.Top);
    out += "\x1b[0;38;2;";
    AppendRgb(out, palette[White]);
    out.append(";48;2;0;0;0m").append(FitText(panel.Brief, cells.Cols, utf8));
  } else {
    for (int row = 0; row < cells.Rows; ++row) {
      const auto at = static_cast<std::size_t>(row);
      // Rows past the last line are still drawn, from a default line padded to full width, so
      // longer text shown before is overwritten.
      const TPanelLine line = at < panel.Lines.size() ? panel.Lines[at] : TPanelLine{};
      MoveTo(out, cells.Left, cells.Top + row);
      out += "\x1b[0;38;2;";
      AppendRgb(out, palette[line.Color & kMaxColor]);
      out.append(";48;2;0;0;0m").append(FitText(line.Text, cells.Cols, utf8));
    }
  }
  out += "\x1b[0m\x1b[u\x1b[?2026l";
  return out;
}

std::string PanelText(const TPanel& panel) {
  std::string out;
  const auto add = [&out](std::string_view text) {
    // Replacing control characters, line breaks included, keeps every entry on one output line;
    // bytes from 0x80 up pass unchanged. A tick labelled "5h" at pixel 120 gives "x 120 5h".
    for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  };
  for (const TPanelLine& line : panel.Lines) {
    add(line.Text);
    out += '\n';
  }
  for (const auto& [axis, ticks] : {std::pair{"x ", &panel.RATicks}, {"y ", &panel.DecTicks}}) {
    for (const TPanelTick& tick : *ticks) {
      out.append(axis).append(std::to_string(tick.Pixel)).append(" ");
      add(tick.Label);
      out += '\n';
    }
  }
  return out;
}

std::optional<TPixel> PixelOfCell(int col, int row, const TCellRect& picture) {
  if (picture.Cols <= 0 || picture.Rows <= 0) return std::nullopt;
  const int c = col - picture.Left;
  const int r = row - picture.Top;
  if (c < 0 || r < 0 || c >= picture.Cols || r >= picture.Rows) return std::nullopt;
  // Half a cell in picture pixels, rounded up; the larger of the two goes into the result. At 10
  // picture pixels per column, column 3 gives x = 35 and half_w = 5.
  const int half_w = (TFrameBuffer::kWidth + 2 * picture.Cols - 1) / (2 * picture.Cols);
  const int half_h = (TFrameBuffer::kHeight + 2 * picture.Rows - 1) / (2 * picture.Rows);
  return TPixel{(2 * c + 1) * TFrameBuffer::kWidth / (2 * picture.Cols),
                (2 * r + 1) * TFrameBuffer::kHeight / (2 * picture.Rows), std::max(half_w, half_h)};
}

std::optional<TPixel> PixelOfTerminalPixel(int px, int py, int cell_w, int cell_h,
                                           const TCellRect& picture) {
  if (cell_w <= 0 || cell_h <= 0 || picture.Cols <= 0 || picture.Rows <= 0) return std::nullopt;
  // Offsets are taken from the picture's corner: with 10-pixel cells, Left 5 and 20 columns, px
  // 150 gives x = 100 of w = 200, the middle of the frame.
  const long x = px - static_cast<long>(picture.Left) * cell_w;
  const long y = py - static_cast<long>(picture.Top) * cell_h;
  const long w = static_cast<long>(picture.Cols) * cell_w;
  const long h = static_cast<long>(picture.Rows) * cell_h;
  if (x < 0 || y < 0 || x >= w || y >= h) return std::nullopt;
  // Since x < w and y < h, the results stay below kWidth and kHeight. Multiplying before dividing
  // keeps the precision.
  return TPixel{static_cast<int>(x * TFrameBuffer::kWidth / w),
                static_cast<int>(y * TFrameBuffer::kHeight / h), 0};
}

}  // namespace slx
