// The conversion of one catalogue field: the forms the catalogues hold decided here, inline,
// everything else by ParseReal. The result is ParseReal's, bit for bit, for any text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/parse_real.h"

namespace slx {

// At most this many digits: the mantissa is then below 2^53 and the scale within 10^-15, so one
// division by an exact power of ten is the correctly rounded value (ParseReal's own exact case).
inline constexpr int kCommonFormDigits = 15;

namespace field_real_detail {

// One pass over the characters, the same test at every position, so that a loop of constant
// length unrolls into one branch per column, each of which the catalogue's fixed layout makes
// predictable.
inline bool ParseCommon(const char* p, std::size_t n, ParsedReal& out) {
  static constexpr std::array<double, kCommonFormDigits + 1> kPowers = {
      1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::uint64_t mantissa = 0;
  int digits = 0;
  int fraction = 0;      // digits after the point
  bool started = false;  // past the leading blanks
  bool negative = false;
  bool point = false;
#pragma GCC unroll 16
  for (std::size_t i = 0; i < n; ++i) {
    const char c = p[i];
    const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
    if (digit < 10) {
      mantissa = mantissa * 10 + digit;
      ++digits;
      fraction += point ? 1 : 0;
      started = true;
    } else if (c == ' ' && !started) {
    } else if ((c == '+' || c == '-') && !started) {
      negative = c == '-';
      started = true;
    } else if (c == '.' && !point) {
      point = true;
      started = true;
    } else {
      return false;
    }
  }
  if (!started) {  // blanks only: no value
    out = ParsedReal{};
    return true;
  }
  if (digits == 0 || digits > kCommonFormDigits) return false;
  if (mantissa == 0) {  // never a negative zero
    out = ParsedReal{0, true};
    return true;
  }
  double value = static_cast<double>(mantissa);
  if (fraction > 0) value /= kPowers[fraction];
  out = ParsedReal{negative ? -value : value, true};
  return true;
}

}  // namespace field_real_detail

// Decides the common forms: blanks only (no value), or blanks, an optional sign and 1 to 15
// digits with at most one point among or after them, nothing after. Returns false for anything
// else (exponents, inner or trailing blanks, a lone point, more digits), which ParseReal decides.
inline bool ParseCommonReal(std::string_view text, ParsedReal& out) {
  return field_real_detail::ParseCommon(text.data(), text.size(), out);
}

// The same for a text of exactly `Width` characters at `p`, unrolled.
template <std::size_t Width>
inline bool ParseCommonReal(const char* p, ParsedReal& out) {
  return field_real_detail::ParseCommon(p, Width, out);
}

// ParseReal(text), with the common forms decided without it.
inline ParsedReal ParseFieldReal(std::string_view text) {
  ParsedReal result;
  if (ParseCommonReal(text, result)) return result;
  return ParseReal(text);
}

template <std::size_t Width>
inline ParsedReal ParseFieldReal(const char* p) {
  ParsedReal result;
  if (ParseCommonReal<Width>(p, result)) return result;
  return ParseReal(std::string_view(p, Width));
}

}  // namespace slx
