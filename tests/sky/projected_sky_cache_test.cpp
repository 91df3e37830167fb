// The projection kept between openings of the views: used again only for the very list, version,
// field, scale and rows it was made for.
#include "sky/projected_sky_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <utility>
#include <vector>

#include "core/projection.h"
#include "sky/sky_test_util.h"

namespace slx::testing {
namespace {

constexpr int kMaxX = TFrameBuffer::kWidth - 1;
constexpr int kMaxY = TFrameBuffer::kHeight - 1;

std::vector<TStar> TwoStars() { return {TStar(20, 0, 12.6, 3.5), TStar(20.1, 0.1, -3, 4)}; }

void Fill(TStarList& list, const std::vector<TStar>& stars) {
  list.BeginStarList();
  for (const TStar& star : stars) list.AppendStar(star);
  list.DropListHeader();
}

// What a projection was made from, as it can be read back.
std::vector<int> Places(const ProjectedSky& sky) {
  std::vector<int> places;
  for (const ProjectedSky::Band& band : sky.Bands())
    for (const ProjectedStar& star : band.Stars) places.insert(places.end(), {star.x, star.y});
  return places;
}

struct Inputs {
  TStarList Stars;
  TStarList Other;
  FieldOfView Field = kExampleField;
  double Scale = SkyScale(kMaxX, kMaxY, kExampleField);
  int MaxY = kMaxY;
  bool UseOther = false;
};

struct ChangeCase {
  const char* Name;
  std::function<void(Inputs&)> Change;
  bool Kept;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.Name; }

class KeptProjection : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(KeptProjection, IsUsedAgainOnlyForWhatItWasMadeFor) {
  Inputs in;
  Fill(in.Stars, TwoStars());
  Fill(in.Other, TwoStars());
  ProjectedSkyCache cache;
  const auto sky = [&]() -> const ProjectedSky& {
    return cache.Sky(in.UseOther ? in.Other : in.Stars, in.Field, in.Scale, in.MaxY);
  };
  const ProjectedSky& first = sky();
  ASSERT_EQ(cache.Hidden(), nullptr);
  cache.KeepHidden(HiddenRedImages(first));
  ASSERT_NE(cache.Hidden(), nullptr);

  GetParam().Change(in);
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
                     Fill(in.Stars, {TStar(19.5, 0.2, 1, 3), TStar(20.3, -0.1, 2, 4.5)});
                   },
                   false},
        ChangeCase{"another list of the same stars", [](Inputs& in) { in.UseOther = true; }, false},
        ChangeCase{"a list moved in",
                   [](Inputs& in) {
                     TStarList moved;
                     Fill(moved, {TStar(20.2, 0, 4, 2)});
                     in.Stars = std::move(moved);
                   },
                   false},
        ChangeCase{"the limiting magnitude", [](Inputs& in) { in.Field.LimitMag += 1; }, false},
        ChangeCase{"the field's edge", [](Inputs& in) { in.Field.RAMin -= 0.5; }, false},
        ChangeCase{"the scale", [](Inputs& in) { in.Scale *= 2; }, false},
        ChangeCase{"the rows", [](Inputs& in) { in.MaxY -= 1; }, false},
        ChangeCase{"the list cleared", [](Inputs& in) { in.Stars.FreeStarList(); }, false}));

// A field that is not a number, and a list still being built, are projected at every call.
TEST(KeptProjection, NothingIsKeptOfAListBeingBuiltOrAFieldThatIsNoNumber) {
  TStarList list;
  Fill(list, {TStar(20, 0, 12.6, 3.5)});
  FieldOfView nan_field = kExampleField;
  nan_field.DecMin = kNaN;
  ProjectedSkyCache cache;
  cache.Sky(list, nan_field, 1.0, kMaxY);
  cache.KeepHidden(HiddenRedImages());
  cache.Sky(list, nan_field, 1.0, kMaxY);
  EXPECT_EQ(cache.Hidden(), nullptr);

  TStarList building;
  building.BeginStarList();
  building.AppendStar(TStar(20, 0, 12.6, 3.5));
  const double scale = SkyScale(kMaxX, kMaxY, kExampleField);
  const ProjectedSky& one = cache.Sky(building, kExampleField, scale, kMaxY);
  EXPECT_EQ(one.ListSize(), 1u);
  cache.KeepHidden(HiddenRedImages(one));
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
