#include "cli/real_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace slx {
namespace {

// The places tried: a catalogue prints at most eight (RA and Dec), a table's decimals seldom
// more. A double that is a decimal of at most this many places and fewer than 16 digits has
// that decimal as its one shortest text: no other of 15 digits or fewer reads as the same double.
constexpr int kPlaces = 8;
constexpr double kScale = 1e8;
constexpr std::int64_t kBelowSixteenDigits = 1'000'000'000'000'000;

int DigitCount(std::uint64_t n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

}  // namespace

char* PutShortestReal(char* out, double x) {
  // |x| * 1e8 below 1e15: the product is near enough to its integer to round to it.
  if (!(std::fabs(x) < kBelowSixteenDigits / kScale)) return std::to_chars(out, out + 32, x).ptr;
  const std::int64_t scaled = std::llrint(x * kScale);
  if (static_cast<double>(scaled) / kScale != x) return std::to_chars(out, out + 32, x).ptr;
  const bool negative = std::signbit(x);
  std::uint64_t n = static_cast<std::uint64_t>(scaled < 0 ? -scaled : scaled);
  int places = kPlaces;
  while (places > 0 && n % 10 == 0) {
    n /= 10;
    --places;
  }
  // n * 10^-places: its digits, and those that carry value (the integer's trailing zeros not).
  const int digits = DigitCount(n);
  std::uint64_t significant = n;
  int zeros = 0;
  while (significant >= 10 && significant % 10 == 0) {
    significant /= 10;
    ++zeros;
  }
  const int kept = digits - zeros;
  const int exponent = digits - 1 - places;
  const int fixed = places == 0 ? digits : digits > places ? digits + 1 : places + 2;
  const int scientific =
      kept + (kept > 1 ? 1 : 0) + 2 + (exponent >= 100 || exponent <= -100 ? 3 : 2);
  char* p = out;
  if (negative) *p++ = '-';
  char text[24];
  const int length = static_cast<int>(std::to_chars(text, text + sizeof text, n).ptr - text);
  if (scientific < fixed) {
    *p++ = text[0];
    if (kept > 1) {
      *p++ = '.';
      std::memcpy(p, text + 1, static_cast<std::size_t>(kept - 1));
      p += kept - 1;
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    const int e = exponent < 0 ? -exponent : exponent;
    if (e >= 100) *p++ = static_cast<char>('0' + e / 100);
    *p++ = static_cast<char>('0' + e / 10 % 10);
    *p++ = static_cast<char>('0' + e % 10);
    return p;
  }
  if (places == 0) {
    std::memcpy(p, text, static_cast<std::size_t>(length));
    return p + length;
  }
  if (length > places) {
    const int whole = length - places;
    std::memcpy(p, text, static_cast<std::size_t>(whole));
    p += whole;
    *p++ = '.';
    std::memcpy(p, text + whole, static_cast<std::size_t>(places));
    return p + places;
  }
  *p++ = '0';
  *p++ = '.';
  std::memset(p, '0', static_cast<std::size_t>(places - length));
  p += places - length;
  std::memcpy(p, text, static_cast<std::size_t>(length));
  return p + length;
}

}  // namespace slx
