// The panel's numbers: sexagesimal forms that carry where they round, and the lines that fit
// the column beside the picture.
#include "sky/sky_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/catalog_identifier.h"

namespace slx {
namespace {

TEST(SkyPanel, SexagesimalFormsCarryWhereTheyRound) {
  struct Case {
    double Degrees;
    const char* Hms;
    const char* Dms;
  };
  const Case cases[] = {
      {0, "00h00m00.00s", "+0°00′00.0″"},
      {101.28715533, "06h45m08.92s", "+101°17′13.8″"},
      {-16.71611586, "22h53m08.13s", "-16°42′58.0″"},
      {359.99999999, "00h00m00.00s", "+360°00′00.0″"},  // 23h59m59.999... rounds over
      {14.999999, "01h00m00.00s", "+15°00′00.0″"},
      {-0.00001, "00h00m00.00s", "-0°00′00.0″"},
      {NAN, "?", "?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HoursMinutesSeconds(c.Degrees), c.Hms) << c.Degrees;
    EXPECT_EQ(DegreesMinutesSeconds(c.Degrees), c.Dms) << c.Degrees;
  }
}

}  // namespace
}  // namespace slx
