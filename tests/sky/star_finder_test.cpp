// The star under the pointer: the grid's answer against a walk through the whole list, and the
// cases a user sees (overlapping discs, the anaglyph's two images, a pointer beside a disc).
#include "sky/star_finder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "core/projection.h"
#include "sky_test_util.h"

namespace slx {
namespace {

using testing::kExampleField;

constexpr int kMaxX = 639;
constexpr int kMaxY = 479;

TStarList ListOf(const std::vector<TStar>& stars) {
  TStarList list;
  list.BeginStarList();
  for (const TStar& star : stars) list.AppendStar(star);
  list.DropListHeader();
  return list;
}

// The list in chunks of `per_chunk` stars, as a parallel scan leaves it: the index is built from
// several pieces of it at once.
TStarList ListInChunks(const std::vector<TStar>& stars, std::size_t per_chunk) {
  std::vector<TStarList::Chunk> chunks;
  for (std::size_t i = 0; i < stars.size(); i += per_chunk) {
    chunks.emplace_back();
    chunks.back().reserve(per_chunk);
    for (std::size_t j = i; j < std::min(i + per_chunk, stars.size()); ++j)
      chunks.back().push_back(stars[j]);
  }
  TStarList list;
  list.BeginStarList();
  list.AppendChunks(std::move(chunks));
  list.DropListHeader();
  return list;
}

struct Expected {
  const TStar* Star = nullptr;
  bool Green = false;
};

// The rule walked star by star in drawing order: a disc under the pixel, the last drawn; else the
// nearest edge within reach, the later on a tie.
Expected Walk(const TStarList& list, const FieldOfView& fov, double scale, int x, int y,
              std::optional<double> depth) {
  Expected best;
  bool best_inside = false;
  double best_edge = 1e9;
  auto consider = [&](const TStar& star, const std::optional<ScreenDisc>& disc, bool green) {
    if (!disc) return;
    const double dx = x - disc->x;
    const double dy = y - disc->y;
    const double d2 = dx * dx + dy * dy;
    const double r = disc->R;
    const bool inside = d2 <= r * r + r;
    const double edge = inside ? 0 : std::sqrt(d2) - r;
    if (!inside && edge > StarFinder::kReach) return;
    // In drawing order, so the later one replaces an equal answer.
    if (inside) {
      best = {&star, green};
      best_inside = true;
    } else if (!best_inside && edge <= best_edge) {
      best = {&star, green};
      best_edge = edge;
    }
  };
  list.ForEach([&](const TStar& star) {
    consider(star, ProjectStar(star, fov, scale, kMaxY), false);
    if (depth) consider(star, ProjectGreenStar(star, fov, scale, kMaxY, *depth), true);
  });
  return best;
}

// The index built on one thread from one chunk, and on several from a list in many chunks whose
// discs overlap across the pieces: the same answers as the walk.
class StarFinderBuilt : public ::testing::TestWithParam<unsigned> {};

TEST_P(StarFinderBuilt, AnswersAsAWalkThroughTheListWould) {
  const unsigned threads = GetParam();
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> ra(9, 31), dec(-6, 6), mag(-2, 7), plx(-30, 300);
  std::vector<TStar> stars;
  stars.reserve(3000);
  for (int i = 0; i < 3000; ++i) stars.emplace_back(ra(rng), dec(rng), plx(rng), mag(rng));
  const TStarList list = threads == 1 ? ListOf(stars) : ListInChunks(stars, 97);
  const double scale = SkyScale(kMaxX, kMaxY, kExampleField);
  const StarFinder finder(list, kExampleField, scale, kMaxX, kMaxY, threads);
  std::size_t drawn = 0;  // discs that reach the screen
  list.ForEach([&](const TStar& star) {
    const std::optional<ScreenDisc> d = ProjectStar(star, kExampleField, scale, kMaxY);
    if (d && d->x + d->R >= 0 && d->x - d->R <= kMaxX && d->y + d->R >= 0 && d->y - d->R <= kMaxY)
      ++drawn;
  });
  EXPECT_EQ(finder.Drawn(), drawn);
  EXPECT_LT(drawn, stars.size()) << "some stars lie beside the field";
  std::uniform_int_distribution<int> px(0, kMaxX), py(0, kMaxY);
  int found = 0;
  for (const std::optional<double> depth :
       {std::optional<double>(), std::optional<double>(1.0), std::optional<double>(2.25),
        std::optional<double>(1 / 1.5)}) {
    for (int i = 0; i < 2000; ++i) {
      const int x = px(rng);
      const int y = py(rng);
      const Expected want = Walk(list, kExampleField, scale, x, y, depth);
      const std::optional<FoundStar> got = finder.At(x, y, depth);
      SCOPED_TRACE(::testing::Message() << x << "," << y << " depth " << depth.value_or(-1));
      ASSERT_EQ(got.has_value(), want.Star != nullptr);
      if (!got) continue;
      ++found;
      EXPECT_EQ(got->Star, want.Star);
      EXPECT_EQ(got->Green, want.Green);
    }
  }
  EXPECT_GT(found, 1000) << "the field is dense enough to find stars";
}

INSTANTIATE_TEST_SUITE_P(Threads, StarFinderBuilt, ::testing::Values(1U, 4U));

TEST(StarFinder, TheDiscDrawnLastWhereDiscsOverlapAndTheNearestBesideThem) {
  // RA 20, Dec 0 lies at (320, 319); magnitude 3.5 gives radius 4.
  const TStarList list = ListOf({TStar(20, 0, 0, 3.5), TStar(20, 0, 12.6, 3.5),
                                 TStar(20.2, 0, 0, 5.5)});  // the last at x 314, radius 2
  const std::vector<const TStar*> star = {&list.Chunks()[0][0], &list.Chunks()[0][1],
                                          &list.Chunks()[0][2]};
  const double scale = SkyScale(kMaxX, kMaxY, kExampleField);
  const StarFinder finder(list, kExampleField, scale, kMaxX, kMaxY);
  struct Case {
    int X, Y;
    std::optional<double> Depth;
    int Star;  // -1: none
    bool Green;
    int Reach = StarFinder::kReach;
  };
  const Case cases[] = {
      {320, 319, std::nullopt, 1, false},     // the same place twice: the later one
      {314, 319, std::nullopt, 2, false},     // inside the small disc drawn last
      {316, 319, std::nullopt, 2, false},     // inside both: the later one
      {326, 319, std::nullopt, 1, false},     // 2 pixels beside the edge: still it
      {330, 319, std::nullopt, -1, false},    // too far
      {330, 319, std::nullopt, 1, false, 6},  // not for a report that tells its cell only
      {326, 319, std::nullopt, 1, false, 1},  // never less than the few pixels
      {333, 319, 1.0, 1, true},               // the green image 13 pixels to the right
      {320, 319, 1.0, 1, false},              // its red image, where the green does not reach
      {339, 319, 1.5, 1, true},               // the green image moves with the depth
      {333, 319, 1.5, 1, true},               // 6 pixels left of it: within radius 4 + reach 3 - 1
      {320, 250, 1.0, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.X << "," << c.Y << " depth " << c.Depth.value_or(-1));
    const std::optional<FoundStar> got = finder.At(c.X, c.Y, c.Depth, c.Reach);
    if (c.Star < 0) {
      EXPECT_FALSE(got);
      continue;
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Star, star[static_cast<std::size_t>(c.Star)]);
    EXPECT_EQ(got->Green, c.Green);
  }
  EXPECT_EQ(finder.Drawn(), 3u);
}

TEST(StarFinder, NothingForAFieldThatCannotBeProjected) {
  const TStarList list = ListOf({TStar(20, 0, 0, 3.5)});
  const FieldOfView reversed{30, 10, -5, 5, 6};
  const StarFinder finder(list, reversed, SkyScale(kMaxX, kMaxY, reversed), kMaxX, kMaxY);
  EXPECT_FALSE(finder.At(320, 319));
  EXPECT_EQ(finder.Drawn(), 0u);
}

}  // namespace
}  // namespace slx
