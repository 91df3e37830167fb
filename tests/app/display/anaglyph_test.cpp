// The anaglyph: both images of each star, the green offset through "+" and "-", the keys, and
// the caption.
#include "sky/anaglyph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/display/view_harness.h"

namespace slx::testing {
namespace {

// Row 319 from x 300 to 360 as a red disc of radius 4 at 320 with the green one at xg over it
// should show it.
std::string ExpectedImages(int xg) {
  std::string out;
  for (int x = 300; x <= 360; ++x)
    out += std::abs(x - xg) <= 4 ? 'G' : std::abs(x - 320) <= 4 ? 'R' : '.';
  return out;
}

struct OffsetCase {
  const char* Name;
  double Parallax;
  const char* Keys;    // typed before the Esc that ends the view (an empty device gives Esc)
  std::size_t Frames;  // pictures presented, one per key waited for
  int GreenX;          // the green image's centre in the last picture
};

class AnaglyphOffsets : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(AnaglyphOffsets, GreenImageIsShiftedByDepthTimesParallax) {
  const OffsetCase& c = GetParam();
  ViewHarness v;
  // x 320, y 319, r 4 (the worked example's star).
  v.Load(kExampleField, {TStar(20, 0, c.Parallax, 3.5)});
  ASSERT_TRUE(v.device.Type(c.Keys));
  v.RunViews({Show3D});
  ASSERT_EQ(v.device.Frames.size(), c.Frames);
  const TFrameBuffer& f = v.device.Frames.back();
  EXPECT_EQ(RowSpan(f, 319, 300, 360), ExpectedImages(c.GreenX));
  // The same y and radius as the red image: nine pixels tall.
  std::string column;
  for (int y = 314; y <= 324; ++y) column += RowSpan(f, y, c.GreenX, c.GreenX);
  EXPECT_EQ(column, ".GGGGGGGGG.");
}

INSTANTIATE_TEST_SUITE_P(
    Examples, AnaglyphOffsets,
    ::testing::Values(
        OffsetCase{"EscFirst", 12.6, "", 1, 333},
        // "+" clears: nothing of the picture at 333 is left.
        OffsetCase{"Plus", 12.6, "+", 2, 339}, OffsetCase{"PlusPlus", 12.6, "++", 3, 348},
        OffsetCase{"Minus", 12.6, "-", 2, 328}, OffsetCase{"PlusMinus", 12.6, "+-", 3, 333},
        // Three pixels to the left: Round(-2.5) goes away from zero.
        OffsetCase{"NegativeParallax", -2.5, "", 1, 317},
        // Offsets that round to 0: the green disc covers the red one, the star shows green.
        OffsetCase{"ZeroParallax", 0, "", 1, 320}, OffsetCase{"JustBelowHalf", 0.49, "", 1, 320},
        OffsetCase{"JustAboveMinusHalf", -0.49, "", 1, 320},
        OffsetCase{"HalfRoundsAway", 0.5, "", 1, 321},
        // 0.7 gives 1 at depth 1.0, but only 0.47 after "-": green over red again.
        OffsetCase{"SmallParallaxAfterMinus", 0.7, "-", 2, 320},
        // A character the view does not know: drawn again over the same picture.
        OffsetCase{"OtherCharacter", 12.6, "x", 2, 333},
        // Alt+X comes as 0 (a redraw) and then its scan code 45, which is "-"; the scan code is
        // taken without waiting, so only two pictures are presented.
        OffsetCase{"AltXRedrawsThenActsAsMinus", 12.6, "<AltX>", 2, 328},
        // Left is 0 and then 75 ("K"): two redraws.
        OffsetCase{"ArrowKeyRedrawsTwice", 12.6, "<Left>", 2, 333}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(Anaglyph, PlusThenMinusGivesTheStartingPicture) {
  ViewHarness v;
  v.Load(kExampleField,
         {TStar(20, 0, 12.6, 3.5), TStar(25, 2, -7.3, 1.2), TStar(12, -4, 3.3, 5.0)});
  v.device.Type("+-");
  v.RunViews({Show3D});
  ASSERT_EQ(v.device.Frames.size(), 3u);
  EXPECT_FALSE(v.Frame(1) == v.Frame(0));
  EXPECT_TRUE(v.Frame(2) == v.Frame(0));
}

TEST(Anaglyph, RedrawWithoutClearingChangesNothing) {
  ViewHarness v;
  v.Load(kExampleField, {TStar(20, 0, 12.6, 3.5), TStar(20.1, 0.1, -3, 4)});
  v.device.Type("x<F1>");
  v.RunViews({Show3D});
  // x, then F1 as 0 and its scan code 59 (";"): every picture the same.
  ASSERT_EQ(v.device.Frames.size(), 3u);
  EXPECT_TRUE(v.Frame(1) == v.Frame(0));
  EXPECT_TRUE(v.Frame(2) == v.Frame(0));
}

struct OrderCase {
  const char* Name;
  std::vector<TStar> Stars;
  char Centre;  // what (320, 319) shows
};

class AnaglyphOrder : public ::testing::TestWithParam<OrderCase> {};

// Each star's green image covers its red one; the next star covers both.
TEST_P(AnaglyphOrder, LaterStarsCoverEarlierOnes) {
  ViewHarness v;
  v.Load(kExampleField, GetParam().Stars);
  v.RunViews({Show3D});
  EXPECT_EQ(RowSpan(v.Frame(0), 319, 320, 320), std::string(1, GetParam().Centre));
}

INSTANTIATE_TEST_SUITE_P(
    Stars, AnaglyphOrder,
    ::testing::Values(
        OrderCase{"ShiftedStarLast", {TStar(20, 0, 0, 3.5), TStar(20, 0, 20, 3.5)}, 'R'},
        OrderCase{"UnshiftedStarLast", {TStar(20, 0, 20, 3.5), TStar(20, 0, 0, 3.5)}, 'G'}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(Anaglyph, EmptyListShowsOnlyTheWhiteCaptionWhateverTheKeys) {
  ViewHarness v;
  v.Load(kExampleField, {});
  v.device.Type("+-x");
  v.RunViews({Show3D});
  ASSERT_EQ(v.device.Frames.size(), 4u);
  const TFrameBuffer caption = TextOnly(kAnaglyphCaption, White);
  EXPECT_GT(CountColor(caption, White), 0);
  for (const TFrameBuffer& f : v.device.Frames) EXPECT_TRUE(f == caption);
}

TEST(Anaglyph, CaptionIsDrawnOverTheStars) {
  ViewHarness v;
  // RA 0..10, Dec 0..20 projects at 24 per degree: this star is a disc of radius 6 at (5, 4),
  // its green image right over the red one.
  v.Load({.RAMin = 0, .RAMax = 10, .DecMin = 0, .DecMax = 20, .LimitMag = 6},
         {TStar(10 - 5.0 / 24, 475.0 / 24, 0, 1)});
  v.RunViews({Show3D});
  const TFrameBuffer& f = v.Frame(0);
  const TFrameBuffer caption = TextOnly(kAnaglyphCaption, White);
  int glyph = 0;
  for (int y = 0; y <= 10; ++y)
    for (int x = 0; x <= 11; ++x) {
      if (caption.At(x, y) == White) {
        EXPECT_EQ(f.At(x, y), White) << x << "," << y;
        ++glyph;
      } else if (std::abs(x - 5) <= 1 && std::abs(y - 4) <= 1) {
        EXPECT_EQ(f.At(x, y), Green) << x << "," << y;
      }
    }
  EXPECT_GT(glyph, 0);
}

TEST(Anaglyph, CaptionReadsBackInWhiteInEveryPicture) {
  ViewHarness v;
  // Stars under the caption's first letters and elsewhere.
  v.Load({.RAMin = 0, .RAMax = 10, .DecMin = 0, .DecMax = 20, .LimitMag = 6},
         {TStar(10 - 5.0 / 24, 475.0 / 24, 3, 1), TStar(5, 10, -4, 3.5)});
  v.device.Type("+-x");
  v.RunViews({Show3D});
  ASSERT_EQ(v.device.Frames.size(), 4u);
  const std::string caption = "Esc = konec        +,- = upravit prostorovy vjem";
  for (const TFrameBuffer& f : v.device.Frames) {
    EXPECT_EQ(ReadText(f, 1, 1, static_cast<int>(caption.size()), White), caption);
    EXPECT_EQ(CountColor(f, White), CountColor(TextOnly(caption, White), White));
  }
}

TEST(Anaglyph, CaptionHasEightBlanksBetweenItsTwoParts) {
  EXPECT_EQ(kAnaglyphCaption,
            "Esc = konec" + std::string(8, ' ') + "+,- = upravit prostorovy vjem");
}

TEST(Anaglyph, ScanCodeLeftByTheMapIsTheFirstKey) {
  ViewHarness v;
  v.Load(kExampleField, {TStar(20, 0, 12.6, 3.5)});
  // Alt+X leaves the map with 0; its 45 then reaches the anaglyph at once and acts as "-".
  v.device.Type("<AltX>");
  v.RunViews({Show2D, Show3D});
  // The map, the anaglyph as it opened (shown before the pending key acts), and after "-".
  ASSERT_EQ(v.device.Frames.size(), 3u);
  EXPECT_EQ(RowSpan(v.Frame(1), 319, 300, 360), ExpectedImages(333));
  EXPECT_EQ(RowSpan(v.Frame(2), 319, 300, 360), ExpectedImages(328));
  EXPECT_EQ(v.device.KeysRead, 2);
  EXPECT_FALSE(v.h.Context().Graphics.Keyboard.KeyPending());
}

TEST(Anaglyph, DepthStartsAgainAtOneEachTime) {
  ViewHarness v;
  v.Load(kExampleField, {TStar(20, 0, 12.6, 3.5)});
  v.device.Type("++<Esc>");
  v.RunViews({Show3D, Show3D});
  ASSERT_EQ(v.device.Frames.size(), 4u);
  EXPECT_EQ(RowSpan(v.Frame(2), 319, 300, 360), ExpectedImages(348));
  EXPECT_EQ(RowSpan(v.Frame(3), 319, 300, 360), ExpectedImages(333));
}

}  // namespace
}  // namespace slx::testing
