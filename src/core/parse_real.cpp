#include "core/parse_real.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace slx {
namespace {

constexpr int kMaxExponent = 63;
// Enough digits to decide the rounding of any decimal to a double; beyond them a sticky digit
// stands for the dropped ones.
constexpr int kMaxSlowDigits = 767;
// The smallest magnitude that rounds to 2^127 at 40 significant bits (half away from zero):
// no 6-byte real holds it.
constexpr double kTooLarge = 0x1.ffffffffffp+126;

constexpr std::array<double, 23> kExactPowers = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The correctly rounded value of the digits in [begin, end) (a point among them is skipped)
// times 10^exponent, for the cases the fast path cannot take.
double SlowValue(std::string_view digits, int exponent) {
  std::array<char, kMaxSlowDigits + 16> buf;
  std::size_t len = 0;
  long long exp10 = exponent;
  bool seen_point = false;
  bool dropped_nonzero = false;
  for (char c : digits) {
    if (c == '.') {
      seen_point = true;
      continue;
    }
    if (seen_point) --exp10;
    if (len == 0 && c == '0') continue;  // leading zeros carry nothing
    if (len < kMaxSlowDigits) {
      buf[len++] = c;
    } else {
      ++exp10;
      if (c != '0') dropped_nonzero = true;
    }
  }
  if (len == 0) return 0;
  if (dropped_nonzero) {  // a sticky digit below the last kept one keeps ties from rounding down
    buf[len++] = '1';
    --exp10;
  }
  buf[len++] = 'e';
  const auto [ptr, ec] = std::to_chars(buf.data() + len, buf.data() + buf.size(), exp10);
  double value = 0;
  const auto result = std::from_chars(buf.data(), ptr, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Decimal magnitude of the number decides between overflow and underflow.
    const long long magnitude = exp10 + static_cast<long long>(len);
    return magnitude > 0 ? HUGE_VAL : 0.0;
  }
  (void)ec;
  return value;
}

}  // namespace

ParsedReal ParseReal(std::string_view text) {
  constexpr ParsedReal kFail{0, false};
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && *p == ' ') ++p;
  if (p == end) return kFail;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  const char* const digits_begin = p;
  // Every digit goes into the mantissa, leading zeros included; more than 19 digits in all
  // could overflow it and send the value to the slow path.
  std::uint64_t mantissa = 0;
  const char* const int_begin = p;
  for (; p < end && IsDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  const bool has_int = p != int_begin;
  bool has_point = false;
  int scale = 0;  // value = mantissa * 10^(scale + exponent)
  if (p < end && *p == '.') {
    has_point = true;
    const char* const frac_begin = ++p;
    for (; p < end && IsDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    scale = -static_cast<int>(std::min<std::ptrdiff_t>(p - frac_begin, 1000));
  }
  const std::ptrdiff_t digit_count = (p - digits_begin) - (has_point ? 1 : 0);
  const bool dropped = digit_count > 19;
  if (!has_int && !has_point) return kFail;
  const char* const digits_end = p;
  int exponent = 0;
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool exp_negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
      exp_negative = *p == '-';
      ++p;
    }
    if (p == end || !IsDigit(*p)) return kFail;
    for (; p < end && IsDigit(*p); ++p) {
      exponent = exponent * 10 + (*p - '0');
      if (exponent > kMaxExponent) return kFail;
    }
    if (exp_negative) exponent = -exponent;
  }
  if (p != end) return kFail;

  double value;
  const int exp10 = scale + exponent;
  if (!dropped && mantissa == 0) {
    value = 0;
  } else if (!dropped && mantissa <= (std::uint64_t{1} << 53) && exp10 >= -22 && exp10 <= 22) {
    // Both operands exact: one correctly rounded operation.
    const double m = static_cast<double>(mantissa);
    value = exp10 >= 0 ? m * kExactPowers[exp10] : m / kExactPowers[-exp10];
  } else {
    value = SlowValue(std::string_view(digits_begin, digits_end - digits_begin), exponent);
  }
  if (!(value < kTooLarge)) return kFail;
  if (value == 0) return {0, true};  // never a negative zero
  return {negative ? -value : value, true};
}

}  // namespace slx
