// The projection kept between openings of the views: used again only for the very list, version,
// field, scale and rows it was made for.
#include "sky/projected_sky_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "core/projection.h"
#include "sky/sky_test_util.h"

namespace slx::testing {
namespace {

// A table of changes is applied, one per run, to the inputs of a filled cache, and what the cache
// then returns is compared with a projection and a star index built afresh. An unchanged address
// stands for reuse, and the hidden images handed in with KeepHidden serve as a marker that is lost
// once Sky projects anew. Two further tests cover a field holding NaN, a list still open for
// appending, and the emptying by Forget. Sky has to run before KeepHidden, since the hidden images
// are computed from the projection it returns.
constexpr int kMaxX = TFrameBuffer::kWidth - 1;
constexpr int kMaxY = TFrameBuffer::kHeight - 1;

std::vector<TStar> TwoStars() { return {TStar(20, 0, 12.6, 3.5), TStar(20.1, 0.1, -3, 4)}; }

void Fill(TStarList& list, const std::vector<TStar>& stars) {
  // A second call on the same list starts it over, and DropListHeader ends the building; until
  // then the cache does not hold on to a projection of it.
  list.BeginStarList();
  for (const TStar& star : stars) list.AppendStar(star);
  list.DropListHeader();
}

// What a projection was made from, as it can be read back.
std::vector<int> Places(const ProjectedSky& sky) {
  std::vector<int> places;
  // Coordinates go in flat, x then y, band after band, so two results are equal only when the
  // stars also come in the same order.
  for (const ProjectedSky::Band& band : sky.Bands())
    for (const ProjectedStar& star : band.Stars) places.insert(places.end(), {star.x, star.y});
  return places;
}

struct Inputs {
  TStarList Stars;
  TStarList Other;
  FieldOfView Field = kExampleField;
  // Worked out once from the example field, so a case that alters Field leaves the scale as it was
  // and tests the field alone.
  double Scale = SkyScale(kMaxX, kMaxY, kExampleField);
  int MaxX = kMaxX;  // the pointer's index alone depends on it
  int MaxY = kMaxY;
  bool UseOther = false;
};

struct ChangeCase {
  const char* Name;
  std::function<void(Inputs&)> Change;
  bool Kept;
  std::optional<bool> FinderKept = std::nullopt;  // as Kept, unless set
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.Name; }

class KeptProjection : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(KeptProjection, IsUsedAgainOnlyForWhatItWasMadeFor) {
  Inputs in;
  Fill(in.Stars, TwoStars());
  Fill(in.Other, TwoStars());
  ProjectedSkyCache cache;
  // Captures by reference, so the same call after Change asks with the altered inputs.
  const auto sky = [&]() -> const ProjectedSky& {
    return cache.Sky(in.UseOther ? in.Other : in.Stars, in.Field, in.Scale, in.MaxY);
  };
  const auto finder = [&]() -> const StarFinder& {
    return cache.Finder(in.UseOther ? in.Other : in.Stars, in.Field, in.Scale, in.MaxX, in.MaxY);
  };
  const ProjectedSky& first = sky();
  const StarFinder* const first_finder = &finder();
  ASSERT_EQ(cache.Hidden(), nullptr);
  cache.KeepHidden(HiddenRedImages(first));
  ASSERT_NE(cache.Hidden(), nullptr);

  GetParam().Change(in);
  // Asked before Sky, which would remake the projection and make Holds true for a finished list.
  EXPECT_EQ(cache.Holds(in.UseOther ? in.Other : in.Stars, in.Field, in.Scale, in.MaxY),
            GetParam().Kept);
  const ProjectedSky& again = sky();
  EXPECT_EQ(cache.Hidden() != nullptr, GetParam().Kept);
  if (GetParam().Kept) {
    EXPECT_EQ(&again, &first);
  } else {
    // Made anew from what there is now.
    const TStarList& now = in.UseOther ? in.Other : in.Stars;
    const ProjectedSky fresh(now, in.Field, in.Scale, in.MaxY);
    EXPECT_EQ(Places(again), Places(fresh));
    EXPECT_EQ(again.ListSize(), now.Size());
  }
  const StarFinder& finder_again = finder();
  // Only the columns case sets FinderKept: with MaxX 638 instead of 639 the projection stays but
  // the index is rebuilt.
  if (GetParam().FinderKept.value_or(GetParam().Kept)) {
    EXPECT_EQ(&finder_again, first_finder);
  } else {
    // It names the stars of the list there is now, where a new index would.
    const TStarList& now = in.UseOther ? in.Other : in.Stars;
    const StarFinder fresh(now, in.Field, in.Scale, in.MaxX, in.MaxY);
    // Yields a pointer into the list, or null where no star is near, so an index left over from a
    // different list fails even when both lists hold equal stars.
    const auto named = [](const StarFinder& f) {
      const std::optional<FoundStar> found = f.At(320, 319);
      return found ? found->Star : nullptr;
    };
    EXPECT_EQ(named(finder_again), named(fresh));
    EXPECT_EQ(finder_again.Drawn(), fresh.Drawn());
  }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Changes, KeptProjection,
    ::testing::Values(
        ChangeCase{"nothing", [](Inputs&) {}, true},
        ChangeCase{"the same list read again", [](Inputs& in) { Fill(in.Stars, TwoStars()); },
                   false},
        ChangeCase{"other stars, as many",
                   [](Inputs& in) {
                     // Two stars as before, so a comparison of sizes alone would miss the change.
                     Fill(in.Stars, {TStar(19.5, 0.2, 1, 3), TStar(20.3, -0.1, 2, 4.5)});
                   },
                   false},
        ChangeCase{"another list of the same stars", [](Inputs& in) { in.UseOther = true; }, false},
        ChangeCase{"a list moved in",
                   [](Inputs& in) {
                     TStarList moved;
                     Fill(moved, {TStar(20.2, 0, 4, 2)});
                     // The list object keeps its address while its contents are replaced, so the
                     // address alone cannot serve as the key.
                     in.Stars = std::move(moved);
                   },
                   false},
        ChangeCase{"the limiting magnitude", [](Inputs& in) { in.Field.LimitMag += 1; }, false},
        ChangeCase{"the field's edge", [](Inputs& in) { in.Field.RAMin -= 0.5; }, false},
        ChangeCase{"the scale", [](Inputs& in) { in.Scale *= 2; }, false},
        ChangeCase{"the rows", [](Inputs& in) { in.MaxY -= 1; }, false},
        ChangeCase{"the columns", [](Inputs& in) { in.MaxX -= 1; }, true, false},
        ChangeCase{"the list cleared", [](Inputs& in) { in.Stars.FreeStarList(); }, false}));

// A field that is not a number (from a loaded file) is kept like any other, or the idle step
// would project it again and again; a list still being built is projected at every call.
TEST(KeptProjection, KeptForAFieldThatIsNoNumberNotForAListBeingBuilt) {
  TStarList list;
  Fill(list, {TStar(20, 0, 12.6, 3.5)});
  FieldOfView nan_field = kExampleField;
  // NaN is unequal to itself, so a plain == on the fields would never find a match.
  nan_field.DecMin = kNaN;
  ProjectedSkyCache cache;
  EXPECT_FALSE(cache.Holds(list, nan_field, kNaN, kMaxY));
  cache.KeepHidden(HiddenRedImages(cache.Sky(list, nan_field, kNaN, kMaxY)));
  EXPECT_TRUE(cache.Holds(list, nan_field, kNaN, kMaxY));
  cache.Sky(list, nan_field, kNaN, kMaxY);
  // The second Sky call would have dropped the hidden images had it projected again.
  EXPECT_NE(cache.Hidden(), nullptr);

  TStarList building;
  building.BeginStarList();
  building.AppendStar(TStar(20, 0, 12.6, 3.5));
  const double scale = SkyScale(kMaxX, kMaxY, kExampleField);
  const ProjectedSky& one = cache.Sky(building, kExampleField, scale, kMaxY);
  EXPECT_EQ(one.ListSize(), 1u);
  cache.KeepHidden(HiddenRedImages(one));
  // False straight after Sky for the very same inputs, since DropListHeader has not been called.
  EXPECT_FALSE(cache.Holds(building, kExampleField, scale, kMaxY));
  building.AppendStar(TStar(20.1, 0.1, -3, 4));
  EXPECT_EQ(cache.Sky(building, kExampleField, scale, kMaxY).ListSize(), 2u);
  EXPECT_EQ(cache.Hidden(), nullptr);
}

TEST(KeptProjection, ForgetGivesEverythingBack) {
  TStarList list;
  Fill(list, {TStar(20, 0, 12.6, 3.5)});
  const double scale = SkyScale(kMaxX, kMaxY, kExampleField);
  ProjectedSkyCache cache;
  cache.KeepHidden(HiddenRedImages(cache.Sky(list, kExampleField, scale, kMaxY)));
  cache.Forget();
  EXPECT_EQ(cache.Hidden(), nullptr);
}

}  // namespace
}  // namespace slx::testing
