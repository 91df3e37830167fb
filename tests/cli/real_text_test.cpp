// The quick shortest text of a double against std::to_chars, byte for byte.
#include "cli/real_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "cli_test_util.h"

namespace slx {
namespace {

// Formats the same double with PutShortestReal and with std::to_chars and requires equal text. The
// first test walks through hand-picked values around changes of notation and the extremes of the
// type; the second draws decimals with a fixed number of places and then takes the finite values
// of HardReals.
std::string Quick(double x) {
  char buf[kMaxShortestRealText + 8];
  return {buf, PutShortestReal(buf, x)};
}

// Without a format or precision, to_chars gives the shortest text that reads back as the same
// double, in fixed or scientific notation, whichever is shorter. That is at most 24 characters, so
// 64 is ample. It writes no terminating null, hence the end pointer.
std::string Reference(double x) {
  char buf[64];
  return {buf, std::to_chars(buf, buf + sizeof buf, x).ptr};
}

TEST(ShortestReal, EqualsToCharsWhereFixedAndScientificMeet) {
  // Where %f and %e are about as long, and where the quick way ends and to_chars takes over.
  const double cases[] = {0,
                          -0.0,
                          1,
                          -1,
                          0.5,
                          7.6,
                          7.63,
                          -1.05,
                          360,
                          -90,
                          83.63308333,
                          1e-5,
                          1.2e-5,
                          0.0001,
                          0.00012,
                          1.5e-8,
                          1e-8,
                          1e-9,
                          0.12345678,
                          0.123456789,
                          100000,
                          120000,
                          1000000,
                          1234567,
                          9999999.99,
                          1e7,
                          1e7 + 0.5,
                          12345678.9,
                          1e15,
                          1e16,
                          1e100,
                          1e-100,
                          5e-324,
                          0.1 + 0.2,
                          1.0 / 3,
                          2.5e-9,
                          -0.00001,
                          -100000,
                          1e21,
                          123456.78901234,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::min()};
  // Comparing text rather than numbers keeps 0 and -0.0 apart, which are equal as doubles.
  for (double x : cases) EXPECT_EQ(Quick(x), Reference(x)) << Reference(x);
}

TEST(ShortestReal, EqualsToCharsForDecimalsOfEveryPlaceAndForAnyDouble) {
  // A fixed seed draws the same numbers on each run with the same library, so a failure can be
  // repeated.
  std::mt19937_64 rng(7);
  for (int places = 0; places <= 10; ++places) {
    for (std::int64_t range : {std::int64_t{10}, std::int64_t{100000}, std::int64_t{1} << 40}) {
      std::uniform_int_distribution<std::int64_t> whole(-range, range);
      for (int i = 0; i < 3000; ++i) {
        // A whole number of 763 with 2 places gives 7.63. The small range with 10 places reaches
        // down to about 1e-10, the large one with 0 places up to about 1.1e12.
        const double x = static_cast<double>(whole(rng)) / std::pow(10.0, places);
        ASSERT_EQ(Quick(x), Reference(x)) << Reference(x);
      }
    }
  }
  for (double x : testing::HardReals(20000)) {
    if (!std::isfinite(x)) continue;
    ASSERT_EQ(Quick(x), Reference(x)) << Reference(x);
  }
}

}  // namespace
}  // namespace slx
