#include "core/field_real.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace slx {
namespace {

// Bit for bit: a -0 or another NaN payload would pass a comparison of values.
void ExpectSameAsParseReal(std::string_view text, const ParsedReal& got) {
  const ParsedReal want = ParseReal(text);
  EXPECT_EQ(got.Ok, want.Ok) << '"' << text << '"';
  EXPECT_EQ(std::bit_cast<std::uint64_t>(got.Value), std::bit_cast<std::uint64_t>(want.Value))
      << '"' << text << "\": " << got.Value << " against " << want.Value;
}

enum class Decided { Here, ByParseReal };

struct Case {
  const char* text;
  Decided decided;
};

class CommonForms : public ::testing::TestWithParam<Case> {};

TEST_P(CommonForms, DecideWhatTheyCanAndAgreeWithParseReal) {
  const Case& c = GetParam();
  ParsedReal fast{-1, true};
  const bool here = ParseCommonReal(c.text, fast);
  EXPECT_EQ(here, c.decided == Decided::Here) << '"' << c.text << '"';
  if (here) ExpectSameAsParseReal(c.text, fast);
  ExpectSameAsParseReal(c.text, ParseFieldReal(c.text));
}

constexpr Decided kHere = Decided::Here;
constexpr Decided kParseReal = Decided::ByParseReal;

INSTANTIATE_TEST_SUITE_P(
    Table, CommonForms,
    ::testing::Values(
        // the fields as the catalogues hold them
        Case{"000.05331696", kHere}, Case{"+38.30408636", kHere}, Case{"-44.29029741", kHere},
        Case{"359.99999999", kHere}, Case{"   4.1", kHere}, Case{"  -2.5", kHere},
        Case{" 7.739", kHere}, Case{" 6.53", kHere}, Case{"       6.53", kHere},
        Case{"   12.", kHere}, Case{"  12", kHere}, Case{"007.50", kHere},
        // blanks only, nothing at all: no value
        Case{"      ", kHere}, Case{"", kHere},
        // signs: zero stays unsigned whatever its sign
        Case{"-0", kHere}, Case{"-0.000", kHere}, Case{"+0.0", kHere}, Case{"-.5", kHere},
        Case{"+", kParseReal}, Case{"-", kParseReal}, Case{"  -", kParseReal},
        Case{"++1", kParseReal}, Case{"+-1", kParseReal}, Case{"- 1", kParseReal},
        // no digits: a lone point reads as 0 in ParseReal, which decides it
        Case{".", kParseReal}, Case{"-.", kParseReal}, Case{"  .", kParseReal},
        // blanks inside or after, other characters
        Case{"12.5 ", kParseReal}, Case{" 0.000 6.53", kParseReal}, Case{"1 2", kParseReal},
        Case{"\t12.5", kParseReal}, Case{"1,5", kParseReal}, Case{"1.2.3", kParseReal},
        Case{"12a", kParseReal},
        Case{"\x80"
             "1",
             kParseReal},
        Case{"1\xff", kParseReal},
        // exponents are ParseReal's
        Case{"1E3", kParseReal}, Case{"25e-1", kParseReal}, Case{"1e", kParseReal},
        Case{".e5", kParseReal}, Case{"1e64", kParseReal},
        // 15 digits are exact here; more need ParseReal's correct rounding
        Case{"999999999999999", kHere}, Case{"0.00000000000001", kHere},
        Case{"-9.99999999999999", kHere}, Case{"0.10000000000000", kHere},
        Case{"9007199254740993", kParseReal},
        Case{"0.1000000000000000055511151231257827", kParseReal},
        Case{"000000000000000001", kParseReal}, Case{"1234567890.1234567", kParseReal}));

TEST(CommonForms, RandomFieldsAgreeWithParseReal) {
  // Texts built from the characters the grammar turns on, in field widths, so that both the
  // decided forms and the near misses come up often.
  std::mt19937 rng(5);
  const std::string alphabet = "          0123456789012345678901234567890123456789..+-eE";
  for (int i = 0; i < 200000; ++i) {
    std::string text(rng() % 20, ' ');
    for (char& c : text) c = alphabet[rng() % alphabet.size()];
    ParsedReal fast;
    if (ParseCommonReal(text, fast)) ExpectSameAsParseReal(text, fast);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(CommonForms, FixedWidthsAgreeWithParseReal) {
  // The widths of the catalogue's columns, read in place as the scan reads them.
  std::mt19937 rng(6);
  const std::string alphabet = "      0123456789012345678901234567890123456789..+-eE";
  auto random_text = [&](std::size_t width) {
    std::string text(width, ' ');
    for (char& c : text) c = alphabet[rng() % alphabet.size()];
    return text;
  };
  for (int i = 0; i < 100000; ++i) {
    const std::string t12 = random_text(12), t6 = random_text(6), t11 = random_text(11);
    ExpectSameAsParseReal(t12, ParseFieldReal<12>(t12.data()));
    ExpectSameAsParseReal(t6, ParseFieldReal<6>(t6.data()));
    ExpectSameAsParseReal(t11, ParseFieldReal<11>(t11.data()));
    if (::testing::Test::HasFailure()) return;
  }
  for (const char* text : {"000.05331696", "+38.30408636", "-44.29029741", "      "}) {
    const std::string t12 = std::string(12 - std::strlen(text), ' ') + text;
    ExpectSameAsParseReal(t12, ParseFieldReal<12>(t12.data()));
  }
}

}  // namespace
}  // namespace slx
