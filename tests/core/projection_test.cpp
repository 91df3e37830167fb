/*
 * Checks how a star becomes a disc on a 640 by 480 screen. SkyScale picks pixels per degree from
 * the field, and ProjectStar and GreenX use that scale to place the red and green images, so a
 * test computes the scale first and passes it on. Right ascension runs leftwards from RAMax at
 * column 0, and declination runs upwards from DecMin at the bottom row. Results are optional: a
 * value that cannot be rounded, a coordinate out of range or a negative radius gives no disc. The
 * expected pixels are exact, because halves and edges are where changes show.
 */
#include "core/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace slx {
namespace {

// The largest coordinates, not the sizes: the scale is worked out from 640 columns and 480 rows,
// one more than each.
constexpr int kMaxX = 639;
constexpr int kMaxY = 479;
// 20 degrees wide and 10 high with limiting magnitude 6, which gives the scale of 32 that the
// worked pixels below rely on.
const FieldOfView kExampleField{10, 30, -5, 5, 6};
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Round, HalvesAwayFromZero) {
  struct Case {
    double V;
    std::int32_t R;
  };
  // 0.49999999999999994 is the largest double below 0.5. Adding 0.5 to it gives 1.0 in double
  // arithmetic, so rounding by adding a half and cutting off would return 1 here.
  for (const Case c :
       {Case{2.5, 3}, Case{-2.5, -3}, Case{0.5, 1}, Case{-0.5, -1}, Case{1.49, 1}, Case{-1.49, -1},
        Case{0.49999999999999994, 0}, Case{1.5, 2}, Case{0, 0}, Case{2147483647.0, 2147483647},
        Case{2147483647.4, 2147483647}, Case{-2147483648.0, -2147483647 - 1},
        Case{-2147483648.4, -2147483647 - 1}}) {
    const auto r = Round(c.V);
    ASSERT_TRUE(r) << c.V;
    EXPECT_EQ(*r, c.R) << c.V;
  }
}

TEST(Round, NothingForValuesOutsideTheIntegerRange) {
  // The range applies to the rounded result: 2147483647.4 still fits, but 2147483647.5 would round
  // to 2147483648, one too many.
  for (double v : {2147483647.5, -2147483648.5, 1e10, -1e300, kInf, -kInf, kNaN})
    EXPECT_FALSE(Round(v)) << v;
}

TEST(SkyScale, SmallerRatioWins) {
  EXPECT_EQ(SkyScale(kMaxX, kMaxY, kExampleField), 32);                 // 640/20 against 480/10
  EXPECT_EQ(SkyScale(kMaxX, kMaxY, FieldOfView{0, 10, 0, 20, 6}), 24);  // 64 against 24
  // A tie: both ratios are the same value.
  EXPECT_EQ(SkyScale(kMaxX, kMaxY, FieldOfView{0, 40, 0, 30, 6}), 16);
  // The default field: 640/360 against 480/180.
  EXPECT_DOUBLE_EQ(SkyScale(kMaxX, kMaxY, FieldOfView{0, 360, -90, 90, 10}), 640.0 / 360);
}

struct StarCase {
  double Ra, Dec, Magnitude;
  int x, y, R;
};

class ExampleStars : public ::testing::TestWithParam<StarCase> {};

// Worked for the first star: x = (30 - 20) * 32 = 320, y = 479 - (0 + 5) * 32 = 319, and the
// radius is Round(6 - 3.5 + 1) = Round(3.5) = 4.
TEST_P(ExampleStars, LandOnTheirPixels) {
  const StarCase& c = GetParam();
  const double scale = SkyScale(kMaxX, kMaxY, kExampleField);
  const auto disc = ProjectStar(TStar(c.Ra, c.Dec, 0, c.Magnitude), kExampleField, scale, kMaxY);
  ASSERT_TRUE(disc);
  EXPECT_EQ(disc->x, c.x);
  EXPECT_EQ(disc->y, c.y);
  EXPECT_EQ(disc->R, c.R);
}

INSTANTIATE_TEST_SUITE_P(
    FlatView, ExampleStars,
    ::testing::Values(StarCase{20, 0, 3.5, 320, 319, 4},         // the centre
                      StarCase{29.99, 4.9, 5.9, 0, 162, 1},      // near RAMax and DecMax
                      StarCase{10.01, -4.99, 0.5, 640, 479, 7},  // one column past the edge
                      StarCase{30, 5, 5.5, 0, 159, 2},       // DecMax on row 159; r = Round(1.5)
                      StarCase{10, -5, 6.5, 640, 479, 1}));  // RAMin lands on GetMaxX + 1

TEST(Projection, RightAscensionRangeSetsTheScale) {
  // RA 0 to 10, Dec 0 to 20: scale 24, right ascension fills columns 0 to 240.
  const FieldOfView fov{0, 10, 0, 20, 6};
  const double scale = SkyScale(kMaxX, kMaxY, fov);
  EXPECT_EQ(ProjectStar(TStar(0, 0, 0, 5), fov, scale, kMaxY)->x, 240);
  EXPECT_EQ(ProjectStar(TStar(10, 20, 0, 5), fov, scale, kMaxY)->x, 0);
  // 479 - 20 * 24 = -1. A position just off the screen is still returned, so projecting does not
  // clip to the visible rows.
  EXPECT_EQ(ProjectStar(TStar(10, 20, 0, 5), fov, scale, kMaxY)->y, -1);  // DecMax: row -1
}

TEST(Projection, GreenImageOffsets) {
  // The star at 320, 319 with parallax 12.6, for DepthFactor 1, 1.5, 2.25 and 1 / 1.5.
  const double scale = SkyScale(kMaxX, kMaxY, kExampleField);
  const TStar star(20, 0, 12.6, 3.5);
  struct Case {
    double Depth;
    int x;
  };
  // The offset is parallax times depth, rounded: 12.6 gives 13, 18.9 gives 19, 28.35 gives 28 and
  // 8.4 gives 8, each added to column 320. Row and radius stay those of the red image.
  for (const Case c : {Case{1.0, 333}, Case{1.5, 339}, Case{1.5 * 1.5, 348}, Case{1 / 1.5, 328}}) {
    const auto x = GreenX(star, kExampleField, scale, c.Depth);
    ASSERT_TRUE(x);
    EXPECT_EQ(*x, c.x) << c.Depth;
    const auto green = ProjectGreenStar(star, kExampleField, scale, kMaxY, c.Depth);
    ASSERT_TRUE(green);
    EXPECT_EQ(green->x, c.x);
    EXPECT_EQ(green->y, 319);
    EXPECT_EQ(green->R, 4);
  }
  // Parallax -2.5 at 1.0: Round(-2.5) = -3, three pixels to the left.
  EXPECT_EQ(*GreenX(TStar(20, 0, -2.5, 3.5), kExampleField, scale, 1.0), 317);
}

TEST(Projection, GreenOffsetsRoundEachTermByItself) {
  // Offset 0.5 and position 0.5: Round(0.5) + Round(0.5) = 2, not Round(1.0) = 1.
  const FieldOfView fov{0, 10, 0, 10, 6};
  // Set by hand instead of through SkyScale, so that right ascension 9.5 lies exactly half a pixel
  // from RAMax.
  const double scale = 1;
  EXPECT_EQ(*GreenX(TStar(9.5, 5, 0.5, 3), fov, scale, 1.0), 2);
  // Offsets between -0.5 and 0.5 leave both images in one place.
  EXPECT_EQ(*GreenX(TStar(9.5, 5, 0.49, 3), fov, scale, 1.0), 1);
  EXPECT_EQ(*GreenX(TStar(9.5, 5, -0.49, 3), fov, scale, 1.0), 1);
}

TEST(Projection, UndrawableFields) {
  struct Case {
    FieldOfView Fov;
    bool Drawable;
  };
  for (const Case& c :
       {Case{kExampleField, true}, Case{{10, 10, -5, 5, 6}, false}, Case{{30, 10, -5, 5, 6}, false},
        Case{{10, 30, 5, 5, 6}, false}, Case{{10, 30, 5, -5, 6}, false},
        Case{{kNaN, 30, -5, 5, 6}, false}, Case{{10, 30, -5, kNaN, 6}, false},
        Case{{-kInf, 30, -5, 5, 6}, false}, Case{{0, 1e-310, 0, 1e-310, 6}, false}}) {
    // The scale alone cannot reveal an empty range: with RA 10 to 10 the smaller ratio is still
    // 480 / 10 = 48. The range alone is not enough either: 1e-310 degrees is in order and finite,
    // but 640 / 1e-310 overflows to infinity.
    const double scale = SkyScale(kMaxX, kMaxY, c.Fov);
    EXPECT_EQ(ViewDrawable(c.Fov, scale), c.Drawable)
        << c.Fov.RAMin << " " << c.Fov.RAMax << " " << c.Fov.DecMin << " " << c.Fov.DecMax;
  }
}

TEST(Projection, StarsOutsideAScreenCoordinateAreNotDrawn) {
  const double scale = SkyScale(kMaxX, kMaxY, kExampleField);
  // 32 pixels a degree: 1023 degrees below RAMax is x = 32,736 (fits), 1024 is 32,768.
  EXPECT_TRUE(ProjectStar(TStar(30 - 1023, 0, 0, 3), kExampleField, scale, kMaxY));
  EXPECT_FALSE(ProjectStar(TStar(30 - 1024, 0, 0, 3), kExampleField, scale, kMaxY));
  // The other side of the range: -1025 * 32 = -32,800, below the -32,768 a 16-bit coordinate can
  // hold.
  EXPECT_FALSE(ProjectStar(TStar(30 + 1025, 0, 0, 3), kExampleField, scale, kMaxY));
  EXPECT_FALSE(ProjectStar(TStar(20, 1e6, 0, 3), kExampleField, scale, kMaxY));
  EXPECT_FALSE(ProjectStar(TStar(20, -1e300, 0, 3), kExampleField, scale, kMaxY));
  EXPECT_FALSE(ProjectStar(TStar(kNaN, 0, 0, 3), kExampleField, scale, kMaxY));
  EXPECT_FALSE(ProjectStar(TStar(20, 0, 0, -40000), kExampleField, scale, kMaxY));  // r too big
  // The green image may leave the coordinate range while the red one stays, and back.
  EXPECT_FALSE(GreenX(TStar(20, 0, 40000, 3), kExampleField, scale, 1.0));
  // The product 1e300 is already too large for Round, so the failure has to be passed on before
  // any sum is formed.
  EXPECT_FALSE(GreenX(TStar(20, 0, 1, 3), kExampleField, scale, 1e300));
  EXPECT_FALSE(ProjectGreenStar(TStar(20, 0, 12.6, 3), kExampleField, scale, kMaxY, kInf));
  const TStar far(30 - 1100, 0, -3000, 3);  // red x 35,200, green 32,200
  EXPECT_FALSE(ProjectStar(far, kExampleField, scale, kMaxY));
  // The range check belongs to the final column, 35,200 - 3,000 = 32,200. Rejecting the star
  // because its red column is too large would lose a green disc that can be drawn.
  const auto green = ProjectGreenStar(far, kExampleField, scale, kMaxY, 1.0);
  ASSERT_TRUE(green);
  EXPECT_EQ(green->x, 32200);
}

TEST(Projection, NegativeRadiusIsNotDrawnZeroIs) {
  const double scale = SkyScale(kMaxX, kMaxY, kExampleField);
  // LimitMag 6: magnitude 7.5 gives Round(-0.5) = -1; 7.49 gives Round(-0.49) = 0.
  EXPECT_FALSE(ProjectStar(TStar(20, 0, 0, 7.5), kExampleField, scale, kMaxY));
  EXPECT_FALSE(ProjectGreenStar(TStar(20, 0, 0, 7.5), kExampleField, scale, kMaxY, 1));
  const auto zero = ProjectStar(TStar(20, 0, 0, 7.49), kExampleField, scale, kMaxY);
  // Radius 0 must arrive as a disc with R = 0, distinct from the empty result for a star too faint
  // to draw.
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->R, 0);
}

}  // namespace
}  // namespace slx
