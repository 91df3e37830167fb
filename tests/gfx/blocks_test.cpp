// The half-block picture: layout, the reduction that keeps every star, and the frame's bytes
// read back through a small terminal model.
#include "gfx/blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "gfx/reduce.h"
#include "gfx_test_util.h"

namespace slx {
namespace {

// Just enough of a terminal to read a blocks frame back: cursor positioning, 24-bit SGR colours,
// clearing, and the two characters the frame uses.
class CellScreen {
 public:
  struct Cell {
    std::string ch = " ";
    TRgb fg{};
    TRgb bg{};
    bool written = false;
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
    TTermSize size;
    TBlocksLayout expected;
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
    const TBlocksLayout got = BlocksLayout(c.size);
    EXPECT_EQ(got.Left, c.expected.Left) << c.size.Cols << "x" << c.size.Rows;
    EXPECT_EQ(got.Top, c.expected.Top) << c.size.Cols << "x" << c.size.Rows;
    EXPECT_EQ(got.Cols, c.expected.Cols) << c.size.Cols << "x" << c.size.Rows;
    EXPECT_EQ(got.Rows, c.expected.Rows) << c.size.Cols << "x" << c.size.Rows;
  }
  EXPECT_EQ(BlocksLayout({0, 0, 0, 0}).Cols, 0);
}

struct StarCase {
  int x;
  int y;
  std::uint8_t color;
};

class OnePixelStar : public ::testing::TestWithParam<StarCase> {};

TEST_P(OnePixelStar, StaysVisibleInItsCell) {
  const StarCase& star = GetParam();
  TFrameBuffer frame;
  frame.Set(star.x, star.y, star.color);
  const TBlocksLayout layout = BlocksLayout({80, 24, 0, 0});
  const TIndexImage image = BlocksImage(frame, layout);
  ASSERT_EQ(image.Width, 64);
  ASSERT_EQ(image.Height, 48);
  const int cx = star.x * image.Width / TFrameBuffer::kWidth;
  const int cy = star.y * image.Height / TFrameBuffer::kHeight;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x)
      ASSERT_EQ(image.At(x, y), (x == cx && y == cy) ? star.color : std::uint8_t{Black})
          << x << "," << y;

  // The same star through the bytes of a frame.
  CellScreen screen(80, 24);
  screen.Feed(EncodeBlocks(frame, {80, 24, 0, 0}, true));
  const CellScreen::Cell& cell = screen.At(layout.Left + cx, layout.Top + cy / 2);
  const TRgb rgb = kDefaultPalette[star.color];
  EXPECT_EQ(cell.ch, "\u2580");
  EXPECT_EQ(cy % 2 == 0 ? cell.fg : cell.bg, rgb);
  EXPECT_EQ(cy % 2 == 0 ? cell.bg : cell.fg, (TRgb{0, 0, 0}));

  // Without UTF-8 the cell is a space whose background is the star, and every byte is ASCII.
  const std::string ascii = EncodeBlocks(frame, {80, 24, 0, 0}, true, TBlockGlyphs::Spaces);
  EXPECT_TRUE(std::all_of(ascii.begin(), ascii.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  CellScreen plain(80, 24);
  plain.Feed(ascii);
  const CellScreen::Cell& merged = plain.At(layout.Left + cx, layout.Top + cy / 2);
  EXPECT_EQ(merged.ch, " ");
  EXPECT_EQ(merged.bg, rgb);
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
    EXPECT_EQ(screen.At(col, 0).written, inside) << col;
    if (inside) {
      EXPECT_EQ(screen.At(col, 0).fg, kDefaultPalette[Yellow]) << col;
      EXPECT_EQ(screen.At(col, 1).ch, " ") << col;
    }
  }
  EXPECT_TRUE(EncodeBlocks(frame, {80, 24, 0, 0}, true).find("\x1b[2J") != std::string::npos);
}

}  // namespace
}  // namespace slx
