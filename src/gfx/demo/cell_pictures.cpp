// The cell glyphs side by side, and pictures of the cell presenter for the documentation.
//
//   cell_pictures measure
//       star discs and red/green pairs through each glyph set at 80x25: where a star appears,
//       how large, and whether a pair keeps its order on the screen
//   cell_pictures capture GLYPHS OUT.png < CAPTURE
//       a `tmux capture-pane -p -e` of the blocks view drawn as the terminal shows it
#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "gfx/blocks.h"
#include "gfx/png_io.h"
#include "gfx/raster.h"

namespace {

using namespace slx;

// Compares glyph sets by numbers or redraws a captured terminal screen as a PNG. Measuring draws
// known discs into a frame, passes them through BlocksCells and RenderCells, and has Measure read
// the resulting pixels back in frame coordinates, so drawn and shown positions compare directly.
// Capturing skips the frame: it turns text and colour escapes from standard input into cells, and
// RenderCells paints those. Both paths end in the same renderer, so its idea of a glyph's shape
// affects both.
constexpr int kCellW = 12;  // rendered pixels per cell: a cell twice as tall as wide
constexpr int kCellH = 24;

// An Area of 0 means the colour did not appear in the window; x and y are then 0 and are no
// position.
struct Shown {
  double Area = 0;  // in frame pixels
  double x = 0;     // centroid, frame pixels
  double y = 0;
};

// What the screen shows in colour `c` in the window [x0, x1) x [y0, y1) of frame pixels.
Shown Measure(const TIndexImage& screen, const TBlocksLayout& layout, std::uint8_t c, int x0,
              int y0, int x1, int y1) {
  // Frame pixels per rendered pixel. With 67 x 25 cells the screen is 804 x 600, so sx is about
  // 0.796 and sy is 0.8.
  const double sx = 640.0 / (layout.Cols * kCellW);
  const double sy = 480.0 / (layout.Rows * kCellH);
  Shown s;
  for (int y = 0; y < screen.Height; ++y) {
    // Pixels are tested by their centres, so one that straddles the window's edge counts wholly or
    // not at all.
    const double fy = (y + 0.5) * sy;
    if (fy < y0 || fy >= y1) continue;
    for (int x = 0; x < screen.Width; ++x) {
      const double fx = (x + 0.5) * sx;
      if (fx < x0 || fx >= x1 || screen.At(x, y) != c) continue;
      s.Area += sx * sy;
      // Until the division below, x and y hold sums weighted by area, not positions.
      s.x += fx * sx * sy;
      s.y += fy * sx * sy;
    }
  }
  if (s.Area > 0) {
    s.x /= s.Area;
    s.y /= s.Area;
  }
  return s;
}

void Disc(TFrameBuffer& frame, int x, int y, int r, std::uint8_t c) {
  FillDisc(frame, x, y, r, {.Pattern = kSolidPattern, .Color = c}, c);
}

// Labels for the printed table only; ParseBlockGlyphs takes "half", not "half blocks".
const char* Name(TBlockGlyphs g) {
  switch (g) {
    case TBlockGlyphs::Sextants:
      return "sextants";
    case TBlockGlyphs::Quadrants:
      return "quadrants";
    case TBlockGlyphs::Braille:
      return "braille";
    case TBlockGlyphs::HalfBlocks:
      return "half blocks";
    case TBlockGlyphs::Spaces:
      break;
  }
  return "spaces";
}

int MeasureAll() {
  // Without a pixel size a half cell counts as square: 50 half rows * 4/3 = 66.7, rounded to 67
  // columns, by 25 rows.
  const TBlocksLayout layout = BlocksLayout({80, 25, 0, 0});
  std::printf("80x25: %d x %d cells, a cell %.1f x %.1f frame pixels\n\n", layout.Cols, layout.Rows,
              640.0 / layout.Cols, 480.0 / layout.Rows);
  std::printf(
      "| glyphs | star: position error (px) | star: area shown / drawn | pair d=1..3: order kept "
      "| d=4..8 | d=9..16 | pair: separation error (px) | dense sky: colour right | dense sky: "
      "dark kept |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const TBlockGlyphs glyphs : {TBlockGlyphs::HalfBlocks, TBlockGlyphs::Quadrants,
                                    TBlockGlyphs::Sextants, TBlockGlyphs::Braille}) {
    // Seeded anew for each glyph set, so all of them get the same pictures and the table rows
    // compare. An extra draw anywhere in the loop changes the pictures after it.
    std::mt19937 random(5);
    // Isolated discs of radius 0..3.
    double error = 0;
    double area_ratio = 0;
    int discs = 0;
    for (int i = 0; i < 400; ++i) {
      TFrameBuffer frame;
      const int r = i % 4;
      // x stays in 40..599 and y in 40..439, so the window of 40 pixels either way lies within the
      // 640x480 frame.
      const int x = 40 + static_cast<int>(random() % 560);
      const int y = 40 + static_cast<int>(random() % 400);
      Disc(frame, x, y, r, White);
      const TIndexImage screen =
          RenderCells(BlocksCells(frame, layout, glyphs), glyphs, kCellW, kCellH);
      const Shown s = Measure(screen, layout, White, x - 40, y - 40, x + 40, y + 40);
      int drawn = 0;
      // Pixels in the disc, row by row: a half width of h covers 2 * h + 1 of them.
      for (int dy = -r; dy <= r; ++dy) drawn += 2 * DiscHalfWidth(r, dy) + 1;
      // Measure works with pixel centres, so the drawn centre is shifted by half a pixel to match.
      error += std::hypot(s.x - (x + 0.5), s.y - (y + 0.5));
      area_ratio += s.Area / drawn;
      ++discs;
    }
    // Red/green pairs d pixels apart (centre to centre), radius 0..1, no overlap.
    int kept[3] = {0, 0, 0};
    int pairs[3] = {0, 0, 0};
    double separation_error = 0;
    int separations = 0;
    for (int i = 0; i < 1600; ++i) {
      const int d = 1 + i % 16;
      // Radius 1 needs d >= 3: red then ends at x + 1 and green begins at x + d - 1, which is x +
      // 2 for d = 3.
      const int r = d >= 3 ? static_cast<int>(random() % 2) : 0;
      const int x = 40 + static_cast<int>(random() % 540);
      const int y = 40 + static_cast<int>(random() % 400);
      TFrameBuffer frame;
      Disc(frame, x, y, r, Red);
      Disc(frame, x + d, y, r, Green);
      const TIndexImage screen =
          RenderCells(BlocksCells(frame, layout, glyphs), glyphs, kCellW, kCellH);
      const Shown red = Measure(screen, layout, Red, x - 40, y - 40, x + d + 40, y + 40);
      const Shown green = Measure(screen, layout, Green, x - 40, y - 40, x + d + 40, y + 40);
      // Each distance comes up 100 times, so the buckets hold 300, 500 and 800 pairs.
      const int bucket = d <= 3 ? 0 : d <= 8 ? 1 : 2;
      ++pairs[bucket];
      // Centroids in the same column count as order lost, as does a colour that is missing.
      if (red.Area > 0 && green.Area > 0 && green.x > red.x) ++kept[bucket];
      if (red.Area > 0 && green.Area > 0) {
        separation_error += std::abs((green.x - red.x) - d);
        // Counted apart from the pairs, because a distance exists only where both colours show.
        ++separations;
      }
    }
    // A dense sky: 4000 red/green pairs; how much of the drawn red and green shows in its own
    // colour, pixel for pixel.
    TFrameBuffer sky;
    for (int i = 0; i < 4000; ++i) {
      const int x = static_cast<int>(random() % 640);
      const int y = static_cast<int>(random() % 480);
      const int r = static_cast<int>(random() % 2);
      Disc(sky, x, y, r, Red);
      Disc(sky, x + 2 * r + 1 + static_cast<int>(random() % 8), y, r, Green);
    }
    const TIndexImage screen =
        RenderCells(BlocksCells(sky, layout, glyphs), glyphs, kCellW, kCellH);
    long right = 0;
    long coloured = 0;
    long dark = 0;
    long dark_kept = 0;
    for (int y = 0; y < screen.Height; ++y)
      for (int x = 0; x < screen.Width; ++x) {
        const int fx = static_cast<int>((x + 0.5) * 640.0 / screen.Width);
        const int fy = static_cast<int>((y + 0.5) * 480.0 / screen.Height);
        // The wanted colour is read from the finished sky, so discs drawn over earlier ones need
        // no special care.
        const std::uint8_t want = sky.At(fx, fy);
        if (want == Black) {
          ++dark;
          dark_kept += screen.At(x, y) == Black;
          continue;
        }
        ++coloured;
        right += screen.At(x, y) == want;
      }
    std::printf("| %s | %.1f | %.1f | %.0f%% | %.0f%% | %.0f%% | %.1f | %.0f%% | %.0f%% |\n",
                Name(glyphs), error / discs, area_ratio / discs, 100.0 * kept[0] / pairs[0],
                100.0 * kept[1] / pairs[1], 100.0 * kept[2] / pairs[2],
                separations ? separation_error / separations : 0.0,
                100.0 * static_cast<double>(right) / static_cast<double>(coloured),
                100.0 * static_cast<double>(dark_kept) / static_cast<double>(dark));
  }
  return 0;
}

// The nearest palette colour of a 24-bit one.
std::uint8_t Nearest(int r, int g, int b) {
  int best = 0;
  // -1 marks that no colour has been compared yet. On equal distances the lower colour number
  // stays.
  long best_d = -1;
  for (int c = 0; c < kColorCount; ++c) {
    const TRgb p = kDefaultPalette[static_cast<std::size_t>(c)];
    const long d = (p.R - r) * (p.R - r) + (p.G - g) * (p.G - g) + (p.B - b) * (p.B - b);
    if (best_d < 0 || d < best_d) {
      best = c;
      best_d = d;
    }
  }
  return static_cast<std::uint8_t>(best);
}

// Decodes one UTF-8 character and moves i past it. The lead byte gives the number of further bytes
// and keeps its low bits: E2 96 80 has two, starts as 2, becomes 0x96, then 0x2580. At least one
// byte is consumed per call, so the caller's loop ends, and a sequence cut off by the end of the
// line stops there.
char32_t NextCodePoint(const std::string& s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  char32_t c = b & (0x3F >> extra);
  for (int k = 0; k < extra && i < s.size(); ++k) c = (c << 6) | (s[i++] & 0x3F);
  return c;
}

int Capture(const std::string& glyph_name, const std::string& out_path) {
  const std::optional<TBlockGlyphs> glyphs = ParseBlockGlyphs(glyph_name);
  if (!glyphs) {
    std::cerr << "cell_pictures: unknown glyphs " << glyph_name << "\n";
    return 2;
  }
  std::vector<std::vector<TCell>> rows;
  std::string line;
  // Declared outside the line loop, so colours set on one line stay in force on the next.
  std::uint8_t fg = LightGray;
  std::uint8_t bg = Black;
  std::size_t width = 0;
  while (std::getline(std::cin, line)) {
    std::vector<TCell> row;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        const std::size_t end = line.find('m', i);
        if (end == std::string::npos) break;
        std::vector<int> p;
        for (std::size_t at = i + 2; at < end;) {
          // atoi stops at the ';' or 'm' after the digits, and an empty parameter reads as 0.
          p.push_back(std::atoi(line.c_str() + at));
          const std::size_t semi = line.find(';', at);
          if (semi == std::string::npos || semi > end) break;
          at = semi + 1;
        }
        // An escape without parameters is a reset, the same as parameter 0.
        if (p.empty()) p.push_back(0);
        for (std::size_t k = 0; k < p.size(); ++k) {
          if (p[k] == 0) {
            fg = LightGray;
            bg = Black;
          } else if (p[k] == 39) {
            fg = LightGray;
          } else if (p[k] == 49) {
            bg = Black;
          } else if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
            (p[k] == 38 ? fg : bg) = Nearest(p[k + 2], p[k + 3], p[k + 4]);
            // With the loop's own step this passes all five parameters. In 38;2;255;0;0 the last
            // two zeros would otherwise be taken as resets.
            k += 4;
          }
        }
        i = end + 1;
        continue;
      }
      const char32_t c = NextCodePoint(line, i);
      row.push_back({c, fg, bg});
    }
    width = std::max(width, row.size());
    rows.push_back(row);
  }
  TCellPicture picture{
      {.Left = 0, .Top = 0, .Cols = static_cast<int>(width), .Rows = static_cast<int>(rows.size())},
      {}};
  for (auto& row : rows) {
    // Short lines are filled with black blanks, since TCellPicture::At finds a cell by row * Cols
    // + col and needs rows of equal length.
    row.resize(width);
    picture.Cells.insert(picture.Cells.end(), row.begin(), row.end());
  }
  const TIndexImage image = RenderCells(picture, *glyphs, 8, 16);
  std::string error;
  if (!WritePngFile(image.View(), out_path, error)) {
    std::cerr << "cell_pictures: " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

// Exit status 2 stands for wrong arguments or an unknown glyph name, 1 for a PNG that could not be
// written.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "measure") return MeasureAll();
  if (args.size() == 3 && args[0] == "capture") return Capture(args[1], args[2]);
  std::cerr << "usage: cell_pictures measure | cell_pictures capture GLYPHS OUT.png < CAPTURE\n";
  return 2;
}
