#include "core/parse_real.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace slx {
namespace {

struct Case {
  const char* Text;
  bool Ok;
  double Value;
};

class ParseRealTable : public ::testing::TestWithParam<Case> {};

TEST_P(ParseRealTable, GivesValueAndOutcome) {
  const Case& c = GetParam();
  const ParsedReal r = ParseReal(c.Text);
  EXPECT_EQ(r.Ok, c.Ok) << '"' << c.Text << '"';
  EXPECT_EQ(r.Value, c.Value) << '"' << c.Text << '"';
  if (r.Value == 0) {
    EXPECT_FALSE(std::signbit(r.Value)) << "never -0: \"" << c.Text << '"';
  }
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, ParseRealTable,
    ::testing::Values(
        // blanks: leading ones are skipped, trailing ones fail, only character 32 counts
        Case{"  12.5", true, 12.5}, Case{"12.5 ", false, 0}, Case{"\t12.5", false, 0},
        Case{"", false, 0}, Case{"   ", false, 0},
        // digits on one side of the point only, a lone point
        Case{"+.5", true, 0.5}, Case{"5.", true, 5}, Case{".", true, 0}, Case{"-.", true, 0},
        Case{"+", false, 0}, Case{"-", false, 0}, Case{"1.2.3", false, 0}, Case{"12", true, 12},
        Case{"-7", true, -7}, Case{"007.50", true, 7.5},
        // zero stays unsigned
        Case{"-0", true, 0}, Case{"-0.000", true, 0}, Case{"-0e5", true, 0},
        // exponents
        Case{"1E3", true, 1000}, Case{"1e+3", true, 1000}, Case{"25e-1", true, 2.5},
        Case{".5e1", true, 5}, Case{"5.e-1", true, 0.5}, Case{"1e", false, 0},
        Case{"1e+", false, 0}, Case{"1e-", false, 0}, Case{"e5", false, 0}, Case{".e5", true, 0},
        Case{"1e5 ", false, 0}, Case{"1 e5", false, 0}, Case{"1e5.0", false, 0},
        Case{"1d5", false, 0},
        // exponent bounds -63..63, however many digits spell them
        Case{"1e-63", true, 1e-63}, Case{"0.00000000000000000000000001e63", true, 1e37},
        Case{"0e63", true, 0}, Case{"1e64", false, 0}, Case{"1e-64", false, 0},
        Case{"1e-0063", true, 1e-63}, Case{"0e64", false, 0}, Case{"0e-64", false, 0},
        Case{"0.001e66", false, 0},
        // other characters
        Case{"1,5", false, 0}, Case{"0x10", false, 0}, Case{"inf", false, 0}, Case{"nan", false, 0},
        Case{"++1", false, 0}, Case{"+-1", false, 0}, Case{"12a", false, 0},
        // catalogue fields as they stand in the files
        Case{"000.05331696", true, 0.05331696}, Case{"+38.30408636", true, 38.30408636},
        Case{"-44.29029741", true, -44.29029741}, Case{"   4.1", true, 4.1},
        Case{"  -2.5", true, -2.5}, Case{" 7.739", true, 7.739}, Case{"      ", false, 0},
        Case{"       6.53", true, 6.53}, Case{" 0.000 6.53", false, 0}, Case{"  12.", true, 12}));

TEST(ParseReal, ValueTooLargeForASixByteRealFails) {
  // The largest 6-byte real is (2 - 2^-39) * 2^126 = 1.7014118346e38; a value rounding to 2^127
  // at 40 significant bits has no encoding.
  EXPECT_TRUE(ParseReal("1.7e38").Ok);
  EXPECT_TRUE(ParseReal("-1.7e38").Ok);
  EXPECT_TRUE(ParseReal("170141183460314489226776631181521715200").Ok);  // the largest itself
  EXPECT_FALSE(ParseReal("1.71e38").Ok);
  EXPECT_FALSE(ParseReal("-1.71e38").Ok);
  EXPECT_FALSE(ParseReal("9e63").Ok);
  // Just above the largest but below the half-way point to 2^127 rounds down to it: fits.
  EXPECT_TRUE(ParseReal("170141183460353174853004299315112312832").Ok);
  // From the half-way point on it rounds up to 2^127: fails.
  EXPECT_FALSE(ParseReal("170141183460391860479231967448702910464").Ok);
  // A long run of digits without an exponent is just as large.
  EXPECT_FALSE(ParseReal(std::string(40, '9')).Ok);
  EXPECT_EQ(ParseReal(std::string(40, '9')).Value, 0);
  EXPECT_TRUE(ParseReal(std::string(38, '9')).Ok);
}

TEST(ParseReal, EmbeddedNulIsLeftOver) {
  EXPECT_FALSE(ParseReal(std::string_view("1\0", 2)).Ok);
  EXPECT_TRUE(ParseReal(std::string_view("1\0", 1)).Ok);
}

TEST(ParseReal, TinyValuesConvert) {
  // Nothing is too small: a subnormal double stays, below that the value is zero.
  const ParsedReal subnormal = ParseReal("0." + std::string(250, '0') + "1e-63");
  EXPECT_TRUE(subnormal.Ok);
  EXPECT_EQ(subnormal.Value, 1e-314);
  const ParsedReal below = ParseReal("-0." + std::string(300, '0') + "1e-63");
  EXPECT_TRUE(below.Ok);
  EXPECT_EQ(below.Value, 0);
  EXPECT_FALSE(std::signbit(below.Value));
}

TEST(ParseReal, MatchesCorrectRoundingForManyDigits) {
  // Random decimals of 1 to 17 significant digits against the C library's correctly rounded
  // conversion (in the "C" locale of this process).
  std::mt19937_64 rng(42);
  char text[64];
  char ref[64];
  for (int i = 0; i < 200000; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 17);
    std::uint64_t m = rng() % 100000000000000000ULL;
    std::string d = std::to_string(m);
    if (static_cast<int>(d.size()) > digits) d.resize(digits);
    const int point = static_cast<int>(rng() % (d.size() + 1));
    const int exp = static_cast<int>(rng() % 127) - 63;
    std::snprintf(text, sizeof text, "%s%.*s.%se%d", (rng() & 1) ? "-" : "", point, d.c_str(),
                  d.c_str() + point, exp);
    std::snprintf(ref, sizeof ref, "%s%.*s.%se%d", "", point, d.c_str(), d.c_str() + point, exp);
    const double expected = std::strtod(ref, nullptr);
    const ParsedReal r = ParseReal(text);
    if (expected >= 1.7014118346e38) continue;  // the limit has its own test
    ASSERT_TRUE(r.Ok) << text;
    ASSERT_EQ(std::fabs(r.Value), expected) << text;
  }
}

TEST(ParseReal, HalfwayCasesBeyondNineteenDigitsRoundCorrectly) {
  // 2^53 + 1 lies half-way between two doubles: the digits after the 19th decide.
  EXPECT_EQ(ParseReal("9007199254740993").Value, 9007199254740992.0);  // ties to even
  EXPECT_EQ(ParseReal("9007199254740993.000000000000000000001").Value, 9007199254740994.0);
  EXPECT_EQ(ParseReal("9007199254740992.999999999999999999999").Value, 9007199254740992.0);
  // More digits than the slow path keeps: the dropped non-zero digit still counts.
  const std::string long_tie = "9007199254740993." + std::string(800, '0') + "1";
  EXPECT_EQ(ParseReal(long_tie).Value, 9007199254740994.0);
  const std::string long_exact = "9007199254740993." + std::string(800, '0');
  EXPECT_EQ(ParseReal(long_exact).Value, 9007199254740992.0);
  EXPECT_EQ(ParseReal("0." + std::string(300, '0') + "1e63").Value, 1e-238);
}

TEST(ParseReal, IgnoresTheDecimalCommaLocale) {
  const char* const candidates[] = {"cs_CZ.UTF-8", "cs_CZ.utf8",  "de_DE.UTF-8",
                                    "de_DE.utf8",  "fr_FR.UTF-8", "cs_CZ"};
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  const char* found = nullptr;
  for (const char* name : candidates) {
    if (std::setlocale(LC_NUMERIC, name)) {
      found = name;
      break;
    }
  }
  if (!found) GTEST_SKIP() << "no locale with a decimal comma is installed";
  const bool comma = std::localeconv()->decimal_point[0] == ',';
  const ParsedReal point = ParseReal("12.5");
  const ParsedReal with_comma = ParseReal("12,5");
  const ParsedReal slow = ParseReal("1.2345678901234567890123e-30");
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_TRUE(comma) << found;
  EXPECT_TRUE(point.Ok);
  EXPECT_EQ(point.Value, 12.5);
  EXPECT_FALSE(with_comma.Ok);
  EXPECT_TRUE(slow.Ok);
  EXPECT_EQ(slow.Value, 1.2345678901234567890123e-30);
}

}  // namespace
}  // namespace slx
