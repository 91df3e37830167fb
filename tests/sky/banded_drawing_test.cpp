// The views' banded drawing against the drawing one star at a time through TGraph::PieSlice: the
// same bytes for crafted and random star lists, whatever the number of threads, and later stars
// covering earlier ones as they do when drawn in list order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/projection.h"
#include "core/worker_pool.h"
#include "gfx/graph.h"
#include "gfx/keyboard.h"
#include "gfx/memory_presenter.h"
#include "sky/anaglyph.h"
#include "sky/projected_sky.h"
#include "sky/sky_map.h"
#include "sky/sky_test_util.h"

namespace slx::testing {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kHuge = std::numeric_limits<double>::max();

constexpr FieldOfView kWholeSky{
    .RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = 12};

TStarList MakeList(const std::vector<TStar>& stars) {
  TStarList list;
  list.BeginStarList();
  for (const TStar& star : stars) list.AppendStar(star);
  list.DropListHeader();
  return list;
}

// A session in graphics mode on a memory device.
struct Session {
  Session() : Graph(Keyboard, MemoryPresenters(Device)) {
    int driver = Detect;
    int mode = 0;
    Graph.InitGraph(driver, mode, "");
  }
  TMemoryDevice Device;
  TKeyboard Keyboard;
  TGraph Graph;
};

// Where two frames first differ, for the failure message; empty when they are the same.
std::string FirstDifference(const TFrameBuffer& want, const TFrameBuffer& got) {
  for (int y = 0; y < TFrameBuffer::kHeight; ++y)
    for (int x = 0; x < TFrameBuffer::kWidth; ++x)
      if (want.At(x, y) != got.At(x, y))
        return std::string("(").append(std::to_string(x)) + ", " + std::to_string(y) + "): want " +
               std::to_string(want.At(x, y)) + ", got " + std::to_string(got.At(x, y));
  return {};
}

const std::vector<unsigned> kThreadCounts = {1, 2, 3, 7, 16, kMaxSharedThreads};

// Both views' pictures, drawn both ways over a frame that is not black (a redraw without a
// clear, as after an unknown key), for every thread count and at several depths.
void ExpectSamePictures(const std::vector<TStar>& stars, const FieldOfView& fov,
                        const std::vector<double>& depths = {1.0, kDepthStep, 1 / kDepthStep},
                        const TFillPattern& pattern = kSolidPattern) {
  const TStarList list = MakeList(stars);
  for (const unsigned threads : kThreadCounts) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    Session want;
    Session got;
    Session plain;
    for (Session* s : {&want, &got, &plain}) s->Graph.SetFillPattern(pattern, White);
    const double scale = SkyScale(want.Graph.GetMaxX(), want.Graph.GetMaxY(), fov);
    const ProjectedSky sky(list, fov, scale, got.Graph.GetMaxY(), threads);
    const HiddenRedImages hidden(sky);
    for (const double depth : depths) {
      SCOPED_TRACE("depth " + std::to_string(depth));
      DrawAnaglyphStarByStar(want.Graph, list, fov, scale, depth);
      // With the hidden red images passed over and without: the same picture.
      DrawAnaglyph(plain.Graph, sky, depth);
      DrawAnaglyph(got.Graph, sky, depth, hidden);
      ASSERT_EQ(FirstDifference(want.Graph.FrameBuffer(), plain.Graph.FrameBuffer()), "");
      ASSERT_EQ(FirstDifference(want.Graph.FrameBuffer(), got.Graph.FrameBuffer()), "");
      EXPECT_EQ(got.Graph.GetColor(), want.Graph.GetColor());
      EXPECT_EQ(got.Graph.Fill().Color, want.Graph.Fill().Color);
      EXPECT_EQ(got.Graph.GraphResult(), want.Graph.GraphResult());
    }
    // The map over the anaglyph, in a colour of its own.
    want.Graph.SetColor(White);
    got.Graph.SetColor(White);
    DrawSkyMapStarByStar(want.Graph, list, fov, scale);
    DrawSkyMap(got.Graph, sky);
    ASSERT_EQ(FirstDifference(want.Graph.FrameBuffer(), got.Graph.FrameBuffer()), "");
  }
}

std::vector<TStar> GetBigDiscs() {
  return {TStar(20, 0, 3, -100), TStar(15, 2, -9, -60),  TStar(25, -3, 7, -200),
          TStar(20, 0, 0, -7),   TStar(12, 4, 1, -1000), TStar(21, 1, 2.5, 5)};
}

struct ListCase {
  const char* Name;
  FieldOfView Field;
  std::vector<TStar> Stars;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.Name; }

class CraftedLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(CraftedLists, BandedEqualsStarByStar) {
  ExpectSamePictures(GetParam().Stars, GetParam().Field);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CraftedLists,
    ::testing::Values(
        ListCase{"Empty", kExampleField, {}},
        // x 320, y 319, r 4; the green image over the red one and beside it.
        ListCase{"WorkedExample", kExampleField, {TStar(20, 0, 12.6, 3.5), TStar(20, 0, 0, 3.5)}},
        // Discs crossing the top, bottom, left and right edges, and wholly off the screen on
        // each side (the green image of some brought back on).
        ListCase{"AcrossAndBeyondTheEdges",
                 kExampleField,
                 {TStar(10, 0, 0, 1), TStar(30, 0, 0, 1), TStar(20, 5, 0, 1), TStar(20, -5, 0, 1),
                  TStar(9, 0, 0, 5), TStar(31, 0, 0, 5), TStar(20, 6, 0, 5), TStar(20, -6, 0, 5),
                  TStar(30.5, 1, -40, 4), TStar(9.5, 1, 40, 4), TStar(5, 1, 600, 5)}},
        // Big discs over many bands of rows and over each other: each later one on top.
        ListCase{"BigDiscsOverEachOther", kExampleField, GetBigDiscs()},
        // Values a loaded file may hold: not finite, far beyond 16 and 32 bits, radii that do not
        // fit, a negative radius, and the green image alone on the 16-bit range.
        ListCase{"HugeAndNotFinite",
                 kExampleField,
                 {TStar(kNaN, 0, 1, 3), TStar(20, kNaN, 1, 3), TStar(20, 0, kNaN, 3),
                  TStar(20, 0, 1, kNaN), TStar(kInf, 0, 1, 3), TStar(20, -kInf, 1, 3),
                  TStar(20, 0, kInf, 3), TStar(20, 0, -kInf, 3), TStar(20, 0, kHuge, 3),
                  TStar(-kHuge, 0, 1, 3), TStar(20, 1e9, 1, 3), TStar(1e7, 0, 1e9, 3),
                  TStar(20, 0, 1, -1e9), TStar(20, 0, 1, 10), TStar(20, 0, 1, -32760),
                  TStar(-1000, 0, -32000 - 320 * 32, 3), TStar(20, 0, 32767 - 320, 2),
                  TStar(20, 0, 32768 - 320, 2), TStar(20, 0, 1, 3)}},
        // Every star on one row: the band holding it draws them all.
        ListCase{"AllOnOneRow",
                 kExampleField,
                 {TStar(11, 0, 1, 6), TStar(12, 0, 2, 5), TStar(13, 0, -3, 6), TStar(14, 0, 4, 4),
                  TStar(15, 0, 5, 6), TStar(16, 0, 6, 7), TStar(17, 0, -7, 6)}},
        ListCase{"UnprojectableField",
                 {.RAMin = 30, .RAMax = 10, .DecMin = -5, .DecMax = 5, .LimitMag = 6},
                 {TStar(20, 0, 1, 3)}}),
    [](const auto& p) { return std::string(p.param.Name); });

// A list of many chunks with everything mixed in: ordinary stars, big ones, ones off the screen,
// and values beyond every limit.
std::vector<TStar> RandomStars(unsigned seed, int count) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> ra(-20, 380);
  std::uniform_real_distribution<double> dec(-100, 100);
  std::uniform_real_distribution<double> parallax(-40, 40);
  std::exponential_distribution<double> below_limit(0.6);
  std::uniform_int_distribution<int> kind(0, 99);
  std::vector<TStar> stars;
  for (int i = 0; i < count; ++i) {
    TStar star(ra(random), dec(random), parallax(random), kWholeSky.LimitMag - below_limit(random));
    switch (kind(random)) {
      case 0:
        star.Magnitude = -40;  // a disc over many bands
        break;
      case 1:
        star.Parallax = 1e6 * parallax(random);  // the green image far away
        break;
      case 2:
        star.RA = kNaN;
        break;
      case 3:
        star.Dec = 1e12;
        break;
      case 4:
        star.Magnitude = 20;  // too faint: a negative radius
        break;
      default:
        break;
    }
    stars.push_back(star);
  }
  return stars;
}

TEST(BandedDrawing, RandomListsEqualStarByStar) {
  for (const unsigned seed : {1U, 2U, 3U}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ExpectSamePictures(RandomStars(seed, 3 * static_cast<int>(TStarList::kChunkCapacity) + 77),
                       kWholeSky, {1.0, std::pow(kDepthStep, 6), kHuge});
  }
}

// A dense sky in catalogue order (zones of declination, right ascension within each), discs of
// radius 12 to 30 over each other by the thousand: each pixel shows the last disc over it.
TEST(BandedDrawing, DenseSortedSkyEqualsStarByStar) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> within(0, 1);
  std::uniform_real_distribution<double> parallax(-30, 30);
  std::uniform_int_distribution<int> radius(12, 30);
  std::vector<TStar> stars;
  for (int zone = 0; zone < 36; ++zone) {
    std::vector<TStar> in_zone;
    for (int i = 0; i < 2500; ++i) {
      const double dec = -90 + 5 * (zone + within(random));
      in_zone.emplace_back(360 * within(random), dec, parallax(random),
                           kWholeSky.LimitMag + 1 - radius(random));
    }
    std::sort(in_zone.begin(), in_zone.end(),
              [](const TStar& a, const TStar& b) { return a.RA < b.RA; });
    stars.insert(stars.end(), in_zone.begin(), in_zone.end());
  }
  ExpectSamePictures(stars, kWholeSky, {1.0, kDepthStep});
}

// A user pattern: the discs' insides show it, so each image is drawn for itself.
TEST(BandedDrawing, PatternedFillEqualsStarByStar) {
  const TFillPattern pattern = {0xAA, 0x55, 0xF0, 0x0F, 0xFF, 0x00, 0x81, 0x7E};
  ExpectSamePictures(GetBigDiscs(), kExampleField, {1.0, kDepthStep}, pattern);
  ExpectSamePictures(RandomStars(4, 5000), kWholeSky, {1.0}, pattern);
}

// The stars of the list in a few pixels: what is on top says in which order they were drawn.
TEST(BandedDrawing, LaterStarsCoverEarlierOnesAcrossBands) {
  // Star A's green image and star B's red one at x 352 (RA 19), both of radius 6 on row 319; A's
  // red image at 320 and B's green one at 384 are alone.
  const TStar a(20, 0, 32, 1);
  const TStar b(19, 0, 32, 1);
  for (const bool a_first : {true, false}) {
    const TStarList list = MakeList(a_first ? std::vector{a, b} : std::vector{b, a});
    for (const unsigned threads : kThreadCounts) {
      Session s;
      const double scale = SkyScale(s.Graph.GetMaxX(), s.Graph.GetMaxY(), kExampleField);
      const ProjectedSky sky(list, kExampleField, scale, s.Graph.GetMaxY(), threads);
      DrawAnaglyph(s.Graph, sky, 1.0);
      const TFrameBuffer& f = s.Graph.FrameBuffer();
      // Every row of the overlap, whichever band it fell in.
      for (int y = 313; y <= 325; ++y)
        EXPECT_EQ(RowSpan(f, y, 352, 352), a_first ? "R" : "G") << "row " << y;
      EXPECT_EQ(RowSpan(f, 319, 320, 320), "R");
      EXPECT_EQ(RowSpan(f, 319, 384, 384), "G");
    }
  }
}

TEST(BandedDrawing, BandsCoverEveryRowOnceAndHoldTheirStarsInListOrder) {
  const std::vector<TStar> stars = RandomStars(9, 20000);
  const TStarList list = MakeList(stars);
  for (const unsigned threads : kThreadCounts) {
    const double scale = SkyScale(639, 479, kWholeSky);
    const ProjectedSky sky(list, kWholeSky, scale, 479, threads);
    ASSERT_FALSE(sky.Bands().empty());
    if (threads == 1) {
      EXPECT_EQ(sky.Bands().size(), 1u);
    }
    int next_row = 0;
    for (const ProjectedSky::Band& band : sky.Bands()) {
      EXPECT_EQ(band.FirstRow, next_row);
      EXPECT_GE(band.LastRow, band.FirstRow);
      next_row = band.LastRow + 1;
      // The band's stars: those of the list reaching its rows, in list order.
      std::vector<ProjectedStar> expected;
      for (const TStar& star : stars) {
        const auto disc = ProjectStar(star, kWholeSky, scale, 479);
        const auto x = Round((kWholeSky.RAMax - star.RA) * scale);
        const auto green = ProjectGreenStar(star, kWholeSky, scale, 479, 1.0);
        if (!x || !(disc || green)) continue;
        const int y = disc ? disc->y : green->y;
        const int r = disc ? disc->R : green->R;
        if (y + r >= band.FirstRow && y - r <= band.LastRow)
          expected.push_back(
              {*x, static_cast<std::int16_t>(y), static_cast<std::int16_t>(r), star.Parallax});
      }
      ASSERT_EQ(band.Stars.size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(band.Stars[i].x, expected[i].x);
        EXPECT_EQ(band.Stars[i].y, expected[i].y);
      }
    }
    EXPECT_EQ(next_row, 480);
  }
}

// The hidden red images found on the task pool and on the calling thread alone are the same, and
// in a dense sky most red images are hidden: those are what the pictures after the first skip.
TEST(BandedDrawing, HiddenRedImagesAreTheSameFoundEitherWay) {
  const TStarList list = MakeList(RandomStars(5, 30000));
  const double scale = SkyScale(639, 479, kWholeSky);
  for (const unsigned threads : kThreadCounts) {
    const ProjectedSky sky(list, kWholeSky, scale, 479, threads);
    const HiddenRedImages pooled(sky);
    const HiddenRedImages alone(sky, true);
    std::size_t hidden = 0;
    std::size_t stars = 0;
    for (std::size_t b = 0; b < sky.Bands().size(); ++b) {
      for (std::size_t i = 0; i < sky.Bands()[b].Stars.size(); ++i) {
        ASSERT_EQ(pooled.Hidden(b, i), alone.Hidden(b, i)) << "band " << b << ", star " << i;
        hidden += pooled.Hidden(b, i) ? 1 : 0;
        ++stars;
      }
    }
    EXPECT_GT(hidden, stars / 2) << "threads " << threads;
    EXPECT_LT(hidden, stars) << "threads " << threads;
  }
}

TEST(BandedDrawing, OutsideGraphicsModeFailsAsStarByStar) {
  const TStarList list = MakeList({TStar(20, 0, 12.6, 3.5)});
  Session s;
  s.Graph.CloseGraph();
  const double scale = SkyScale(639, 479, kExampleField);
  const ProjectedSky sky(list, kExampleField, scale, 479);
  DrawAnaglyph(s.Graph, sky, 1.0);
  EXPECT_EQ(s.Graph.GraphResult(), grNoInitGraph);
  DrawSkyMap(s.Graph, sky);
  EXPECT_EQ(s.Graph.GraphResult(), grNoInitGraph);
}

}  // namespace
}  // namespace slx::testing
