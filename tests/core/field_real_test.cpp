#include "core/field_real.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "core_test_util.h"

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
  const char* Text;
  Decided By;
};

class CommonForms : public ::testing::TestWithParam<Case> {};

TEST_P(CommonForms, DecideWhatTheyCanAndAgreeWithParseReal) {
  const Case& c = GetParam();
  ParsedReal fast{-1, true};
  const bool here = ParseCommonReal(c.Text, fast);
  EXPECT_EQ(here, c.By == Decided::Here) << '"' << c.Text << '"';
  if (here) ExpectSameAsParseReal(c.Text, fast);
  ExpectSameAsParseReal(c.Text, ParseFieldReal(c.Text));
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

// The text placed at the end of a line-like buffer, so that the vector step has its 16 bytes
// before the field's end, and the bytes in front of the field are not blanks or digits.
template <std::size_t Width, std::size_t Point>
void ExpectPointPlacedAgrees(const std::string& text) {
  ASSERT_EQ(text.size(), Width);
  const std::string line = std::string(16, '|') + text;
  ExpectSameAsParseReal(text, ParseFixedPointField<Width, Point>(line.data() + line.size()));
}

TEST(PointPlacedFields, TheCatalogueFormsAndTheirNearMissesAgreeWithParseReal) {
  for (const char* text :
       {"000.05331696", "+38.30408636", "-44.29029741", "359.99999999", "-00.00000000",
        "+00.00000001", "  1.23456789", " -1.23456789", "   .23456789", "  -.23456789",
        "-  .23456789", " - 1.2345678", "--1.23456789", "1.234567890.", "12.345678901",
        "000.0533169 ", "000.053316 6", "000,05331696", "            ", "+           "})
    ExpectPointPlacedAgrees<12, 3>(text);
  for (const char* text :
       {"   2.2", "  -1.3", "  13.8", " -14.7", " 123.4", "-123.4", "    .5", "   -.5", "  +0.0",
        "  -0.0", "      ", "   2.2 ", "  2 .2", "   2.x", "  22.", "   2e1"}) {
    const std::string t(text);
    if (t.size() == 6) ExpectPointPlacedAgrees<6, 4>(t);
  }
  for (const char* text : {"11.77", " 6.53", "-1.25", "+9.99", " .53", "  .53", "1 .53", "11.7 "})
    if (std::strlen(text) == 5) ExpectPointPlacedAgrees<5, 2>(text);
}

TEST(PointPlacedFields, RandomTextsAgreeWithParseReal) {
  // Each character mostly the layout's own (blank, sign, digit or point where the catalogue has
  // them), sometimes another one from the grammar or outside it.
  std::mt19937 rng(7);
  const std::string other = " +-.0123456789eE,x\t";
  const auto near_layout = [&](const std::string& layout) {
    return testing::NearLayout(rng, layout, other, 6);
  };
  for (int i = 0; i < 100000; ++i) {
    ExpectPointPlacedAgrees<12, 3>(near_layout("ddd.dddddddd"));
    ExpectPointPlacedAgrees<12, 3>(near_layout("sdd.dddddddd"));
    ExpectPointPlacedAgrees<6, 4>(near_layout("  sd.d"));
    ExpectPointPlacedAgrees<6, 2>(near_layout("sd.ddd"));
    ExpectPointPlacedAgrees<5, 2>(near_layout("sd.dd"));
    ExpectPointPlacedAgrees<16, 1>(near_layout("d.dddddddddddddd"));
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace slx
