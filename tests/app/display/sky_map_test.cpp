// The flat sky map: where each star lands and how large, the empty band, the prompt, the key that
// ends it and the scan code it may leave behind.
#include "sky/sky_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/display/view_harness.h"

namespace slx::testing {
namespace {

// RA 0..10, Dec 0..20: the declination range sets the scale (24 pixels per degree).
constexpr FieldOfView kTallField{.RAMin = 0, .RAMax = 10, .DecMin = 0, .DecMax = 20, .LimitMag = 6};

struct PlaceCase {
  const char* Name;
  FieldOfView Field;
  TStar Star;
  int x, y, R;  // the disc expected
};

// Pixels centre-r-1 .. centre+r+1 of a line through a disc (clipped to lo..hi): white within
// `half` of the centre, black beyond.
std::string ExpectedLine(int centre, int half, int r, int lo, int hi) {
  std::string out;
  for (int p = centre - r - 1; p <= centre + r + 1; ++p)
    if (p >= lo && p <= hi) out += std::abs(p - centre) <= half ? 'W' : '.';
  return out;
}

std::string ActualRow(const TFrameBuffer& f, int y, int x0, int x1) {
  return RowSpan(f, y, std::max(x0, 0), std::min(x1, 639));
}

std::string ActualColumn(const TFrameBuffer& f, int x, int y0, int y1) {
  std::string out;
  for (int y = std::max(y0, 0); y <= std::min(y1, 479); ++y) out += RowSpan(f, y, x, x);
  return out;
}

class SkyMapPlaces : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(SkyMapPlaces, StarIsAWhiteDiscAtItsProjectedPlace) {
  const PlaceCase& c = GetParam();
  ViewHarness v;
  v.Load(c.Field, {c.Star});
  v.RunViews({Show2D});
  ASSERT_EQ(v.device.Frames.size(), 1u);
  const TFrameBuffer& f = v.Frame(0);
  // The row and the column nearest the centre that are on the screen.
  const int row = std::clamp(c.y, 0, 479);
  const int col = std::clamp(c.x, 0, 639);
  EXPECT_EQ(ActualRow(f, row, c.x - c.R - 1, c.x + c.R + 1),
            ExpectedLine(c.x, DiscHalfWidth(c.R, row - c.y), c.R, 0, 639))
      << "row " << row;
  EXPECT_EQ(ActualColumn(f, col, c.y - c.R - 1, c.y + c.R + 1),
            ExpectedLine(c.y, DiscHalfWidth(c.R, col - c.x), c.R, 0, 479))
      << "column " << col;
  // Nothing else is white.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (f.At(x, y) == White) {
        ASSERT_LE(std::abs(x - c.x), c.R) << x << "," << y;
        ASSERT_LE(std::abs(y - c.y), c.R) << x << "," << y;
      }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SkyMapPlaces,
    ::testing::Values(
        PlaceCase{"Centre", kExampleField, TStar(20, 0, 0, 3.5), 320, 319, 4},
        PlaceCase{"NearRAMaxAndDecMax", kExampleField, TStar(29.99, 4.9, 0, 5.9), 0, 162, 1},
        // One column beyond the right edge: only the left half shows.
        PlaceCase{"OneColumnBeyondTheEdge", kExampleField, TStar(10.01, -4.99, 0, 0.5), 640, 479,
                  7},
        PlaceCase{"MarginOfHalfAMagnitude", kExampleField, TStar(20, 0, 0, 5.5), 320, 319, 2},
        PlaceCase{"TallFieldRAMin", kTallField, TStar(0, 10, 0, 5), 240, 239, 2},
        // DecMax on the scale-setting axis comes to row -1: drawn, clipped, not skipped.
        PlaceCase{"TallFieldDecMaxAboveTheTop", kTallField, TStar(5, 20, 0, 3), 120, -1, 4}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(SkyMap, DeclinationSetsTheScaleAndTheTopBandStaysEmpty) {
  ViewHarness v;
  // The top of the field (DecMax) lands on row 159; a star there with radius 0 is one pixel.
  v.Load(kExampleField, {TStar(20, 5, 0, 6.6), TStar(20, 0, 0, 3.5), TStar(29.99, 4.9, 0, 5.9)});
  v.RunViews({Show2D});
  const TFrameBuffer& f = v.Frame(0);
  EXPECT_EQ(f.At(320, 159), White);
  EXPECT_EQ(RowSpan(f, 159, 318, 322), "..W..");
  // Rows 9..158 (below the prompt's eight rows) hold nothing.
  int lit = 0;
  for (int y = 9; y <= 158; ++y)
    for (int x = 0; x < 640; ++x) lit += f.At(x, y) != Black;
  EXPECT_EQ(lit, 0);
}

TEST(SkyMap, RightAscensionSetsTheScaleAndTheRightBandStaysEmpty) {
  ViewHarness v;
  v.Load(kTallField, {TStar(0, 10, 0, 6.6), TStar(10, 0, 0, 6.6), TStar(0, 20, 0, 6.6)});
  v.RunViews({Show2D});
  const TFrameBuffer& f = v.Frame(0);
  EXPECT_EQ(f.At(240, 239), White);  // RAMin on column 240
  EXPECT_EQ(f.At(0, 479), White);    // RAMax, DecMin in the bottom left corner
  int lit = 0;
  for (int y = 9; y < 480; ++y)
    for (int x = 241; x < 640; ++x) lit += f.At(x, y) != Black;
  EXPECT_EQ(lit, 0);
}

TEST(SkyMap, EmptyListShowsOnlyTheRedPrompt) {
  ViewHarness v;
  v.Load(kExampleField, {});
  v.RunViews({Show2D});
  ASSERT_EQ(v.device.Frames.size(), 1u);
  EXPECT_EQ(v.device.KeysRead, 1);
  EXPECT_TRUE(v.Frame(0) == TextOnly(kSkyMapPrompt, Red));
  EXPECT_GT(CountColor(v.Frame(0), Red), 0);
}

TEST(SkyMap, PromptIsDrawnOverTheStars) {
  ViewHarness v;
  // A disc of radius 6 at (5, 4), under the first letters of the prompt.
  v.Load(kTallField, {TStar(10 - 5.0 / 24, 475.0 / 24, 0, 1)});
  v.RunViews({Show2D});
  const TFrameBuffer& f = v.Frame(0);
  const TFrameBuffer prompt = TextOnly(kSkyMapPrompt, Red);
  int glyph = 0;
  int disc = 0;
  for (int y = 0; y <= 10; ++y)
    for (int x = 0; x <= 11; ++x) {
      if (prompt.At(x, y) == Red) {
        EXPECT_EQ(f.At(x, y), Red) << x << "," << y;
        ++glyph;
      } else if (std::abs(x - 5) <= 1 && std::abs(y - 4) <= 1) {
        EXPECT_EQ(f.At(x, y), White) << x << "," << y;
        ++disc;
      }
    }
  EXPECT_GT(glyph, 0);
  EXPECT_GT(disc, 0);
}

TEST(SkyMap, PromptReadsBackInRedFromTheTopLeftCorner) {
  ViewHarness v;
  // A bright star under the first letters (at (5, 4), radius 6) and the worked examples.
  v.Load(kTallField, {TStar(10 - 5.0 / 24, 475.0 / 24, 0, 1), TStar(5, 10, 0, 3.5)});
  v.RunViews({Show2D});
  const TFrameBuffer& f = v.Frame(0);
  const std::string prompt = "Pro pokracovani stiskni libovolnou klavesu...";
  EXPECT_EQ(ReadText(f, 1, 1, static_cast<int>(prompt.size()), Red), prompt);
  // Nothing else is red: only the prompt's pixels.
  EXPECT_EQ(CountColor(f, Red), CountColor(TextOnly(prompt, Red), Red));
}

TEST(SkyMap, OneKeyEndsTheView) {
  ViewHarness v;
  v.Load(kExampleField, {TStar(20, 0, 0, 3.5)});
  v.device.Type("+x");
  v.RunViews({Show2D});
  EXPECT_EQ(v.device.KeysRead, 1);
  EXPECT_EQ(v.device.Keys.size(), 1u);  // "x" is still unread
  EXPECT_EQ(v.device.Opens, 1);
  EXPECT_EQ(v.device.Closes, 1);
  EXPECT_FALSE(v.device.IsOpen);
}

TEST(SkyMap, AKeyWithoutCharacterLeavesItsScanCodeForTheNextMap) {
  ViewHarness v;
  v.Load(kExampleField, {TStar(20, 0, 0, 3.5)});
  v.device.Type("<Left>a");
  TKeyboard& keyboard = v.h.Context().Graphics.Keyboard;
  v.h.Invoke([](AppContext& c) { Show2D(c); })
      .Check([&] {
        EXPECT_EQ(keyboard.PendingScan(), std::optional<std::uint8_t>(scan::Left));
        EXPECT_EQ(v.device.Frames.size(), 1u);
      })
      // The second map takes the pending code as its key and closes once its picture has been
      // shown.
      .Invoke([](AppContext& c) { Show2D(c); })
      .Check([&] {
        EXPECT_FALSE(keyboard.KeyPending());
        EXPECT_EQ(v.device.KeysRead, 1);
        EXPECT_EQ(v.device.Opens, 2);
        EXPECT_EQ(v.device.Closes, 2);
        ASSERT_EQ(v.device.Frames.size(), 2u);
        EXPECT_EQ(RowSpan(v.Frame(1), 319, 315, 325), RowSpan(v.Frame(0), 319, 315, 325));
        EXPECT_EQ(ReadText(v.Frame(1), 1, 1, 5, Red), ReadText(v.Frame(0), 1, 1, 5, Red));
      })
      .Invoke([](AppContext& c) { Show2D(c); })  // waits again: reads "a"
      .Key(kbAltX);
  v.h.Run();
  EXPECT_EQ(v.device.KeysRead, 2);
  EXPECT_EQ(v.device.Frames.size(), 3u);
  EXPECT_TRUE(v.device.Keys.empty());
}

TEST(SkyMap, DrawsWithTheFillOfAFreshGraphicsModeAfterTheAnaglyph) {
  ViewHarness v;
  v.Load(kExampleField, {TStar(20, 0, 12.6, 3.5)});
  v.RunViews({Show3D, Show2D});
  ASSERT_EQ(v.device.Frames.size(), 2u);
  const TFrameBuffer& map = v.Frame(1);
  EXPECT_EQ(RowSpan(map, 319, 315, 325), ".WWWWWWWWW.");
  EXPECT_EQ(CountColor(map, Green), 0);
  EXPECT_EQ(v.device.Starts, 2);  // each view detects its own device
}

}  // namespace
}  // namespace slx::testing
