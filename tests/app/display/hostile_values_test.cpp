// Values a loaded file may hold: the views draw what can be drawn and never crash on the rest.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/display/view_harness.h"
#include "sky/anaglyph.h"
#include "sky/sky_map.h"

namespace slx::testing {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Stars that would be drawn in a sound field, so a field that draws nothing shows it.
const std::vector<TStar> kOrdinaryStars = {TStar(20, 0, 12.6, 3.5), TStar(12, -4, -3, 2),
                                           TStar(29, 4, 0, 5)};

struct FieldCase {
  const char* Name;
  FieldOfView Field;
};

class UnprojectableField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(UnprojectableField, AnaglyphDrawsNoStarsButTheCaptionAndKeysWork) {
  ViewHarness v;
  v.Load(GetParam().Field, kOrdinaryStars);
  v.device.Type("+-x");
  v.RunViews({Show3D});
  ASSERT_EQ(v.device.Frames.size(), 4u);
  const TFrameBuffer caption = TextOnly(kAnaglyphCaption, White);
  for (const TFrameBuffer& f : v.device.Frames) EXPECT_TRUE(f == caption);
  EXPECT_TRUE(v.h.State().DataLoaded);
  EXPECT_EQ(v.h.State().StarList.Size(), kOrdinaryStars.size());
}

TEST_P(UnprojectableField, MapDrawsNoStarsButThePrompt) {
  ViewHarness v;
  v.Load(GetParam().Field, kOrdinaryStars);
  v.RunViews({Show2D});
  ASSERT_EQ(v.device.Frames.size(), 1u);
  EXPECT_TRUE(v.Frame(0) == TextOnly(kSkyMapPrompt, Red));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, UnprojectableField,
    ::testing::Values(
        FieldCase{"ReversedRA",
                  {.RAMin = 30, .RAMax = 10, .DecMin = -5, .DecMax = 5, .LimitMag = 6}},
        FieldCase{"ReversedDec",
                  {.RAMin = 10, .RAMax = 30, .DecMin = 5, .DecMax = -5, .LimitMag = 6}},
        FieldCase{"BothReversed",
                  {.RAMin = 30, .RAMax = 10, .DecMin = 5, .DecMax = -5, .LimitMag = 6}},
        FieldCase{"EmptyRA", {.RAMin = 20, .RAMax = 20, .DecMin = -5, .DecMax = 5, .LimitMag = 6}},
        FieldCase{"EmptyDec", {.RAMin = 10, .RAMax = 30, .DecMin = 0, .DecMax = 0, .LimitMag = 6}},
        FieldCase{"AllZero", {}},
        FieldCase{"NaNBound",
                  {.RAMin = kNaN, .RAMax = 30, .DecMin = -5, .DecMax = 5, .LimitMag = 6}},
        FieldCase{"InfiniteBounds",
                  {.RAMin = -kInf, .RAMax = kInf, .DecMin = -kInf, .DecMax = kInf, .LimitMag = 6}},
        // Ranges too wide for a real: the difference overflows and the scale becomes 0.
        FieldCase{
            "RangesOverflow",
            {.RAMin = -1e308, .RAMax = 1e308, .DecMin = -1e308, .DecMax = 1e308, .LimitMag = 6}},
        // Ranges so narrow that the scale is infinite.
        FieldCase{"ScaleInfinite",
                  {.RAMin = 0, .RAMax = 5e-324, .DecMin = 0, .DecMax = 5e-324, .LimitMag = 6}}),
    [](const auto& p) { return std::string(p.param.Name); });

// Stars whose place or radius cannot be a screen coordinate: neither image is drawn.
const std::vector<TStar> kUndrawableStars = {
    TStar(1e300, 0, 1, 3), TStar(-kInf, 0, 1, 3), TStar(kNaN, 0, 1, 3), TStar(20, 1e300, 1, 3),
    TStar(20, -1e300, 1, 3), TStar(20, kNaN, 1, 3), TStar(20, 0, 1, -1e300), TStar(20, 0, 1, kNaN),
    TStar(20, 0, 1, 1e6),
    // A radius of 40000 pixels does not fit 16 bits; a negative one has no disc.
    TStar(20, 0, 1, -39993), TStar(20, 0, 1, 8), TStar(20, 1200, 0, 3)};

TEST(HostileStars, AddNothingToEitherView) {
  ViewHarness hostile;
  ViewHarness plain;
  std::vector<TStar> mixed = kOrdinaryStars;
  mixed.insert(mixed.begin() + 1, kUndrawableStars.begin(), kUndrawableStars.end());
  hostile.Load(kExampleField, mixed);
  plain.Load(kExampleField, kOrdinaryStars);
  for (ViewHarness* v : {&hostile, &plain}) {
    v->device.Type("x+<Esc>");  // the map ends on "x"; the anaglyph at 1.0, then 1.5
    v->RunViews({Show2D, Show3D});
  }
  ASSERT_EQ(hostile.device.Frames.size(), 3u);
  ASSERT_EQ(plain.device.Frames.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(hostile.Frame(i) == plain.Frame(i)) << "picture " << i;
  EXPECT_GT(CountColor(plain.Frame(0), White), CountColor(TextOnly(kSkyMapPrompt, Red), White));
}

TEST(HostileStars, EachImageIsDrawnWhenItFitsOnItsOwn) {
  ViewHarness v;
  v.Load(kExampleField,
         {// An offset beyond any screen: only the red image, at 320.
          TStar(20, 0, 1e300, 3.5), TStar(20, 0, kNaN, 3.5),
          // The red image's x is 40000, off the 16-bit range, but the green one lands at 200.
          TStar(-1220, 0, -39800, 3.5)});
  v.RunViews({Show3D});
  const TFrameBuffer& f = v.Frame(0);
  EXPECT_EQ(RowSpan(f, 319, 315, 325), ".RRRRRRRRR.");
  EXPECT_EQ(RowSpan(f, 319, 195, 205), ".GGGGGGGGG.");
  EXPECT_EQ(CountColor(f, Green), 69);  // that one disc of radius 4
}

// Keeps only the latest frame: thousands of key presses would otherwise keep thousands.
struct LatestFrameDevice {
  std::deque<TKeyEvent> Keys;
  TFrameBuffer Latest;
  int Frames = 0;
};

class LatestFramePresenter final : public TPresenter {
 public:
  explicit LatestFramePresenter(LatestFrameDevice& device) : device_(device) {}
  std::string_view Name() const override { return "latest"; }
  bool Open(std::string&) override { return true; }
  bool Present(const TFrameBuffer& frame, std::string&) override {
    device_.Latest = frame;
    ++device_.Frames;
    return true;
  }
  TKeyEvent WaitKey() override {
    if (device_.Keys.empty()) return kEscKey;
    const TKeyEvent key = device_.Keys.front();
    device_.Keys.pop_front();
    return key;
  }
  void Close() override {}

 private:
  LatestFrameDevice& device_;
};

struct DepthCase {
  const char* Name;
  int Pluses;
  int Minuses;
  bool MinusesFirst = false;
};

class UnboundedDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(UnboundedDepth, OffsetsBeyondTheScreenAreNotDrawn) {
  ViewHarness v;
  LatestFrameDevice device;
  v.h.Context().Graphics.Presenters = [&device] {
    return TPresenterStart{std::make_unique<LatestFramePresenter>(device), ""};
  };
  // A star without parallax keeps its green image on the red one; one with parallax 12.6 (at
  // x 160, y 383) has its green image pushed ever further right, beyond 16 bits, beyond 32 bits,
  // and past the largest real.
  v.Load(kExampleField, {TStar(20, 0, 0, 3.5), TStar(25, -2, 12.6, 3.5)});
  const auto press = [&device](char key, int times) {
    for (int i = 0; i < times; ++i) device.Keys.push_back(CharKey(static_cast<std::uint8_t>(key)));
  };
  if (GetParam().MinusesFirst) press('-', GetParam().Minuses);
  press('+', GetParam().Pluses);
  if (!GetParam().MinusesFirst) press('-', GetParam().Minuses);
  v.RunViews({Show3D});
  EXPECT_EQ(device.Frames, GetParam().Pluses + GetParam().Minuses + 1);
  const TFrameBuffer& f = device.Latest;
  EXPECT_EQ(RowSpan(f, 319, 315, 325), ".GGGGGGGGG.");
  EXPECT_EQ(RowSpan(f, 383, 155, 165), ".RRRRRRRRR.");
  EXPECT_EQ(CountColor(f, Green), 69);  // the unshifted star's disc alone
}

INSTANTIATE_TEST_SUITE_P(Presses, UnboundedDepth,
                         ::testing::Values(DepthCase{"BeyondSixteenBits", 25, 0},
                                           DepthCase{"BeyondThirtyTwoBits", 60, 0},
                                           DepthCase{"BeyondTheLargestReal", 2000, 0},
                                           // "-" still works after that many: 1.5^1970 is huge.
                                           DepthCase{"BackFromTheLargestReal", 2000, 30},
                                           // And "+" after so many "-" that the factor is the
                                           // smallest real: 2000 of them lift it to about 2^96.
                                           DepthCase{"BackFromTheSmallestReal", 2000, 3000, true}),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(UnboundedDepth, MinusManyTimesMergesTheImages) {
  ViewHarness v;
  LatestFrameDevice device;
  v.h.Context().Graphics.Presenters = [&device] {
    return TPresenterStart{std::make_unique<LatestFramePresenter>(device), ""};
  };
  v.Load(kExampleField, {TStar(20, 0, 12.6, 3.5)});
  for (int i = 0; i < 3000; ++i) device.Keys.push_back(CharKey('-'));
  v.RunViews({Show3D});
  EXPECT_EQ(RowSpan(device.Latest, 319, 315, 325), ".GGGGGGGGG.");
}

}  // namespace
}  // namespace slx::testing
