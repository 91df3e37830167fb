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

}  // namespace

char* PutShortestReal(char* out, double x) {
  // |x| * 1e8 below 1e15: the product is near enough to its integer to round to it.
  if (!(std::fabs(x) < kBelowSixteenDigits / kScale)) return std::to_chars(out, out + 32, x).ptr;
  const double product = x * kScale;
  const auto scaled = static_cast<std::int64_t>(product + (product < 0 ? -0.5 : 0.5));
  if (static_cast<double>(scaled) / kScale != x) return std::to_chars(out, out + 32, x).ptr;
  char text[24] = {};
  const auto magnitude = static_cast<std::uint64_t>(scaled < 0 ? -scaled : scaled);
  int length = static_cast<int>(std::to_chars(text, text + sizeof text, magnitude).ptr - text);
  // The text is magnitude * 10^-places; its trailing zeros go while there are places.
  int places = kPlaces;
  while (places > 0 && length > 1 && text[length - 1] == '0') {
    --length;
    --places;
  }
  if (length == 1 && text[0] == '0') places = 0;
  // The digits that carry value: an integer's trailing zeros do not.
  int kept = length;
  while (kept > 1 && text[kept - 1] == '0') --kept;
  const int exponent = length - 1 - places;
  const int fixed = places == 0 ? length : length > places ? length + 1 : places + 2;
  const int scientific =
      kept + (kept > 1 ? 1 : 0) + 2 + (exponent >= 100 || exponent <= -100 ? 3 : 2);
  char* p = out;
  if (std::signbit(x)) *p++ = '-';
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
