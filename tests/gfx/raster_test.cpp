// Discs, pie slices, text and clipping, drawn through TGraph as the views draw them.
#include "gfx/raster.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "gfx/font.h"
#include "gfx_test_util.h"

namespace slx {
namespace {

using test::CountNonBlack;
using test::GraphSession;
using test::Rows;

// A row of the expected-picture table. A pixel belongs to a disc of radius R when dx*dx + dy*dy <=
// R*R + R, measured from the centre. The pictures below are that rule drawn out, W for a white
// pixel and a dot for a black one.
struct DiscCase {
  int R;
  std::vector<std::string> Rows;  // the disc's box plus one pixel around it
};

class DiscPixels : public ::testing::TestWithParam<DiscCase> {};

// Draws the disc with the session's initial colours and compares a window cut from the frame
// buffer, text row by text row. The centre (20, 20) keeps that window on the screen: for R = 4 it
// spans 15 to 25 both ways.
TEST_P(DiscPixels, SolidDiscCoversTheDocumentedPixels) {
  const DiscCase& c = GetParam();
  GraphSession s;
  s.graph.PieSlice(20, 20, 0, 360, c.R);
  // The disc is 2R + 1 pixels across, and one more on either side makes 2R + 3. R = 4 gives 11,
  // the size of its picture below. The black margin is what catches a disc painted one pixel too
  // wide.
  const int side = 2 * c.R + 3;
  EXPECT_EQ(Rows(s.graph.FrameBuffer(), 20 - c.R - 1, 20 - c.R - 1, side, side), c.Rows);
  EXPECT_EQ(s.graph.GraphResult(), grOk);
}

// The rows follow from the limit R*R + R. For R = 4 it is 20: the top row has dy = -4, leaving 4
// for dx*dx, so dx runs from -2 to 2 and five pixels are set; the next row leaves 11, so dx
// reaches 3 and seven are set. For R = 1 the limit 2 still admits the corners, which makes a 3x3
// square.
INSTANTIATE_TEST_SUITE_P(SmallRadii, DiscPixels,
                         ::testing::Values(DiscCase{0,
                                                    {
                                                        "...",
                                                        ".W.",
                                                        "...",
                                                    }},
                                           DiscCase{1,
                                                    {
                                                        ".....",
                                                        ".WWW.",
                                                        ".WWW.",
                                                        ".WWW.",
                                                        ".....",
                                                    }},
                                           DiscCase{2,
                                                    {
                                                        ".......",
                                                        "..WWW..",
                                                        ".WWWWW.",
                                                        ".WWWWW.",
                                                        ".WWWWW.",
                                                        "..WWW..",
                                                        ".......",
                                                    }},
                                           DiscCase{4,
                                                    {
                                                        "...........",
                                                        "...WWWWW...",
                                                        "..WWWWWWW..",
                                                        ".WWWWWWWWW.",
                                                        ".WWWWWWWWW.",
                                                        ".WWWWWWWWW.",
                                                        ".WWWWWWWWW.",
                                                        ".WWWWWWWWW.",
                                                        "..WWWWWWW..",
                                                        "...WWWWW...",
                                                        "...........",
                                                    }}));

// The slice's edge takes the colour of SetColor and its inside that of SetFillPattern. The
// coloured shape together covers the same pixels as the one-colour disc of that radius, so the
// outline lies within the disc and does not widen it.
TEST(Disc, OutlineInDrawingColourInsideInFillColour) {
  GraphSession s;
  std::array<std::uint8_t, 8> pattern{};
  // SetFillPattern takes the pattern and the colour together, so the current pattern is read first
  // and handed back unchanged, leaving the colour as the only difference.
  s.graph.GetFillPattern(pattern);
  s.graph.SetColor(Red);
  s.graph.SetFillPattern(pattern, Green);
  s.graph.PieSlice(10, 10, 0, 360, 2);
  s.graph.PieSlice(30, 10, 0, 360, 4);
  EXPECT_EQ(Rows(s.graph.FrameBuffer(), 8, 8, 5, 5), (std::vector<std::string>{
                                                         ".RRR.",
                                                         "RGGGR",
                                                         "RGGGR",
                                                         "RGGGR",
                                                         ".RRR.",
                                                     }));
  EXPECT_EQ(Rows(s.graph.FrameBuffer(), 26, 6, 9, 9), (std::vector<std::string>{
                                                          "..RRRRR..",
                                                          ".RGGGGGR.",
                                                          "RGGGGGGGR",
                                                          "RGGGGGGGR",
                                                          "RGGGGGGGR",
                                                          "RGGGGGGGR",
                                                          "RGGGGGGGR",
                                                          ".RGGGGGR.",
                                                          "..RRRRR..",
                                                      }));
}

// The pattern is anchored to the screen and not to the disc: row y % 8 selects the byte and x % 8
// the bit, with the highest bit leftmost. The centre (101, 203) is no multiple of 8 in either
// direction, so a pattern counted from the centre would come out shifted and fail.
TEST(Disc, UserPatternPaintsFillColourOnSetBitsAndBackgroundOnClearBits) {
  GraphSession s;
  const std::array<std::uint8_t, 8> pattern = {0x80, 0x01, 0xF0, 0x0F, 0xAA, 0x55, 0x00, 0xFF};
  s.graph.ClearDevice();
  // A white disc first, so that a clear bit visibly paints black over it.
  s.graph.PieSlice(101, 203, 0, 360, 30);
  s.graph.SetColor(Red);
  s.graph.SetFillPattern(pattern, Yellow);
  s.graph.PieSlice(101, 203, 0, 360, 30);
  const TFrameBuffer& f = s.graph.FrameBuffer();
  int checked = 0;
  // The corners of this 41x41 square are at 20*20 + 20*20 = 800 from the centre, below the disc's
  // limit of 30*30 + 30 = 930, so no outline pixel falls in the loop and the fill alone is
  // compared.
  for (int y = 203 - 20; y <= 203 + 20; ++y)
    for (int x = 101 - 20; x <= 101 + 20; ++x) {  // well inside the outline
      // At x = 81, y = 183 the byte is pattern[7], as 183 % 8 = 7, and the shift is 7 - 1 = 6, as
      // 81 % 8 = 1.
      const bool bit = (pattern[static_cast<std::size_t>(y % 8)] >> (7 - x % 8)) & 1;
      ASSERT_EQ(f.At(x, y), bit ? Yellow : Black) << "x=" << x << " y=" << y;
      ++checked;
    }
  EXPECT_EQ(checked, 41 * 41);
  EXPECT_EQ(f.At(101, 203 - 30), Red);  // the outline keeps the drawing colour
}

// Small discs, table discs and large discs are drawn by different code; all must cover the same
// pixels, in one colour or with a separate outline.
TEST(Disc, EveryRadiusCoversTheDefinedPixelsInOneOrTwoColours) {
  // Each radius gets two new sessions, so nothing drawn for a smaller disc can hide a pixel
  // missing from a larger one. With the centre at (320, 240) even radius 80 and its margin stay
  // clear of the screen's edges, which keeps clipping out of this test.
  for (int r = 0; r <= 80; ++r) {
    GraphSession one;
    one.graph.PieSlice(320, 240, 0, 360, r);
    GraphSession two;
    // A drawing colour that differs from the fill makes the edge visible apart from the inside,
    // while the covered pixels must remain those of the white disc.
    two.graph.SetColor(Red);  // outline red, fill still solid white
    two.graph.PieSlice(320, 240, 0, 360, r);
    const long long limit = 1LL * r * r + r;
    int outline = 0;
    for (int y = 240 - r - 1; y <= 240 + r + 1; ++y)
      for (int x = 320 - r - 1; x <= 320 + r + 1; ++x) {
        const long long dx = x - 320;
        const long long dy = y - 240;
        const bool inside = dx * dx + dy * dy <= limit;
        ASSERT_EQ(one.graph.FrameBuffer().At(x, y), inside ? White : Black)
            << r << " " << x << "," << y;
        ASSERT_EQ(two.graph.FrameBuffer().At(x, y) != Black, inside) << r << " " << x << "," << y;
        outline += two.graph.FrameBuffer().At(x, y) == Red;
      }
    // The loop above looks only at the disc's box and one pixel around it. Equal counts over the
    // whole frame also reveal a stray pixel that one of the two drawings left farther away.
    EXPECT_EQ(CountNonBlack(one.graph.FrameBuffer()), CountNonBlack(two.graph.FrameBuffer()));
    // Radius 0 is a single pixel and all of it is outline. From radius 1 on, the red pixels must
    // number at least 4r, for example 320 at radius 80, so an outline with large gaps fails.
    EXPECT_GE(outline, r == 0 ? 1 : 4 * r) << r;  // a closed ring at least
  }
}

TEST(Disc, NegativeRadiusDrawsNothing) {
  GraphSession s;
  s.graph.PieSlice(100, 100, 0, 360, -1);
  // INT_MIN has no positive counterpart in an int, so a drawing routine that negated or squared
  // the radius before testing its sign would overflow here.
  s.graph.PieSlice(100, 100, 0, 360, INT_MIN);
  EXPECT_EQ(CountNonBlack(s.graph.FrameBuffer()), 0);
}

// DiscHalfWidth gives how far row dy of the disc reaches from its centre column. The two
// inequalities pin the result from both sides: w still fits within the limit and w + 1 no longer
// does. For r = 5, dy = 5 the limit is 30, so w = 2, since 4 + 25 = 29 fits and 9 + 25 = 34 does
// not.
TEST(Disc, HalfWidthIsTheLargestDxInside) {
  for (int r : {0, 1, 2, 5, 63, 64, 65, 200, 32767}) {
    for (int dy : {-r - 1, -r, -r / 2, 0, r / 3, r, r + 1}) {
      const int w = DiscHalfWidth(r, dy);
      const long long limit = 1LL * r * r + r;
      // Rows above or below the disc give -1, which cannot be mistaken for 0, the half width of a
      // row one pixel wide. The inequalities do not hold for -1, so these rows leave the loop
      // here.
      if (dy < -r || dy > r) {
        EXPECT_EQ(w, -1) << r << " " << dy;
        continue;
      }
      EXPECT_LE(1LL * w * w + 1LL * dy * dy, limit) << r << " " << dy;
      EXPECT_GT(1LL * (w + 1) * (w + 1) + 1LL * dy * dy, limit) << r << " " << dy;
    }
  }
}

// A disc placed against or beyond the screen. Name becomes part of the test's name, so it has to
// be unique in the list and made of letters, digits and underscores.
struct ClipCase {
  const char* Name;
  int x;
  int y;
  int R;
};

class DiscClipping : public ::testing::TestWithParam<ClipCase> {};

// Every pixel of the screen compared with the disc's definition, worked out pixel by pixel.
TEST_P(DiscClipping, PaintsExactlyTheDiscPixelsOnScreen) {
  const ClipCase& c = GetParam();
  GraphSession s;
  s.graph.PieSlice(c.x, c.y, 0, 360, c.R);
  const TFrameBuffer& f = s.graph.FrameBuffer();
  // Widening to 64 bits before multiplying matters for the huge_radius case, where R*R + R is
  // close to 2^62. That still fits, and so does the sum of two squares no larger than R*R.
  const long long limit = 1LL * c.R * c.R + c.R;
  long long expected_count = 0;
  for (int y = 0; y < TFrameBuffer::kHeight; ++y)
    for (int x = 0; x < TFrameBuffer::kWidth; ++x) {
      // The centre is widened before the subtraction because x - INT_MIN does not fit in an int.
      const long long dx = x - static_cast<long long>(c.x);
      const long long dy = y - static_cast<long long>(c.y);
      // Far pixels first: their squares could overflow even 64 bits.
      const bool near = c.R >= 0 && dx >= -c.R && dx <= c.R && dy >= -c.R && dy <= c.R;
      const bool inside = near && dx * dx + dy * dy <= limit;
      expected_count += inside;
      ASSERT_EQ(f.At(x, y), inside ? White : Black) << c.Name << " x=" << x << " y=" << y;
    }
  EXPECT_EQ(CountNonBlack(f), expected_count);
}

// Some cases must paint nothing: left_just_outside reaches only x = -3 + 2 = -1, and huge_radius
// ends at INT_MIN + INT_MAX = -1. Others barely touch the screen: int16_far_right reaches column
// 32767 - 32767 = 0, and above_top_edge shows rows 0 to 2. At the other extreme,
// bigger_than_screen covers everything, as a corner's 320*320 + 240*240 = 160000 is far below its
// limit of 1001000.
INSTANTIATE_TEST_SUITE_P(
    Edges, DiscClipping,
    ::testing::Values(ClipCase{"left", 0, 240, 5}, ClipCase{"right", 639, 240, 5},
                      ClipCase{"top", 320, 0, 5}, ClipCase{"bottom", 320, 479, 5},
                      ClipCase{"top_left", 0, 0, 7}, ClipCase{"bottom_right", 639, 479, 7},
                      ClipCase{"beyond_right_edge", 640, 300, 7},  // RA near RAMin
                      ClipCase{"above_top_edge", 300, -1, 3},      // Dec near DecMax
                      ClipCase{"left_just_outside", -3, 100, 2},
                      ClipCase{"right_just_outside", 643, 100, 2},
                      ClipCase{"bigger_than_screen", 320, 240, 1000},
                      ClipCase{"int16_far_left", -32768, 240, 32767},
                      ClipCase{"int16_far_right", 32767, 240, 32767},
                      ClipCase{"int16_far_below", 320, 32767, 32767},
                      ClipCase{"int16_far_above", 320, -32768, 32767},
                      ClipCase{"int16_corner", -32768, -32768, 32767},
                      ClipCase{"far_away_small", 20000, -20000, 8},
                      ClipCase{"int_limits", INT_MAX, INT_MIN, 8},
                      ClipCase{"huge_radius", INT_MIN, 240, INT_MAX}),
    [](const auto& p) { return std::string(p.param.Name); });

// Angles run counter-clockwise from the +x axis, while screen y grows downwards, so the slice from
// 0 to 90 has x >= 100 and y <= 100. Pixels on the two straight edges belong to it, which is why
// the bounds include the centre's column and row.
TEST(PieSlice, QuarterCoversOnlyItsQuadrant) {
  GraphSession s;
  s.graph.PieSlice(100, 100, 0, 90, 10);  // towards +x and up the screen
  const TFrameBuffer& f = s.graph.FrameBuffer();
  int painted = 0;
  for (int y = 85; y <= 115; ++y)
    for (int x = 85; x <= 115; ++x) {
      if (f.At(x, y) == Black) continue;
      ++painted;
      EXPECT_GE(x, 100) << x << "," << y;
      EXPECT_LE(y, 100) << x << "," << y;
    }
  EXPECT_GT(painted, 60);  // about a quarter of the 11x11 disc's 350 pixels
  // The point (106, 94) lies in the middle of the slice, at 36 + 36 = 72 against a limit of 110.
  // The next two are the far ends of its straight edges, a full radius from the centre.
  EXPECT_EQ(f.At(106, 94), White);
  EXPECT_EQ(f.At(110, 100), White);
  EXPECT_EQ(f.At(100, 90), White);
}

// Only the sweep decides whether a slice is a full disc: 90 to 450 is 360 degrees like 0 to 360.
// The whole frames are compared, so a leftover radius line at the starting angle would show up as
// a difference.
TEST(PieSlice, FullTurnInOtherWordsIsTheDisc) {
  GraphSession a;
  GraphSession b;
  a.graph.PieSlice(50, 60, 0, 360, 9);
  b.graph.PieSlice(50, 60, 90, 450, 9);
  EXPECT_EQ(a.graph.FrameBuffer(), b.graph.FrameBuffer());
}

// Pixels set by OutTextXY must lie in the text's 8x8 cells and match the glyphs bit for bit.
TEST(Text, GlyphsDrawnInTheirCellsInTheDrawingColour) {
  GraphSession s;
  const std::string text = "Pro pokracovani stiskni libovolnou klavesu...";
  s.graph.SetColor(Red);
  s.graph.OutTextXY(1, 1, text);
  const TFrameBuffer& f = s.graph.FrameBuffer();
  for (int y = 0; y < TFrameBuffer::kHeight; ++y)
    for (int x = 0; x < TFrameBuffer::kWidth; ++x) {
      // Cells are counted from the text's left edge at x = 1. For x = 0 the division (0 - 1) / 8
      // rounds towards zero and also gives cell 0, so the separate test x >= 1 is needed to keep
      // that column out of the text.
      const int cell = (x - 1) / 8;
      const bool in_text = x >= 1 && y >= 1 && y < 9 && cell < static_cast<int>(text.size());
      bool expected = false;
      if (in_text) {
        const TGlyph* glyph =
            FontGlyph(static_cast<unsigned char>(text[static_cast<std::size_t>(cell)]));
        ASSERT_NE(glyph, nullptr);
        // Glyph rows run from the top and the highest bit is the leftmost pixel. With the text at
        // (1, 1), pixel (1, 1) reads row 0 with a shift of 7, and pixel (8, 1) reads the same row
        // with a shift of 0.
        expected = ((*glyph)[static_cast<std::size_t>(y - 1)] >> (7 - (x - 1) % 8)) & 1;
      }
      ASSERT_EQ(f.At(x, y), expected ? Red : Black) << "x=" << x << " y=" << y;
    }
  // Every character but the blank leaves a mark in its own cell.
  for (std::size_t i = 0; i < text.size(); ++i) {
    int set = 0;
    for (int y = 1; y < 9; ++y)
      for (int x = 1 + 8 * static_cast<int>(i); x < 9 + 8 * static_cast<int>(i); ++x)
        set += f.At(x, y) == Red;
    EXPECT_EQ(set > 0, text[i] != ' ') << "character " << i << " '" << text[i] << "'";
  }
}

// The three 8x8 cells cover all the pixels counted below. If the text painted its background as
// well, each of them would be green or black, so a single white one shows that clear bits leave
// the disc alone.
TEST(Text, ClearGlyphBitsLeaveThePictureUnderneath) {
  GraphSession s;
  s.graph.PieSlice(12, 4, 0, 360, 10);  // white under the text
  s.graph.SetColor(Green);
  s.graph.OutTextXY(1, 1, "Esc");
  const TFrameBuffer& f = s.graph.FrameBuffer();
  int white = 0;
  int green = 0;
  for (int y = 1; y < 9; ++y)
    for (int x = 1; x < 25; ++x) {
      white += f.At(x, y) == White;
      green += f.At(x, y) == Green;
    }
  EXPECT_GT(white, 0);
  EXPECT_GT(green, 0);
}

// Four characters take 32x8 pixels from (x, y), and any pixel painted outside that box is an
// error. At INT_MAX - 3 the second character's position, 8 further on, no longer fits in an int,
// so clipping has to cope with positions beyond the type's range.
TEST(Text, ClippedAtEveryEdgeWithoutTouchingOtherPixels) {
  struct Case {
    int x;
    int y;
  };
  for (const Case c : {Case{-5, -3}, Case{634, 100}, Case{300, 475}, Case{-20000, 5},
                       Case{INT_MAX - 3, 0}, Case{INT_MIN, INT_MIN}, Case{0, INT_MAX}}) {
    GraphSession s;
    s.graph.OutTextXY(c.x, c.y, "WWWW");
    const TFrameBuffer& f = s.graph.FrameBuffer();
    for (int y = 0; y < TFrameBuffer::kHeight; ++y)
      for (int x = 0; x < TFrameBuffer::kWidth; ++x) {
        if (f.At(x, y) == Black) continue;
        const long long dx = x - static_cast<long long>(c.x);
        const long long dy = y - static_cast<long long>(c.y);
        ASSERT_TRUE(dx >= 0 && dx < 32 && dy >= 0 && dy < 8) << c.x << "," << c.y;
      }
  }
  // The loop above also accepts an empty screen, so this part requires that something is drawn. At
  // x = 634 six of the glyph's eight columns, 634 to 639, are on the screen.
  GraphSession s;
  s.graph.OutTextXY(634, 100, "W");  // the glyph's left columns show
  EXPECT_GT(CountNonBlack(s.graph.FrameBuffer()), 0);
}

// A byte without a glyph draws nothing but still moves the text on by one cell, exactly like a
// space. The string is split because a hex escape takes in all the hex digits after it: the A and
// the B would otherwise become part of the codes before them.
TEST(Text, CharactersWithoutGlyphKeepTheirCell) {
  GraphSession a;
  GraphSession b;
  a.graph.OutTextXY(0, 0,
                    "\x01"
                    "A\xE9"
                    "B");
  b.graph.OutTextXY(0, 0, " A B");
  EXPECT_EQ(a.graph.FrameBuffer(), b.graph.FrameBuffer());
}

TEST(Font, EveryPrintableCharacterHasItsOwnVisibleGlyph) {
  std::set<TGlyph> seen;
  for (int c = 32; c <= 126; ++c) {
    const TGlyph* glyph = FontGlyph(static_cast<unsigned char>(c));
    ASSERT_NE(glyph, nullptr) << c;
    int bits = 0;
    for (const std::uint8_t row : *glyph) {
      bits += __builtin_popcount(row);
      // The mask 0x81 picks the leftmost and rightmost columns. With both clear in each glyph, two
      // letters side by side are at least two blank columns apart.
      EXPECT_EQ(row & 0x81, 0) << "glyph " << static_cast<char>(c) << " touches its neighbours";
    }
    EXPECT_EQ(bits > 0, c != ' ') << static_cast<char>(c);
    // The set refuses a glyph equal to one already in it, so second is false as soon as two
    // characters share a shape.
    EXPECT_TRUE(seen.insert(*glyph).second)
        << "glyph of '" << static_cast<char>(c) << "' repeats another";
  }
  // The codes just outside 32 to 126 and one from the upper half have no glyph, and the null
  // pointer is how a caller learns that.
  EXPECT_EQ(FontGlyph(31), nullptr);
  EXPECT_EQ(FontGlyph(127), nullptr);
  EXPECT_EQ(FontGlyph(0xF0), nullptr);
}

TEST(ClearDevice, PaintsTheWholeScreenBlack) {
  GraphSession s;
  s.graph.PieSlice(320, 240, 0, 360, 400);
  s.graph.OutTextXY(1, 1, "x");
  // Something has to be on the screen first, or the check after ClearDevice would prove nothing.
  // Radius 400 paints it all, since the farthest corner is at 160000 and the limit is 160400.
  ASSERT_GT(CountNonBlack(s.graph.FrameBuffer()), 0);
  s.graph.ClearDevice();
  EXPECT_EQ(CountNonBlack(s.graph.FrameBuffer()), 0);
  EXPECT_EQ(s.graph.GraphResult(), grOk);
}

}  // namespace
}  // namespace slx
