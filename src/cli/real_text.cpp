#include "cli/real_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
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

constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The two digits of `pair` (below 100) as the bytes they take in memory.
std::uint64_t DigitPair(std::uint64_t pair) {
  std::uint16_t bytes = 0;
  std::memcpy(&bytes, &kDigitPairs[2 * pair], 2);
  return bytes;
}

// The eight places of `fraction` (nonzero, below 10^8) at `out`, all of them; returns how many
// stay once its trailing zeros go. No loop, no branch on the digits, one store: the places are
// put together in a register (an 8-byte read of four 2-byte stores would wait for them).
int PutPlaces(char* out, std::uint64_t fraction) {
  const std::uint64_t p0 = DigitPair(fraction / 1'000'000);
  const std::uint64_t p1 = DigitPair(fraction / 10'000 % 100);
  const std::uint64_t p2 = DigitPair(fraction / 100 % 100);
  const std::uint64_t p3 = DigitPair(fraction % 100);
  constexpr bool kLittle = std::endian::native == std::endian::little;
  const std::uint64_t word =
      kLittle ? p0 | p1 << 16 | p2 << 32 | p3 << 48 : p0 << 48 | p1 << 32 | p2 << 16 | p3;
  std::memcpy(out, &word, sizeof word);
  const std::uint64_t nonzero = word ^ 0x3030303030303030;  // a byte per place, 0 for a '0'
  if constexpr (kLittle)
    return (63 - std::countl_zero(nonzero)) / 8 + 1;
  else
    return 8 - std::countr_zero(nonzero) / 8;
}

// The text of each number below 1000 in four bytes: its digits, then their count in the last.
constexpr std::array<char, 4000> kSmallNumbers = [] {
  std::array<char, 4000> texts{};
  for (std::size_t i = 0; i < 1000; ++i) {
    const std::size_t digits = i < 10 ? 1 : i < 100 ? 2 : 3;
    for (std::size_t d = 0, v = i; d < digits; ++d, v /= 10)
      texts[4 * i + digits - 1 - d] = static_cast<char>('0' + v % 10);
    texts[4 * i + 3] = static_cast<char>(digits);
  }
  return texts;
}();

// The digits of `units` (below 10^7): the few of a catalogue's values without a branch on
// their count.
char* PutUnits(char* p, std::uint64_t units) {
  if (units >= 1000) return std::to_chars(p, p + 8, units).ptr;
  const char* const text = &kSmallNumbers[4 * units];
  std::memcpy(p, text, 4);  // the count byte too: the point overwrites it
  return p + text[3];
}

}  // namespace

char* PutShortestReal(char* out, double x) {
  // |x| * 1e8 below 1e15: the product is near enough to its integer to round to it.
  if (!(std::fabs(x) < kBelowSixteenDigits / kScale)) return std::to_chars(out, out + 32, x).ptr;
  const double product = x * kScale;
  const auto scaled = static_cast<std::int64_t>(product + (product < 0 ? -0.5 : 0.5));
  if (static_cast<double>(scaled) / kScale != x) return std::to_chars(out, out + 32, x).ptr;
  const auto magnitude = static_cast<std::uint64_t>(scaled < 0 ? -scaled : scaled);
  const std::uint64_t units = magnitude / 100'000'000;
  const std::uint64_t fraction = magnitude % 100'000'000;
  // Places, and at least 0.001: the fixed text is shorter than the scientific, or as short, and
  // to_chars then takes the fixed one. Most of a catalogue's values; at most 17 bytes.
  if (fraction != 0 && magnitude >= 100'000) {
    // The sign without a branch: half of all declinations have one.
    *out = '-';
    char* p = PutUnits(out + (scaled < 0 ? 1 : 0), units);
    *p++ = '.';
    return p + PutPlaces(p, fraction);
  }
  char text[24] = {};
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
