#include "core/float48.h"

#include <bit>
#include <cmath>

namespace slx {
namespace {

constexpr int kBias = 129;
constexpr int kFractionBits = 39;
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFractionBits) - 1;

Float48Bytes Pack(unsigned exponent, std::uint64_t fraction, bool negative) {
  const std::uint64_t w = exponent | (fraction << 8) | (std::uint64_t{negative} << 47);
  Float48Bytes out;
  for (int i = 0; i < 6; ++i) out[i] = static_cast<std::uint8_t>(w >> (8 * i));
  return out;
}

}  // namespace

Float48Bytes EncodeFloat48(double x) {
  if (std::isnan(x) || x == 0) return Float48Bytes{};
  const bool negative = std::signbit(x);
  if (std::isinf(x)) return Pack(255, kFractionMask, negative);
  int e = 0;
  const double f = std::frexp(std::fabs(x), &e);  // |x| = f * 2^e, 0.5 <= f < 1
  const double m = 2 * f;                         // |x| = m * 2^(e-1), 1 <= m < 2
  int k = e - 1;
  // (m - 1) * 2^39 is exact, and so is adding a half: its lowest bit is 2^-13.
  std::uint64_t fraction =
      static_cast<std::uint64_t>(std::floor(std::ldexp(m - 1, kFractionBits) + 0.5));
  if (fraction > kFractionMask) {  // rounded up to 2: carry into the exponent
    fraction = 0;
    ++k;
  }
  const int exponent = k + kBias;
  if (exponent < 1) return Float48Bytes{};
  if (exponent > 255) return Pack(255, kFractionMask, negative);
  return Pack(static_cast<unsigned>(exponent), fraction, negative);
}

double DecodeFloat48(const std::uint8_t* bytes) {
  const unsigned exponent = bytes[0];
  if (exponent == 0) return 0;
  std::uint64_t fraction = 0;
  for (int i = 5; i >= 1; --i) fraction = (fraction << 8) | bytes[i];
  const std::uint64_t sign = (fraction >> 39) & 1;
  fraction &= kFractionMask;
  // Every encoding is a normal double (2^-128 .. 2^127): its bits are put together directly, the
  // exponent rebiased and the 39 fraction bits moved to the top of the double's 52. Stars are
  // decoded by the million; the ldexp calls took most of a load.
  const std::uint64_t bits = (sign << 63) | (std::uint64_t{exponent - kBias + 1023} << 52) |
                             (fraction << (52 - kFractionBits));
  return std::bit_cast<double>(bits);
}

}  // namespace slx
