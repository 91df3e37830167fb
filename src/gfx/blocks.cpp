#include "gfx/blocks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <utility>

#include "gfx/font.h"
#include "gfx/raster.h"
#include "gfx/reduce.h"

namespace slx {
namespace {

constexpr int kMaxSubPixels = 8;  // braille

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

void AppendRgb(std::string& out, TRgb rgb) {
  AppendNumber(out, rgb.R);
  out += ';';
  AppendNumber(out, rgb.G);
  out += ';';
  AppendNumber(out, rgb.B);
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The glyph of a sub-pixel mask, bit i = sub-pixel i in row-major order. Masks 0 and "all" are
// handled by the caller (a coloured space).
char32_t SextantGlyph(unsigned mask) {
  // The sextant block leaves out the two half blocks that existed before it.
  if (mask == 0b010101) return U'\u258C';  // ▌
  if (mask == 0b101010) return U'\u2590';  // ▐
  return static_cast<char32_t>(0x1FB00 + mask - 1 - (mask > 0b010101 ? 1 : 0) -
                               (mask > 0b101010 ? 1 : 0));
}

char32_t QuadrantGlyph(unsigned mask) {
  static constexpr std::array<char32_t, 16> kGlyphs = {
      U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
      U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588'};
  return kGlyphs[mask & 15];
}

char32_t BrailleGlyph(unsigned mask) {
  // Row-major 2x4 sub-pixels to braille dots: 1 4 / 2 5 / 3 6 / 7 8.
  static constexpr std::array<unsigned, 8> kDot = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80};
  unsigned dots = 0;
  for (unsigned i = 0; i < 8; ++i)
    if (mask & (1U << i)) dots |= kDot[i];
  return static_cast<char32_t>(0x2800 + dots);
}

// First source index of target cell i when n source cells map onto m target cells.
int BlockStart(int i, int n, int m) { return static_cast<int>(static_cast<long long>(i) * n / m); }

// What the frame holds under one cell, per sub-pixel (row-major) and colour: how many pixels and
// the sums of their coordinates (for where a colour lies inside a sub-pixel; valid only where the
// count is not 0).
struct TCellCounts {
  std::array<std::array<int, kColorCount>, kMaxSubPixels> Count;
  std::array<std::array<long, kColorCount>, kMaxSubPixels> SumX;
  std::array<std::array<long, kColorCount>, kMaxSubPixels> SumY;
};

class TCellMaker {
 public:
  TCellMaker(TGlyphGrid grid, TBlockGlyphs glyphs, const TPalette& palette)
      : grid_(grid), glyphs_(glyphs), n_(grid.Cols * grid.Rows) {
    for (int c = 0; c < kColorCount; ++c) {
      const TRgb rgb = palette[static_cast<std::size_t>(c)];
      brightness_[static_cast<std::size_t>(c)] = 299 * rgb.R + 587 * rgb.G + 114 * rgb.B;
    }
  }

  TCell Make(const TCellCounts& in) const {
    std::array<int, kColorCount> total{};
    for (int i = 0; i < n_; ++i)
      for (int c = 1; c < kColorCount; ++c) total[U(c)] += in.Count[U(i)][U(c)];
    if (glyphs_ == TBlockGlyphs::Spaces) {
      // The lower half's colour unless it is black, as half blocks merged into one.
      const int half = Strongest(in.Count[1], -1);
      const int colour = half != Black ? half : Strongest(in.Count[0], -1);
      return {U' ', static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour)};
    }
    const int first = Strongest(total, -1);
    if (first == Black) return {};
    const int second = Strongest(total, first);
    const auto fg = static_cast<std::uint8_t>(second == Black ? first : second);
    const auto bg = static_cast<std::uint8_t>(second == Black ? Black : first);
    unsigned mask = 0;  // the sub-pixels shown in fg
    if (second == Black) {
      for (int i = 0; i < n_; ++i)
        if (in.Count[U(i)][U(first)] > 0) mask |= 1U << i;
    } else {
      mask = TwoColours(in, first, second);
    }
    return Glyph(mask, fg, bg);
  }

 private:
  static std::size_t U(int i) { return static_cast<std::size_t>(i); }

  // The colour with the most pixels in `count` other than `skip` (ties to the brighter); black
  // when there is none.
  int Strongest(const std::array<int, kColorCount>& count, int skip) const {
    int best = Black;
    for (int c = 1; c < kColorCount; ++c) {
      if (c == skip || count[U(c)] == 0) continue;
      if (best == Black || count[U(c)] > count[U(best)] ||
          (count[U(c)] == count[U(best)] && brightness_[U(c)] > brightness_[U(best)]))
        best = c;
    }
    return best;
  }

  // The sub-pixels that show `second` when `first` is the cell's ground. Each sub-pixel goes to
  // the one of the two with more pixels in it; a colour left with no sub-pixel gets the one where
  // it has most pixels, or, when both share a single sub-pixel, the neighbour on its own side, so
  // a pair stays in its order. Sub-pixels with neither go to the nearer of the two.
  unsigned TwoColours(const TCellCounts& in, int first, int second) const {
    std::array<int, kMaxSubPixels> owner{};  // 1 first, 2 second, 0 none yet
    for (int i = 0; i < n_; ++i) {
      const int a = in.Count[U(i)][U(first)];
      const int b = in.Count[U(i)][U(second)];
      if (a > b) owner[U(i)] = 1;
      if (b > a) owner[U(i)] = 2;
      if (a == b && a > 0) owner[U(i)] = brightness_[U(second)] > brightness_[U(first)] ? 2 : 1;
    }
    for (const int who : {2, 1}) {
      const int colour = who == 1 ? first : second;
      const int other = 3 - who;
      int held = 0;
      int other_held = 0;
      int best = -1;
      for (int i = 0; i < n_; ++i) {
        held += owner[U(i)] == who;
        other_held += owner[U(i)] == other;
        if (in.Count[U(i)][U(colour)] > 0 &&
            (best < 0 || in.Count[U(i)][U(colour)] > in.Count[U(best)][U(colour)]))
          best = i;
      }
      if (held > 0 || best < 0) continue;
      if (other_held > 1) {
        owner[U(best)] = who;
        continue;
      }
      SplitPair(in, best, who, colour, other == 1 ? first : second, owner);
    }
    // Sub-pixels of neither colour take the nearer one, measured on the screen: a sub-pixel is
    // 1/Cols of a cell wide and 2/Rows tall (in cell widths); times Cols * Rows that is Rows
    // by 2 * Cols. Ties go to the ground.
    const int unit_x = grid_.Rows;
    const int unit_y = 2 * grid_.Cols;
    unsigned mask = 0;
    for (int i = 0; i < n_; ++i) {
      if (owner[U(i)] == 2) mask |= 1U << i;
      if (owner[U(i)] != 0) continue;
      int near_first = 1 << 30;
      int near_second = 1 << 30;
      for (int j = 0; j < n_; ++j) {
        if (owner[U(j)] == 0) continue;
        const int dx = (i % grid_.Cols - j % grid_.Cols) * unit_x;
        const int dy = (i / grid_.Cols - j / grid_.Cols) * unit_y;
        int& nearest = owner[U(j)] == 1 ? near_first : near_second;
        nearest = std::min(nearest, dx * dx + dy * dy);
      }
      if (near_second < near_first) mask |= 1U << i;
    }
    return mask;
  }

  // Both colours lie in sub-pixel `at` alone, which the other colour holds: `who` (colour
  // `colour`) moves to the neighbour on its side of `other` (across first, else down), or the
  // other colour moves to the opposite neighbour when `at` is at the cell's edge.
  void SplitPair(const TCellCounts& in, int at, int who, int colour, int other_colour,
                 std::array<int, kMaxSubPixels>& owner) const {
    const std::size_t s = U(at);
    const auto centre = [&](const std::array<std::array<long, kColorCount>, kMaxSubPixels>& sum,
                            int c) {
      return static_cast<double>(sum[s][U(c)]) / in.Count[s][U(c)];
    };
    const double dx = centre(in.SumX, colour) - centre(in.SumX, other_colour);
    const double dy = centre(in.SumY, colour) - centre(in.SumY, other_colour);
    const int sx = at % grid_.Cols;
    const int sy = at / grid_.Cols;
    const auto place = [&](int step_x, int step_y, int span, int pos) {
      if (pos + 1 < span) {
        owner[U(at + step_x + step_y * grid_.Cols)] = who;
      } else if (pos > 0) {
        owner[U(at - step_x - step_y * grid_.Cols)] = owner[s];
        owner[s] = who;
      }
    };
    if (dx != 0 && grid_.Cols > 1) {
      if (dx > 0)
        place(1, 0, grid_.Cols, sx);
      else
        place(-1, 0, grid_.Cols, grid_.Cols - 1 - sx);
    } else if (dy != 0 && grid_.Rows > 1) {
      if (dy > 0)
        place(0, 1, grid_.Rows, sy);
      else
        place(0, -1, grid_.Rows, grid_.Rows - 1 - sy);
    }
  }

  TCell Glyph(unsigned mask, std::uint8_t fg, std::uint8_t bg) const {
    const unsigned all = (1U << n_) - 1;
    if (mask == 0) return {U' ', bg, bg};
    if (mask == all) return {U' ', fg, fg};
    switch (glyphs_) {
      case TBlockGlyphs::Sextants:
        return {SextantGlyph(mask), fg, bg};
      case TBlockGlyphs::Quadrants:
        return {QuadrantGlyph(mask), fg, bg};
      case TBlockGlyphs::Braille:
        return {BrailleGlyph(mask), fg, bg};
      case TBlockGlyphs::HalfBlocks:
      case TBlockGlyphs::Spaces:
        break;
    }
    // Half blocks: the upper half is always the foreground of "▀".
    return mask == 1 ? TCell{U'\u2580', fg, bg} : TCell{U'\u2580', bg, fg};
  }

  TGlyphGrid grid_;
  TBlockGlyphs glyphs_;
  int n_;
  std::array<int, kColorCount> brightness_{};
};

// What a text byte shows as: itself when the font has a glyph for it, '?' otherwise.
char32_t TextChar(unsigned char c) { return c >= 0x20 && c < 0x7F ? c : U'?'; }

}  // namespace

std::optional<TBlockGlyphs> ParseBlockGlyphs(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.empty() || lower == "sextants") return TBlockGlyphs::Sextants;
  if (lower == "quadrants") return TBlockGlyphs::Quadrants;
  if (lower == "braille") return TBlockGlyphs::Braille;
  if (lower == "half") return TBlockGlyphs::HalfBlocks;
  return std::nullopt;
}

TGlyphGrid GlyphGrid(TBlockGlyphs glyphs) {
  switch (glyphs) {
    case TBlockGlyphs::Sextants:
      return {2, 3};
    case TBlockGlyphs::Quadrants:
      return {2, 2};
    case TBlockGlyphs::Braille:
      return {2, 4};
    case TBlockGlyphs::HalfBlocks:
    case TBlockGlyphs::Spaces:
      break;
  }
  return {1, 2};
}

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

TIndexImage BlocksImage(const TFrameBuffer& frame, const TBlocksLayout& layout,
                        TBlockGlyphs glyphs) {
  const TGlyphGrid grid = GlyphGrid(glyphs);
  return ReduceKeepingStars(frame.View(), layout.Cols * grid.Cols, layout.Rows * grid.Rows);
}

TCellPicture BlocksCells(const TFrameBuffer& frame, const TBlocksLayout& layout,
                         TBlockGlyphs glyphs) {
  TCellPicture picture{layout, {}};
  if (layout.Cols <= 0 || layout.Rows <= 0) {
    picture.Layout = {};
    return picture;
  }
  picture.Cells.resize(static_cast<std::size_t>(layout.Cols) * layout.Rows);
  // The text runs come as characters written over the cells. Their 8x8 pixels are taken out of
  // the picture under them (drawn again in black on a copy), so that where a cell is narrower
  // than a character the rest of the caption does not show as blocks after the characters.
  TFrameBuffer unlettered;
  const TFrameBuffer* source = &frame;
  if (!frame.Texts().empty()) {
    unlettered = frame;
    for (const TTextRun& run : frame.Texts()) DrawText(unlettered, run.x, run.y, run.Text, Black);
    source = &unlettered;
  }
  const TGlyphGrid grid = GlyphGrid(glyphs);
  const TCellMaker maker(grid, glyphs, frame.Palette());
  const int sub_cols = layout.Cols * grid.Cols;
  const int sub_rows = layout.Rows * grid.Rows;
  // The source pixels of each sub-pixel column and row: at least one, so a picture larger than
  // the frame repeats pixels.
  const auto span = [](int i, int n, int m) {
    const int lo = std::min(BlockStart(i, n, m), n - 1);
    return std::pair{lo, std::max(lo + 1, std::min(BlockStart(i + 1, n, m), n))};
  };
  std::vector<std::pair<int, int>> x_span(static_cast<std::size_t>(sub_cols));
  for (int i = 0; i < sub_cols; ++i)
    x_span[static_cast<std::size_t>(i)] = span(i, TFrameBuffer::kWidth, sub_cols);
  TCellCounts counts{};
  for (int row = 0; row < layout.Rows; ++row) {
    for (int col = 0; col < layout.Cols; ++col) {
      // The sums are started by a colour's first pixel and read only where it has one.
      for (int i = 0; i < grid.Cols * grid.Rows; ++i)
        counts.Count[static_cast<std::size_t>(i)].fill(0);
      for (int sy = 0; sy < grid.Rows; ++sy) {
        const auto [y0, y1] = span(row * grid.Rows + sy, TFrameBuffer::kHeight, sub_rows);
        for (int sx = 0; sx < grid.Cols; ++sx) {
          const std::size_t sub = static_cast<std::size_t>(sy) * grid.Cols + sx;
          const auto [x0, x1] = x_span[static_cast<std::size_t>(col) * grid.Cols + sx];
          for (int y = y0; y < y1; ++y) {
            const std::uint8_t* pixels = source->Row(y);
            for (int x = x0; x < x1; ++x) {
              const unsigned c = pixels[x] & kMaxColor;
              if (c == Black) continue;
              if (counts.Count[sub][c]++ == 0) {
                counts.SumX[sub][c] = x;
                counts.SumY[sub][c] = y;
              } else {
                counts.SumX[sub][c] += x;
                counts.SumY[sub][c] += y;
              }
            }
          }
        }
      }
      picture.Cells[static_cast<std::size_t>(row) * layout.Cols + col] = maker.Make(counts);
    }
  }
  for (const TTextRun& run : frame.Texts()) {
    if (run.y < 0 || run.y >= TFrameBuffer::kHeight) continue;
    const int row =
        static_cast<int>(static_cast<long long>(run.y) * layout.Rows / TFrameBuffer::kHeight);
    int col = -1;
    for (std::size_t i = 0; i < run.Text.size(); ++i) {
      if (col < 0) {
        // Characters that begin left of the frame are not shown; the first one that begins on
        // it fixes the column.
        const long long x = run.x + static_cast<long long>(i) * 8;
        if (x < 0) continue;
        if (x >= TFrameBuffer::kWidth) break;
        col = static_cast<int>(x * layout.Cols / TFrameBuffer::kWidth);
      }
      if (col >= layout.Cols) break;
      picture.Cells[static_cast<std::size_t>(row) * layout.Cols + col] = {
          TextChar(static_cast<unsigned char>(run.Text[i])), run.Color, Black};
      ++col;
    }
  }
  return picture;
}

unsigned GlyphSubPixels(TBlockGlyphs glyphs, char32_t glyph) {
  const TGlyphGrid grid = GlyphGrid(glyphs);
  const unsigned all = (1U << (grid.Cols * grid.Rows)) - 1;
  if (glyph == U'\u2588') return all;
  switch (glyphs) {
    case TBlockGlyphs::Sextants:
      if (glyph == U'\u258C') return 0b010101;
      if (glyph == U'\u2590') return 0b101010;
      if (glyph >= 0x1FB00 && glyph <= 0x1FB3B) {
        unsigned mask = static_cast<unsigned>(glyph - 0x1FB00) + 1;
        if (mask >= 0b010101) ++mask;
        if (mask >= 0b101010) ++mask;
        return mask;
      }
      return 0;
    case TBlockGlyphs::Quadrants:
      for (unsigned mask = 1; mask < 16; ++mask)
        if (QuadrantGlyph(mask) == glyph) return mask;
      return 0;
    case TBlockGlyphs::Braille:
      if (glyph < 0x2800 || glyph > 0x28FF) return 0;
      for (unsigned mask = 0; mask < 256; ++mask)
        if (BrailleGlyph(mask) == glyph) return mask;
      return 0;
    case TBlockGlyphs::HalfBlocks:
      return glyph == U'\u2580' ? 1 : 0;
    case TBlockGlyphs::Spaces:
      break;
  }
  return 0;
}

TIndexImage RenderCells(const TCellPicture& picture, TBlockGlyphs glyphs, int cell_w, int cell_h,
                        const TPalette& palette) {
  cell_w = std::max(cell_w, kGlyphWidth);
  cell_h = std::max(cell_h, kGlyphHeight);
  TIndexImage out(picture.Layout.Cols * cell_w, picture.Layout.Rows * cell_h);
  out.Palette = palette;
  const TGlyphGrid grid = GlyphGrid(glyphs);
  const int scale = std::max(1, std::min(cell_w / kGlyphWidth, cell_h / kGlyphHeight));
  for (int row = 0; row < picture.Layout.Rows; ++row) {
    for (int col = 0; col < picture.Layout.Cols; ++col) {
      const TCell& cell = picture.At(col, row);
      const int left = col * cell_w;
      const int top = row * cell_h;
      for (int y = 0; y < cell_h; ++y)
        for (int x = 0; x < cell_w; ++x) out.Set(left + x, top + y, cell.Bg);
      const TGlyph* text =
          cell.Glyph < 0x80 ? FontGlyph(static_cast<unsigned char>(cell.Glyph)) : nullptr;
      if (text && cell.Glyph != U' ') {
        const int x0 = left + (cell_w - kGlyphWidth * scale) / 2;
        const int y0 = top + (cell_h - kGlyphHeight * scale) / 2;
        for (int y = 0; y < kGlyphHeight * scale; ++y)
          for (int x = 0; x < kGlyphWidth * scale; ++x)
            if ((*text)[static_cast<std::size_t>(y / scale)] & (0x80U >> (x / scale)))
              out.Set(x0 + x, y0 + y, cell.Fg);
        continue;
      }
      const unsigned mask = GlyphSubPixels(glyphs, cell.Glyph);
      for (int i = 0; i < grid.Cols * grid.Rows; ++i) {
        if (!(mask & (1U << i))) continue;
        int x0 = left + (i % grid.Cols) * cell_w / grid.Cols;
        int x1 = left + (i % grid.Cols + 1) * cell_w / grid.Cols;
        int y0 = top + (i / grid.Cols) * cell_h / grid.Rows;
        int y1 = top + (i / grid.Cols + 1) * cell_h / grid.Rows;
        if (glyphs == TBlockGlyphs::Braille) {  // a dot in the middle of its part
          const int w = std::max(1, (x1 - x0) / 2);
          x0 += (x1 - x0 - w) / 2;
          x1 = x0 + w;
          y0 += (y1 - y0 - w) / 2;
          y1 = y0 + w;
        }
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) out.Set(x, y, cell.Fg);
      }
    }
  }
  return out;
}

std::string EncodeBlocks(const TFrameBuffer& frame, const TTermSize& size, bool clear,
                         TBlockGlyphs glyphs) {
  return EncodeBlocksAt(frame, BlocksLayout(size), clear, glyphs);
}

std::string EncodeBlocksAt(const TFrameBuffer& frame, const TBlocksLayout& layout, bool clear,
                           TBlockGlyphs glyphs) {
  const TCellPicture picture = BlocksCells(frame, layout, glyphs);
  std::string out;
  out.reserve(static_cast<std::size_t>(layout.Cols) * layout.Rows * 12 + 64);
  out += "\x1b[?2026h";
  if (clear) out += "\x1b[0m\x1b[2J";
  // The colour parameters of the palette, made once per frame rather than once per cell.
  std::array<std::string, kColorCount> fg_sgr;
  std::array<std::string, kColorCount> bg_sgr;
  for (std::size_t c = 0; c < kColorCount; ++c) {
    fg_sgr[c] = "38;2;";
    AppendRgb(fg_sgr[c], frame.Palette()[c]);
    bg_sgr[c] = "48;2;";
    AppendRgb(bg_sgr[c], frame.Palette()[c]);
  }
  int fg = -1;  // colours in force, -1 before the first cell
  int bg = -1;
  for (int row = 0; row < layout.Rows; ++row) {
    out += "\x1b[";
    AppendNumber(out, layout.Top + row + 1);
    out += ';';
    AppendNumber(out, layout.Left + 1);
    out += 'H';
    for (int col = 0; col < layout.Cols; ++col) {
      const TCell& cell = picture.At(col, row);
      // A blank needs no foreground colour.
      const bool need_fg = cell.Glyph != U' ' && cell.Fg != fg;
      const bool need_bg = cell.Bg != bg;
      if (need_fg || need_bg) {
        out += "\x1b[";
        if (need_fg) {
          out += fg_sgr[cell.Fg];
          fg = cell.Fg;
        }
        if (need_bg) {
          if (need_fg) out += ';';
          out += bg_sgr[cell.Bg];
          bg = cell.Bg;
        }
        out += 'm';
      }
      AppendUtf8(out, cell.Glyph);
    }
  }
  out += "\x1b[0m\x1b[?2026l";
  return out;
}

}  // namespace slx
