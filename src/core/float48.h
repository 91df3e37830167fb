// Float48: the 6-byte real of the star data files. Byte 0 is the exponent E with bias 129
// (E = 0 is zero whatever the other bytes hold), bytes 1-5 a 39-bit fraction with a hidden
// leading 1, the top bit of byte 5 the sign. 40 significant bits, magnitudes 2^-128 up to
// (2 - 2^-39) * 2^126.
#pragma once

#include <array>
#include <cstdint>

namespace slx {

using Float48Bytes = std::array<std::uint8_t, 6>;

// Largest finite magnitude, (2 - 2^-39) * 2^126.
inline constexpr double kFloat48Max = 0x1.fffffffffep+126;

// Encodes `x` rounded to 40 significant bits, exact halves of the last bit away from zero.
// Magnitudes that round below 2^-128 give zero; zero of either sign gives six zero bytes.
// Values with no encoding: a magnitude that reaches 2^127 after rounding, or an infinity,
// saturates to the largest finite value with the sign of `x`; NaN gives zero.
Float48Bytes EncodeFloat48(double x);

// Decodes six bytes; exact for every encoding.
double DecodeFloat48(const std::uint8_t* bytes);
inline double DecodeFloat48(const Float48Bytes& bytes) { return DecodeFloat48(bytes.data()); }

}  // namespace slx
