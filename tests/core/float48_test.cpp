/*
 * Checks the six-byte real codec in both directions, mostly by turning encoded bytes into hex text
 * and comparing that with strings worked out by hand. The layout tested puts the exponent E in the
 * first byte, then 39 fraction bits from low to high, with the sign in the top bit of the last
 * byte. A value is (1 + F / 2^39) * 2^(E - 129), and E = 0 means zero. Fixed cases cover the edges
 * of range and rounding; two seeded random loops then check round trips and the error bound in
 * between.
 */
#include "core/float48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace slx {
namespace {

// Each byte prints as two digits and a blank, which with the final NUL fills buf exactly. The last
// blank is dropped so the text can equal the literals in the tests.
std::string Hex(const Float48Bytes& b) {
  std::string s;
  char buf[4];
  for (std::uint8_t x : b) {
    std::snprintf(buf, sizeof buf, "%02X ", x);
    s += buf;
  }
  s.pop_back();
  return s;
}

struct Example {
  double Value;
  const char* Bytes;
};

class Float48Examples : public ::testing::TestWithParam<Example> {};

TEST_P(Float48Examples, EncodesToTheBytesAndDecodesBack) {
  const Example& e = GetParam();
  const Float48Bytes encoded = EncodeFloat48(e.Value);
  EXPECT_EQ(Hex(encoded), e.Bytes) << e.Value;
  const double decoded = DecodeFloat48(encoded);
  if (e.Value == 0.1) {
    // 0.1 has no exact encoding: the nearest 40-bit value, within half a unit of its last bit.
    EXPECT_NEAR(decoded, 0.1, std::ldexp(1.0, -4 - 40));
    // Proves that the tolerance above was needed: 0.1 as a double has more significant bits than
    // the 40 kept.
    EXPECT_NE(decoded, 0.1);
  } else {
    EXPECT_EQ(decoded, e.Value);
  }
}

// Worked for -90: 90 = 1.40625 * 2^6, so E = 129 + 6 = 135 = 87 hex. The fraction 0.40625 * 128 =
// 52 = 34 hex goes into the last byte, and the sign adds 80 hex, giving B4.
INSTANTIATE_TEST_SUITE_P(
    Worked, Float48Examples,
    ::testing::Values(Example{0, "00 00 00 00 00 00"}, Example{1.0, "81 00 00 00 00 00"},
                      Example{1.5, "81 00 00 00 00 40"}, Example{-2, "82 00 00 00 00 80"},
                      Example{10, "84 00 00 00 00 20"}, Example{20, "85 00 00 00 00 20"},
                      Example{90, "87 00 00 00 00 34"}, Example{-90, "87 00 00 00 00 B4"},
                      Example{360, "89 00 00 00 00 34"}, Example{0.1, "7D CD CC CC CC 4C"}));

TEST(Float48, NegativeZeroIsSixZeroBytes) {
  EXPECT_EQ(Hex(EncodeFloat48(-0.0)), "00 00 00 00 00 00");
}

TEST(Float48, ExponentZeroIsZeroWhateverTheOtherBytes) {
  const std::uint8_t bytes[6] = {0x00, 0xFF, 0x12, 0x34, 0x56, 0xFF};
  const double v = DecodeFloat48(bytes);
  EXPECT_EQ(v, 0);
  // -0.0 compares equal to 0, so only the sign bit shows that the set top bit of the last byte was
  // ignored.
  EXPECT_FALSE(std::signbit(v));
}

TEST(Float48, BoundaryExponents) {
  // E = 1, F = 0: 2^-128; E = 255, F all ones: the largest value.
  const std::uint8_t smallest[6] = {0x01, 0, 0, 0, 0, 0};
  EXPECT_EQ(DecodeFloat48(smallest), std::ldexp(1.0, -128));
  EXPECT_EQ(Hex(EncodeFloat48(std::ldexp(1.0, -128))), "01 00 00 00 00 00");
  const std::uint8_t largest[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  EXPECT_EQ(DecodeFloat48(largest), kFloat48Max);
  EXPECT_EQ(kFloat48Max, std::ldexp(2.0 - std::ldexp(1.0, -39), 126));
  EXPECT_EQ(Hex(EncodeFloat48(kFloat48Max)), "FF FF FF FF FF 7F");
  EXPECT_EQ(Hex(EncodeFloat48(-kFloat48Max)), "FF FF FF FF FF FF");
}

TEST(Float48, RoundingHalfUpCarriesIntoTheExponent) {
  const double ulp = std::ldexp(1.0, -39);  // last fraction bit at exponent 0
  // 1 + half an ulp rounds up, away from zero; just below half rounds down.
  EXPECT_EQ(Hex(EncodeFloat48(1 + ulp / 2)), "81 01 00 00 00 00");
  // 2^-52 is the spacing of doubles just above 1, so this is the nearest double below the tie.
  EXPECT_EQ(Hex(EncodeFloat48(1 + ulp / 2 - std::ldexp(1.0, -52))), "81 00 00 00 00 00");
  EXPECT_EQ(Hex(EncodeFloat48(-(1 + ulp / 2))), "81 01 00 00 00 80");
  // 2 - half an ulp: the fraction rounds to 2^39, so F = 0 and E grows: the encoding of 2.
  EXPECT_EQ(Hex(EncodeFloat48(2 - ulp / 2)), "82 00 00 00 00 00");
  EXPECT_EQ(Hex(EncodeFloat48(2 - ulp)), "81 FF FF FF FF 7F");
}

TEST(Float48, TinyValuesBecomeZero) {
  // Half the smallest value does not round up to it: the exponent is already one too low.
  EXPECT_EQ(Hex(EncodeFloat48(std::ldexp(1.0, -129))), "00 00 00 00 00 00");
  EXPECT_EQ(Hex(EncodeFloat48(-1e-300)), "00 00 00 00 00 00");
  EXPECT_EQ(Hex(EncodeFloat48(std::numeric_limits<double>::denorm_min())), "00 00 00 00 00 00");
  // Just below 2^-128 by less than half an ulp rounds up to the smallest value.
  EXPECT_EQ(Hex(EncodeFloat48(std::ldexp(1.0, -128) * (1 - std::ldexp(1.0, -45)))),
            "01 00 00 00 00 00");
}

TEST(Float48, ValuesWithoutEncodingSaturateAndNaNIsZero) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(Hex(EncodeFloat48(inf)), "FF FF FF FF FF 7F");
  EXPECT_EQ(Hex(EncodeFloat48(-inf)), "FF FF FF FF FF FF");
  EXPECT_EQ(Hex(EncodeFloat48(std::ldexp(1.0, 127))), "FF FF FF FF FF 7F");
  EXPECT_EQ(Hex(EncodeFloat48(-1e300)), "FF FF FF FF FF FF");
  // Rounds up to 2^127 at 40 bits: no encoding either.
  EXPECT_EQ(Hex(EncodeFloat48(std::ldexp(2.0 - std::ldexp(1.0, -40), 126))), "FF FF FF FF FF 7F");
  EXPECT_EQ(Hex(EncodeFloat48(std::numeric_limits<double>::quiet_NaN())), "00 00 00 00 00 00");
}

TEST(Float48, EveryEncodingWithNonZeroExponentRoundTrips) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; ++i) {
    Float48Bytes b;
    const std::uint64_t w = rng();
    for (int k = 0; k < 6; ++k) b[k] = static_cast<std::uint8_t>(w >> (8 * k));
    // With E = 0 the other bytes are lost in decoding, so such a pattern could not come back
    // unchanged.
    if (b[0] == 0) b[0] = 1;
    if (i < 512) b[0] = static_cast<std::uint8_t>(i % 2 ? 1 : 255);  // the extreme exponents
    const double v = DecodeFloat48(b);
    ASSERT_EQ(Hex(EncodeFloat48(v)), Hex(b)) << v;
  }
}

TEST(Float48, EncodingIsTheNearest40BitValue) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  for (int i = 0; i < 100000; ++i) {
    // Gives -125 to 124, inside the encodable -128 to 126 even after a carry, so neither zeroing
    // nor saturation can disturb the error bound.
    const int exp = static_cast<int>(rng() % 250) - 125;
    const double x = std::ldexp(mantissa(rng), exp);
    const double back = DecodeFloat48(EncodeFloat48(x));
    ASSERT_LE(std::fabs(back - x), std::ldexp(1.0, exp - 40)) << x;
  }
}

}  // namespace
}  // namespace slx
