// The conversion of one catalogue field: the forms the catalogues hold decided here, inline,
// everything else by ParseReal. The result is ParseReal's, bit for bit, for any text.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/parse_real.h"

namespace slx {

// At most this many digits: the mantissa is then below 2^53 and the scale within 10^-15, so one
// division by an exact power of ten is the correctly rounded value (ParseReal's own exact case).
inline constexpr int kCommonFormDigits = 15;

// Decides the common forms: blanks only (no value), or blanks, an optional sign and 1 to 15
// digits with at most one point among or after them, nothing after. Returns false for anything
// else (exponents, inner or trailing blanks, a lone point, more digits), which ParseReal decides.
inline bool ParseCommonReal(std::string_view text, ParsedReal& out) {
  static constexpr std::array<double, kCommonFormDigits + 1> kPowers = {
      1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && *p == ' ') ++p;
  if (p == end) {
    out = ParsedReal{};
    return true;
  }
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  std::uint64_t mantissa = 0;
  int digits = 0;
  const char* point = nullptr;
  for (; p < end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit < 10) {
      mantissa = mantissa * 10 + digit;
      ++digits;
    } else if (*p == '.' && point == nullptr) {
      point = p;
    } else {
      return false;
    }
  }
  if (digits == 0 || digits > kCommonFormDigits) return false;
  if (mantissa == 0) {  // never a negative zero
    out = ParsedReal{0, true};
    return true;
  }
  double value = static_cast<double>(mantissa);
  if (point != nullptr) value /= kPowers[end - point - 1];
  out = ParsedReal{negative ? -value : value, true};
  return true;
}

// ParseReal(text), with the common forms decided without it.
inline ParsedReal ParseFieldReal(std::string_view text) {
  ParsedReal result;
  if (ParseCommonReal(text, result)) return result;
  return ParseReal(text);
}

}  // namespace slx
