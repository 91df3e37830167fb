// The scale beside a view's picture: round values inside the field, at the projection's places.
#include "sky/sky_ticks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/projection.h"

namespace slx {
namespace {

// Runs four fields through SkyScale, RATicks and DecTicks and checks the labels and pixel of each
// tick. The labels follow the step: 0.05 degrees gives two decimals, as in +20.05, and a
// declination above zero carries a plus sign.
constexpr FieldOfView kField{.RAMin = 10, .RAMax = 30, .DecMin = -5, .DecMax = 5, .LimitMag = 6};

TEST(SkyTicks, RoundValuesInsideTheFieldAtTheirScreenPlaces) {
  struct Case {
    FieldOfView Field;
    std::vector<std::string> Ra;
    std::vector<std::string> Dec;
  };
  const Case cases[] = {
      {kField, {"10", "15", "20", "25", "30"}, {"-4", "-2", "0", "+2", "+4"}},
      {{0, 360, -90, 90, 10},
       {"0", "45", "90", "135", "180", "225", "270", "315", "360"},
       {"-90", "-60", "-30", "0", "+30", "+60", "+90"}},
      {{100, 100.5, 20, 20.2, 10},
       {"100.0", "100.1", "100.2", "100.3", "100.4", "100.5"},
       {"+20.00", "+20.05", "+20.10", "+20.15", "+20.20"}},
      {{30, 10, -5, 5, 6}, {}, {}},  // reversed: nothing projects
  };
  for (const Case& c : cases) {
    const double scale = SkyScale(639, 479, c.Field);
    std::vector<std::string> ra, dec;
    for (const SkyTick& t : RATicks(c.Field, scale, 639)) {
      ra.push_back(t.Label);
      // RA grows to the left: in the first field RA 30 falls on pixel 0 and RA 25 on 160. No tick
      // comes for the reversed field, so the dereference of Round is not reached there.
      EXPECT_EQ(t.Pixel, *Round((c.Field.RAMax - t.Value) * scale)) << t.Label;
    }
    for (const SkyTick& t : DecTicks(c.Field, scale, 479)) {
      dec.push_back(t.Label);
      EXPECT_EQ(t.Pixel, 479 - *Round((t.Value - c.Field.DecMin) * scale)) << t.Label;
    }
    EXPECT_EQ(ra, c.Ra);
    EXPECT_EQ(dec, c.Dec);
  }
}

}  // namespace
}  // namespace slx
