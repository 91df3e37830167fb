// The half-block picture: layout, the reduction that keeps every star, and the frame's bytes
// read back through a small terminal model.
#include "gfx/blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "gfx/raster.h"
#include "gfx/reduce.h"
#include "gfx_test_util.h"

namespace slx {
namespace {

// Just enough of a terminal to read a blocks frame back: cursor positioning, 24-bit SGR colours,
// clearing, and the two characters the frame uses.
class CellScreen {
 public:
  struct Cell {
    std::string Ch = " ";
    TRgb Fg{};
    TRgb Bg{};
    bool Written = false;
  };

  CellScreen(int cols, int rows)
      : cols_(cols), cells_(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows)) {}

  void Feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      if (bytes[i] == '\x1b') {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        std::size_t j = i + 2;
        while (j < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[j]))) ++j;
        ASSERT_LT(j, bytes.size());
        Csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
        i = j + 1;
      } else if (bytes.compare(i, 3, "\u2580") == 0) {
        Put("\u2580");
        i += 3;
      } else {
        ASSERT_EQ(bytes[i], ' ') << "unexpected byte at " << i;
        Put(" ");
        ++i;
      }
    }
  }

  const Cell& At(int col, int row) const {
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
                  static_cast<std::size_t>(col)];
  }
  int Positionings() const { return positionings_; }
  bool Cleared() const { return cleared_; }

 private:
  void Put(const std::string& ch) {
    Cell& cell = cells_.at(static_cast<std::size_t>(row_) * static_cast<std::size_t>(cols_) +
                           static_cast<std::size_t>(col_));
    cell = {ch, fg_, bg_, true};
    ++col_;
  }

  void Csi(const std::string& params, char final_byte) {
    std::vector<int> p;
    std::size_t at = 0;
    while (at <= params.size() && !params.empty() && params[0] != '?') {
      const std::size_t semi = params.find(';', at);
      p.push_back(std::stoi(params.substr(at, semi - at)));
      if (semi == std::string::npos) break;
      at = semi + 1;
    }
    if (final_byte == 'H') {
      row_ = p.size() > 0 ? p[0] - 1 : 0;
      col_ = p.size() > 1 ? p[1] - 1 : 0;
      ++positionings_;
    } else if (final_byte == 'J') {
      cleared_ = true;
    } else if (final_byte == 'm') {
      for (std::size_t k = 0; k < p.size(); ++k) {
        if (p[k] == 0) {
          fg_ = bg_ = {};
        } else if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() + 0 && p[k + 1] == 2) {
          const TRgb rgb{static_cast<std::uint8_t>(p[k + 2]), static_cast<std::uint8_t>(p[k + 3]),
                         static_cast<std::uint8_t>(p[k + 4])};
          (p[k] == 38 ? fg_ : bg_) = rgb;
          k += 4;
        }
      }
    }
    // h/l (synchronized update) change nothing visible.
  }

  int cols_;
  std::vector<Cell> cells_;
  int row_ = 0;
  int col_ = 0;
  TRgb fg_{};
  TRgb bg_{};
  int positionings_ = 0;
  bool cleared_ = false;
};

TEST(BlocksLayout, KeepsTheFourByThreeShapeCentred) {
  struct Case {
    TTermSize Size;
    TBlocksLayout Expected;
  };
  for (const Case& c : {
           Case{{80, 24, 0, 0}, {.Left = 8, .Top = 0, .Cols = 64, .Rows = 24}},
           Case{{80, 25, 0, 0}, {.Left = 6, .Top = 0, .Cols = 67, .Rows = 25}},
           Case{{40, 40, 0, 0}, {.Left = 0, .Top = 12, .Cols = 40, .Rows = 15}},
           Case{{200, 50, 0, 0}, {.Left = 33, .Top = 0, .Cols = 133, .Rows = 50}},
           // Cells of 10x20 pixels: a half cell is square, as assumed without pixel sizes.
           Case{{80, 24, 800, 480}, {.Left = 8, .Top = 0, .Cols = 64, .Rows = 24}},
           // Cells of 8x24: half cells 1.5 times taller than wide, so two columns per half row.
           Case{{150, 20, 1200, 480}, {.Left = 35, .Top = 0, .Cols = 80, .Rows = 20}},
       }) {
    const TBlocksLayout got = BlocksLayout(c.Size);
    EXPECT_EQ(got.Left, c.Expected.Left) << c.Size.Cols << "x" << c.Size.Rows;
    EXPECT_EQ(got.Top, c.Expected.Top) << c.Size.Cols << "x" << c.Size.Rows;
    EXPECT_EQ(got.Cols, c.Expected.Cols) << c.Size.Cols << "x" << c.Size.Rows;
    EXPECT_EQ(got.Rows, c.Expected.Rows) << c.Size.Cols << "x" << c.Size.Rows;
  }
  EXPECT_EQ(BlocksLayout({0, 0, 0, 0}).Cols, 0);
}

struct StarCase {
  int x;
  int y;
  std::uint8_t Color;
};

class OnePixelStar : public ::testing::TestWithParam<StarCase> {};

TEST_P(OnePixelStar, StaysVisibleInItsCell) {
  const StarCase& star = GetParam();
  TFrameBuffer frame;
  frame.Set(star.x, star.y, star.Color);
  const TBlocksLayout layout = BlocksLayout({80, 24, 0, 0});
  const TIndexImage image = BlocksImage(frame, layout);
  ASSERT_EQ(image.Width, 64);
  ASSERT_EQ(image.Height, 48);
  const int cx = star.x * image.Width / TFrameBuffer::kWidth;
  const int cy = star.y * image.Height / TFrameBuffer::kHeight;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x)
      ASSERT_EQ(image.At(x, y), (x == cx && y == cy) ? star.Color : std::uint8_t{Black})
          << x << "," << y;

  // The same star through the bytes of a frame.
  CellScreen screen(80, 24);
  screen.Feed(EncodeBlocks(frame, {80, 24, 0, 0}, true));
  const CellScreen::Cell& cell = screen.At(layout.Left + cx, layout.Top + cy / 2);
  const TRgb rgb = kDefaultPalette[star.Color];
  EXPECT_EQ(cell.Ch, "\u2580");
  EXPECT_EQ(cy % 2 == 0 ? cell.Fg : cell.Bg, rgb);
  EXPECT_EQ(cy % 2 == 0 ? cell.Bg : cell.Fg, (TRgb{0, 0, 0}));

  // Without UTF-8 the cell is a space whose background is the star, and every byte is ASCII.
  const std::string ascii = EncodeBlocks(frame, {80, 24, 0, 0}, true, TBlockGlyphs::Spaces);
  EXPECT_TRUE(std::all_of(ascii.begin(), ascii.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  CellScreen plain(80, 24);
  plain.Feed(ascii);
  const CellScreen::Cell& merged = plain.At(layout.Left + cx, layout.Top + cy / 2);
  EXPECT_EQ(merged.Ch, " ");
  EXPECT_EQ(merged.Bg, rgb);
}

INSTANTIATE_TEST_SUITE_P(Positions, OnePixelStar,
                         ::testing::Values(StarCase{0, 0, White}, StarCase{639, 479, White},
                                           StarCase{333, 217, Red}, StarCase{5, 478, Green},
                                           StarCase{634, 3, Blue}, StarCase{320, 240, DarkGray}));

TEST(Reduce, MostCommonNonBlackColourWinsTiesToTheBrighter) {
  // 4x2 source blocks onto 1x1 targets.
  const std::vector<std::uint8_t> pixels = {
      Red,   Red,   Green, Black,  // block: 2 red, 1 green -> red
      Black, Black, Black, Black,
  };
  const TIndexView view{pixels, 4, 2, kDefaultPalette};
  EXPECT_EQ(ReduceKeepingStars(view, 1, 1).At(0, 0), Red);
  const std::vector<std::uint8_t> tie = {Red, Green, Black, Black};
  EXPECT_EQ(ReduceKeepingStars({tie, 2, 2, kDefaultPalette}, 1, 1).At(0, 0), Green);
  const std::vector<std::uint8_t> dark = {Black, Black, Black, Black};
  EXPECT_EQ(ReduceKeepingStars({dark, 2, 2, kDefaultPalette}, 1, 1).At(0, 0), Black);
}

TEST(Reduce, EnlargingRepeatsPixels) {
  const std::vector<std::uint8_t> pixels = {Red, Green, Blue, White};
  const TIndexImage big = ReduceKeepingStars({pixels, 2, 2, kDefaultPalette}, 4, 4);
  EXPECT_EQ(big.Pixels,
            (std::vector<std::uint8_t>{Red, Red, Green, Green, Red, Red, Green, Green, Blue, Blue,
                                       White, White, Blue, Blue, White, White}));
}

TEST(EncodeBlocks, OneSynchronizedFramePositionedRowByRow) {
  TFrameBuffer frame;
  for (int x = 0; x < TFrameBuffer::kWidth; ++x) frame.Set(x, 0, Yellow);  // top line
  const std::string bytes = EncodeBlocks(frame, {80, 24, 0, 0}, false);
  EXPECT_TRUE(bytes.starts_with("\x1b[?2026h"));
  EXPECT_TRUE(bytes.ends_with("\x1b[0m\x1b[?2026l"));
  CellScreen screen(80, 24);
  screen.Feed(bytes);
  EXPECT_FALSE(screen.Cleared());
  EXPECT_EQ(screen.Positionings(), 24);
  const TBlocksLayout layout = BlocksLayout({80, 24, 0, 0});
  for (int col = 0; col < 80; ++col) {
    const bool inside = col >= layout.Left && col < layout.Left + layout.Cols;
    EXPECT_EQ(screen.At(col, 0).Written, inside) << col;
    if (inside) {
      EXPECT_EQ(screen.At(col, 0).Fg, kDefaultPalette[Yellow]) << col;
      EXPECT_EQ(screen.At(col, 1).Ch, " ") << col;
    }
  }
  EXPECT_TRUE(EncodeBlocks(frame, {80, 24, 0, 0}, true).find("\x1b[2J") != std::string::npos);
}

// A layout of 64 x 20 cells puts every cell on 10 x 24 frame pixels: a sextant is 5 x 8 pixels,
// a quadrant 5 x 12, a braille dot 5 x 6, a half block 10 x 12.
constexpr TBlocksLayout kPatchLayout{.Left = 0, .Top = 0, .Cols = 64, .Rows = 20};

struct Drawn {
  int x;
  int y;
  int R;  // -1: the text below instead of a disc
  std::uint8_t Color;
  const char* Text = "";
};

struct ExpectedCell {
  int Col;
  int Row;
  char32_t Glyph;
  std::uint8_t Fg;
  std::uint8_t Bg;
};

struct PatchCase {
  const char* Name;
  TBlockGlyphs Glyphs;
  std::vector<Drawn> Draws;
  std::vector<ExpectedCell> Cells;  // every other cell is a black blank
};

TFrameBuffer Patch(const std::vector<Drawn>& drawn) {
  TFrameBuffer frame;
  for (const Drawn& d : drawn) {
    if (d.R >= 0) {
      FillDisc(frame, d.x, d.y, d.R, {.Pattern = kSolidPattern, .Color = d.Color}, d.Color);
    } else {
      DrawText(frame, d.x, d.y, d.Text, d.Color);
      frame.AddText(d.x, d.y, d.Text, d.Color);
    }
  }
  return frame;
}

class FramePatch : public ::testing::TestWithParam<PatchCase> {};

TEST_P(FramePatch, GivesTheExpectedCells) {
  const PatchCase& c = GetParam();
  const TCellPicture picture = BlocksCells(Patch(c.Draws), kPatchLayout, c.Glyphs);
  ASSERT_EQ(picture.Cells.size(), 64u * 20u);
  for (int row = 0; row < kPatchLayout.Rows; ++row) {
    for (int col = 0; col < kPatchLayout.Cols; ++col) {
      TCell want{};
      for (const ExpectedCell& e : c.Cells)
        if (e.Col == col && e.Row == row) want = {e.Glyph, e.Fg, e.Bg};
      const TCell& got = picture.At(col, row);
      EXPECT_EQ(static_cast<std::uint32_t>(got.Glyph), static_cast<std::uint32_t>(want.Glyph))
          << "cell " << col << "," << row;
      EXPECT_EQ(int{got.Fg}, int{want.Fg}) << "fg of cell " << col << "," << row;
      EXPECT_EQ(int{got.Bg}, int{want.Bg}) << "bg of cell " << col << "," << row;
    }
  }
}

constexpr auto kSextants = TBlockGlyphs::Sextants;

INSTANTIATE_TEST_SUITE_P(
    Table, FramePatch,
    ::testing::Values(
        // One pixel lights the sextant it falls in: x 12 is the left column of cell 1, y 9 the
        // middle row (sextant 3).
        PatchCase{
            "isolated_star", kSextants, {{12, 9, 0, Red}}, {{1, 0, U'\U0001FB03', Red, Black}}},
        // A disc 5 pixels across over the middle row of cell 2, both columns (sextants 3 and 4).
        PatchCase{"disc", kSextants, {{25, 12, 2, White}}, {{2, 0, U'\U0001FB0B', White, Black}}},
        // A disc across a cell border lights a sextant on each side.
        PatchCase{"disc_across_cells",
                  kSextants,
                  {{30, 12, 1, White}},
                  {{2, 0, U'\U0001FB07', White, Black}, {3, 0, U'\U0001FB03', White, Black}}},
        // Two touching discs of different colours in one cell: each keeps its side, the blank
        // sextants going to the nearer colour; green is the brighter ground.
        PatchCase{"touching_red_green",
                  kSextants,
                  {{23, 12, 1, Red}, {26, 12, 1, Green}},
                  {{2, 0, U'\u258C', Red, Green}}},
        // A red and a green pixel one pixel apart in different sextants.
        PatchCase{"pair_one_apart",
                  kSextants,
                  {{24, 12, 0, Red}, {26, 12, 0, Green}},
                  {{2, 0, U'\u258C', Red, Green}}},
        // ... and inside one sextant: the pair is split over its row, in its order.
        PatchCase{"pair_one_apart_in_one_sextant",
                  kSextants,
                  {{20, 12, 0, Red}, {22, 12, 0, Green}},
                  {{2, 0, U'\u258C', Red, Green}}},
        PatchCase{"pair_one_apart_in_one_sextant_green_left",
                  kSextants,
                  {{26, 12, 0, Green}, {28, 12, 0, Red}},
                  {{2, 0, U'\u2590', Red, Green}}},
        // Three colours in one cell: the two strongest kept, the third shown in the nearer of
        // them rather than lost to black.
        PatchCase{"three_colours",
                  kSextants,
                  {{11, 1, 0, Red}, {18, 1, 0, Green}, {11, 20, 1, White}, {12, 21, 0, White}},
                  {{1, 0, U'\U0001FB0A', Green, White}}},
        // Text goes over the stars from the cell of its first pixel, blanks included, on black.
        PatchCase{"text_over_stars",
                  kSextants,
                  {{15, 10, 3, White}, {45, 10, 3, Green}, {1, 1, -1, Red, "A  B"}},
                  {{0, 0, U'A', Red, Black},
                   {1, 0, U' ', Red, Black},
                   {2, 0, U' ', Red, Black},
                   {3, 0, U'B', Red, Black},
                   {4, 0, U'\U0001FB0E', Green, Black}}},
        // Characters beginning left of the frame are dropped; bytes without a glyph show '?'.
        PatchCase{"text_clipped_and_unprintable",
                  kSextants,
                  {{-8, 30, -1, White, "ab\x01"}, {600, 470, -1, Yellow, "xyz"}},
                  {{0, 1, U'b', White, Black},
                   {1, 1, U'?', White, Black},
                   {60, 19, U'x', Yellow, Black},
                   {61, 19, U'y', Yellow, Black},
                   {62, 19, U'z', Yellow, Black}}},
        PatchCase{"quadrant_star",
                  TBlockGlyphs::Quadrants,
                  {{12, 5, 0, Red}, {38, 20, 0, Green}},
                  {{1, 0, U'\u2598', Red, Black}, {3, 0, U'\u2597', Green, Black}}},
        PatchCase{"quadrant_pair",
                  TBlockGlyphs::Quadrants,
                  {{24, 12, 0, Red}, {26, 12, 0, Green}},
                  {{2, 0, U'\u258C', Red, Green}}},
        // Braille: dot 2 is the left column's second row; a pair gets its dots on a ground.
        PatchCase{"braille_star",
                  TBlockGlyphs::Braille,
                  {{12, 9, 0, Red}},
                  {{1, 0, U'\u2802', Red, Black}}},
        PatchCase{"braille_pair",
                  TBlockGlyphs::Braille,
                  {{24, 12, 0, Red}, {26, 12, 0, Green}},
                  {{2, 0, U'\u2847', Red, Green}}},
        PatchCase{"half_blocks",
                  TBlockGlyphs::HalfBlocks,
                  {{12, 5, 0, Red}, {22, 15, 0, Green}, {32, 5, 0, Red}, {32, 15, 0, White}},
                  {{1, 0, U'\u2580', Red, Black},
                   {2, 0, U'\u2580', Black, Green},
                   {3, 0, U'\u2580', Red, White}}},
        PatchCase{
            "spaces",
            TBlockGlyphs::Spaces,
            {{12, 5, 0, Red}, {22, 15, 0, Green}, {32, 5, 0, Red}, {32, 15, 0, White}},
            {{1, 0, U' ', Red, Red}, {2, 0, U' ', Green, Green}, {3, 0, U' ', White, White}}}),
    [](const auto& p) { return std::string(p.param.Name); });

// Glyph and sub-pixel mask agree both ways for every mask of every set.
TEST(GlyphSubPixels, InvertsTheGlyphOfEveryMask) {
  for (const TBlockGlyphs glyphs :
       {TBlockGlyphs::Sextants, TBlockGlyphs::Quadrants, TBlockGlyphs::Braille}) {
    const TGlyphGrid grid = GlyphGrid(glyphs);
    const int n = grid.Cols * grid.Rows;
    std::vector<char32_t> seen;
    for (unsigned mask = 1; mask + 1 < (1U << n); ++mask) {
      // One lit sub-pixel per set bit, the first row of sub-pixels' pixels only.
      TFrameBuffer frame;
      const int sub_w = 10 / grid.Cols;
      const int sub_h = 24 / grid.Rows;
      for (int i = 0; i < n; ++i)
        if (mask & (1U << i)) frame.Set((i % grid.Cols) * sub_w, (i / grid.Cols) * sub_h, White);
      const TCell cell = BlocksCells(frame, kPatchLayout, glyphs).At(0, 0);
      EXPECT_EQ(GlyphSubPixels(glyphs, cell.Glyph), mask) << int(glyphs) << " mask " << mask;
      seen.push_back(cell.Glyph);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "one glyph per mask";
  }
}

// Random skies of red and green discs, as the anaglyph draws them: no lit pixel of the frame is
// shown black, and a sub-pixel holding only one of its cell's two colours shows that colour.
TEST(CellPicture, KeepsEveryStarLitAndTheTwoImagesApart) {
  std::mt19937 random(12);
  for (const TBlockGlyphs glyphs : {TBlockGlyphs::Sextants, TBlockGlyphs::Quadrants,
                                    TBlockGlyphs::Braille, TBlockGlyphs::HalfBlocks}) {
    const TGlyphGrid grid = GlyphGrid(glyphs);
    for (int round = 0; round < 20; ++round) {
      TFrameBuffer frame;
      for (int i = 0; i < 150; ++i) {
        const int x = static_cast<int>(random() % 640);
        const int y = static_cast<int>(random() % 480);
        const int r = static_cast<int>(random() % 3);
        const int shift = static_cast<int>(random() % 12) + 2 * r + 1;  // no overlap
        FillDisc(frame, x, y, r, {.Pattern = kSolidPattern, .Color = Red}, Red);
        FillDisc(frame, x + shift, y, r, {.Pattern = kSolidPattern, .Color = Green}, Green);
      }
      const TCellPicture picture = BlocksCells(frame, kPatchLayout, glyphs);
      const int sub_w = 10 / grid.Cols;
      const int sub_h = 24 / grid.Rows;
      for (int row = 0; row < kPatchLayout.Rows; ++row) {
        for (int col = 0; col < kPatchLayout.Cols; ++col) {
          const TCell& cell = picture.At(col, row);
          const unsigned mask = GlyphSubPixels(glyphs, cell.Glyph);
          std::array<int, kColorCount> in_cell{};
          for (int y = row * 24; y < row * 24 + 24; ++y)
            for (int x = col * 10; x < col * 10 + 10; ++x) ++in_cell[frame.At(x, y)];
          const int colours = (in_cell[Red] > 0) + (in_cell[Green] > 0);
          for (int i = 0; i < grid.Cols * grid.Rows; ++i) {
            const std::uint8_t shown = (mask & (1U << i)) ? cell.Fg : cell.Bg;
            bool red = false;
            bool green = false;
            for (int y = 0; y < sub_h; ++y)
              for (int x = 0; x < sub_w; ++x) {
                const std::uint8_t p = frame.At(col * 10 + (i % grid.Cols) * sub_w + x,
                                                row * 24 + (i / grid.Cols) * sub_h + y);
                red = red || p == Red;
                green = green || p == Green;
              }
            if (red || green) {
              ASSERT_NE(shown, Black) << "star gone in cell " << col << "," << row << " sub " << i;
            }
            if (colours == 2 && red != green) {
              ASSERT_EQ(shown, red ? Red : Green)
                  << "cell " << col << "," << row << " sub " << i << " glyphs " << int(glyphs);
            }
          }
        }
      }
    }
  }
}

// The picture as a terminal shows it: the sextant's part in its colour, text in the font.
TEST(RenderCells, DrawsGlyphPartsAndText) {
  TCellPicture picture{{.Left = 0, .Top = 0, .Cols = 2, .Rows = 1},
                       {{U'\U0001FB03', Red, Black}, {U'E', White, Blue}}};
  const TIndexImage image = RenderCells(picture, TBlockGlyphs::Sextants, 8, 24);
  ASSERT_EQ(image.Width, 16);
  ASSERT_EQ(image.Height, 24);
  EXPECT_EQ(image.At(0, 8), Red);  // sextant 3: left half, middle third
  EXPECT_EQ(image.At(3, 15), Red);
  EXPECT_EQ(image.At(4, 8), Black);
  EXPECT_EQ(image.At(0, 7), Black);
  EXPECT_EQ(image.At(0, 16), Black);
  int white = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 8; x < 16; ++x) white += image.At(x, y) == White;
  EXPECT_GT(white, 8) << "the letter is drawn";
  EXPECT_EQ(image.At(8, 0), Blue) << "on its background";
}

// Any terminal size: the picture fits, fills the width or the height, keeps every star, and its
// text is cut at the picture's edge.
TEST(CellPicture, AnySizeFillsTheTerminalAsFarAsTheShapeAllows) {
  TFrameBuffer frame;
  frame.Set(639, 479, White);
  frame.AddText(1, 1, "Esc = konec", White);
  for (const TTermSize size :
       {TTermSize{1, 1, 0, 0}, TTermSize{3, 1, 0, 0}, TTermSize{80, 25, 0, 0},
        TTermSize{20, 60, 0, 0}, TTermSize{1000, 300, 0, 0}}) {
    const TBlocksLayout layout = BlocksLayout(size);
    ASSERT_GE(layout.Cols, 1);
    ASSERT_GE(layout.Rows, 1);
    EXPECT_LE(layout.Left + layout.Cols, size.Cols);
    EXPECT_LE(layout.Top + layout.Rows, size.Rows);
    EXPECT_TRUE(layout.Cols == size.Cols || layout.Rows == size.Rows)
        << size.Cols << "x" << size.Rows;
    for (const TBlockGlyphs glyphs :
         {TBlockGlyphs::Sextants, TBlockGlyphs::Braille, TBlockGlyphs::HalfBlocks}) {
      const TCellPicture picture = BlocksCells(frame, layout, glyphs);
      const TCell& corner = picture.At(layout.Cols - 1, layout.Rows - 1);
      EXPECT_TRUE(corner.Fg == White || corner.Bg == White) << size.Cols << "x" << size.Rows;
      // The text from the cell that holds its first pixel, (1, 1).
      EXPECT_EQ(picture.At(layout.Cols / 640, layout.Rows / 480).Glyph, U'E');
      EXPECT_FALSE(EncodeBlocks(frame, size, true, glyphs).empty());
    }
  }
}

// Wherever a cell is narrower or lower than a character, the caption's own 8x8 pixels run on
// past its characters: those cells show no part of it, only what lies under and beside it.
TEST(CellPicture, TheCaptionShowsAsItsCharactersAloneAtEverySize) {
  const std::string caption = "Stisknete libovolnou klavesu ...";
  for (const int y : {1, 5, 230}) {
    TFrameBuffer frame;
    DrawText(frame, 1, y, caption, White);
    frame.AddText(1, y, caption, White);
    // A star beside the caption's end, on its rows: it stays.
    FillDisc(frame, 400, y + 4, 2, {.Pattern = kSolidPattern, .Color = Red}, Red);
    for (const TTermSize size :
         {TTermSize{80, 25, 0, 0}, TTermSize{100, 30, 0, 0}, TTermSize{132, 43, 0, 0},
          TTermSize{160, 50, 0, 0}, TTermSize{240, 67, 0, 0}, TTermSize{160, 50, 1280, 1000}}) {
      const TBlocksLayout layout = BlocksLayout(size);
      for (const TBlockGlyphs glyphs :
           {TBlockGlyphs::Sextants, TBlockGlyphs::Quadrants, TBlockGlyphs::Braille,
            TBlockGlyphs::HalfBlocks, TBlockGlyphs::Spaces}) {
        SCOPED_TRACE(::testing::Message() << size.Cols << "x" << size.Rows << " y " << y << " "
                                          << static_cast<int>(glyphs));
        const TCellPicture picture = BlocksCells(frame, layout, glyphs);
        std::string text;
        int red_cells = 0;
        for (int row = 0; row < layout.Rows; ++row) {
          for (int col = 0; col < layout.Cols; ++col) {
            const TCell& cell = picture.At(col, row);
            if (cell.Fg == Red || cell.Bg == Red) {
              ++red_cells;
              continue;
            }
            if (cell.Glyph > U' ' && cell.Glyph < 0x7F) {  // a character of the text
              text += static_cast<char>(cell.Glyph);
              continue;
            }
            const bool dark = cell.Fg == Black || GlyphSubPixels(glyphs, cell.Glyph) == 0;
            EXPECT_TRUE(dark && cell.Bg == Black)
                << "the caption as blocks in cell " << col << ", " << row;
          }
        }
        std::string shown = caption.substr(0, static_cast<std::size_t>(layout.Cols));
        std::erase(shown, ' ');
        EXPECT_EQ(text, shown);
        EXPECT_GT(red_cells, 0);
      }
    }
  }
}

// The bytes of a frame with text: the characters at their cell in their colour.
TEST(EncodeBlocks, TextRunsAreWrittenAsCharacters) {
  TFrameBuffer frame;
  FillDisc(frame, 20, 4, 3, {.Pattern = kSolidPattern, .Color = Green}, Green);
  const std::string caption = "Esc = konec        +,- = upravit prostorovy vjem";
  DrawText(frame, 1, 1, caption, White);
  frame.AddText(1, 1, caption, White);
  const std::string bytes = EncodeBlocks(frame, {80, 25, 0, 0}, true, TBlockGlyphs::Sextants);
  const TBlocksLayout layout = BlocksLayout({80, 25, 0, 0});
  EXPECT_EQ(layout.Left, 6);
  EXPECT_NE(bytes.find("\x1b[1;7H\x1b[38;2;255;255;255;48;2;0;0;0m" + caption), std::string::npos)
      << "the caption from the picture's first cell on, white on black";
  frame.Fill(Black);
  EXPECT_TRUE(frame.Texts().empty()) << "cleared with the picture";
}

}  // namespace
}  // namespace slx
