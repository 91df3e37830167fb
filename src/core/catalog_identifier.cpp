#include "core/catalog_identifier.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace slx {
namespace {

// The digits of positions first..last (from 1), blanks around them dropped; empty when the field
// is blank or holds anything but digits.
std::string_view Digits(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  std::string_view f = line.substr(first - 1, last - first + 1);
  while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
  while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
  if (!std::all_of(f.begin(), f.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
  return f;
}

// The number `digits` gives (at most six digits, none of them blank).
std::uint32_t Number(std::string_view digits) {
  std::uint32_t n = 0;
  for (const char c : digits) n = n * 10 + static_cast<std::uint32_t>(c - '0');
  return n;
}

#if defined(__SSE2__)
// The line's first 16 bytes: where each is a blank and where a digit (bit i for byte i), and the
// low halves of their bytes, a digit's value and a blank's 0.
struct First16 {
  unsigned Blank;
  unsigned Digit;
  __m128i Values;
};
First16 ReadFirst16(std::string_view line) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data()));
  // Signed compares: a byte from 0x80 up is below '0' and no digit.
  const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                      _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
  return {static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))),
          static_cast<unsigned>(_mm_movemask_epi8(digit)), _mm_and_si128(v, _mm_set1_epi8(0x0F))};
}

// The bytes (from 0) of the parts of an identifier, as bit masks: all of them, the last of each
// part, and all but the first of each.
struct PartBytes {
  unsigned All;
  unsigned Last;
  unsigned Inner;
};
constexpr unsigned Bytes(unsigned first, unsigned last) {
  return ((2u << last) - 1) & ~((1u << first) - 1);
}
constexpr PartBytes kHipBytes{Bytes(8, 13), 1u << 13, Bytes(9, 13)};
constexpr PartBytes kTycBytes{Bytes(2, 5) | Bytes(7, 11) | Bytes(13, 13),
                              1u << 5 | 1u << 11 | 1u << 13, Bytes(3, 5) | Bytes(8, 11)};

// Whether each part is blanks followed by at least one digit, as the catalogues write their
// numbers: then a part's value is the sum of its bytes' low halves times their powers of ten.
bool RightAligned(const First16& f, PartBytes parts) {
  return ((f.Blank | f.Digit) & parts.All) == parts.All && (f.Digit & parts.Last) == parts.Last &&
         (f.Blank & f.Digit << 1 & parts.Inner) == 0;
}

// Sums of the 16 values times the weights, two bytes at a time: element i of the result is
// values[2i] * weights[2i] + values[2i + 1] * weights[2i + 1].
std::array<std::int32_t, 8> PairSums(__m128i values, const std::array<std::int16_t, 16>& weights) {
  const __m128i zero = _mm_setzero_si128();
  const auto* w = reinterpret_cast<const __m128i*>(weights.data());
  std::array<std::int32_t, 8> sums{};
  auto* out = reinterpret_cast<__m128i*>(sums.data());
  _mm_storeu_si128(out, _mm_madd_epi16(_mm_unpacklo_epi8(values, zero), _mm_loadu_si128(w)));
  _mm_storeu_si128(out + 1,
                   _mm_madd_epi16(_mm_unpackhi_epi8(values, zero), _mm_loadu_si128(w + 1)));
  return sums;
}

// Each digit's power of ten in its part: the HIP number at bytes 8-13; TYC1 at 2-5, TYC2 at 7-11
// and TYC3 at 13, each part's bytes summed in pairs of their own.
constexpr std::array<std::int16_t, 16> kHipWeights{0,  0, 0,    0,   0,  0, 0, 0,
                                                   10, 1, 1000, 100, 10, 1, 0, 0};
constexpr std::array<std::int16_t, 16> kTycWeights{0,    0,   1000, 100, 10, 1, 0, 10000,
                                                   1000, 100, 10,   1,   0,  1, 0, 0};

// PackedCatalogId when every part is written as the catalogues write them, all parts read at
// once (the identifier is read for every kept star); false for anything else, which the digits
// one by one then decide.
bool PackedInLayout(std::string_view line, std::uint32_t& packed) {
  if (line.size() < 16) return false;
  const First16 first = ReadFirst16(line);
  if (line[0] == 'H') {
    if (!RightAligned(first, kHipBytes)) return false;
    // Its first two digits, worth 10^5 and 10^4, are summed apart: past a 16-bit weight.
    const std::array<std::int32_t, 8> s = PairSums(first.Values, kHipWeights);
    packed = static_cast<std::uint32_t>(s[4] * 10000 + s[5] + s[6]);
    return true;
  }
  if (line[0] != 'T' || !RightAligned(first, kTycBytes)) return false;
  const std::array<std::int32_t, 8> s = PairSums(first.Values, kTycWeights);
  const auto tyc1 = static_cast<std::uint32_t>(s[1] + s[2]);
  const auto tyc2 = static_cast<std::uint32_t>(s[3] + s[4] + s[5]);
  if (tyc2 >= kTyc2Radix) return false;
  packed = kTycFlag | ((tyc1 * kTyc2Radix + tyc2) * 10 + static_cast<std::uint32_t>(s[6]));
  return true;
}
#else
// Without the vector compares a byte-by-byte test costs what the part-by-part reading does.
bool PackedInLayout(std::string_view /*line*/, std::uint32_t& /*packed*/) { return false; }
#endif

}  // namespace

std::uint32_t PackedCatalogId(std::string_view line) {
  std::uint32_t packed = 0;
  if (PackedInLayout(line, packed)) return packed;
  return PackedCatalogIdByDigits(line);
}

std::uint32_t PackedCatalogIdByDigits(std::string_view line) {
  if (line.empty()) return 0;
  if (line[0] == 'H') return Number(Digits(line, 9, 14));
  if (line[0] != 'T') return 0;
  const std::string_view t1 = Digits(line, 3, 6);
  const std::string_view t2 = Digits(line, 8, 12);
  const std::string_view t3 = Digits(line, 14, 14);
  if (t1.empty() || t2.empty() || t3.empty()) return 0;
  const std::uint32_t tyc2 = Number(t2);
  if (tyc2 >= kTyc2Radix) return 0;
  return kTycFlag | ((Number(t1) * kTyc2Radix + tyc2) * 10 + Number(t3));
}

CatalogId UnpackCatalogId(std::uint32_t packed) {
  if (packed == 0) return {};
  if ((packed & kTycFlag) == 0) return {CatalogIdKind::Hip, std::to_string(packed)};
  const std::uint32_t rest = packed & ~kTycFlag;
  const std::uint32_t tyc3 = rest % 10;
  const std::uint32_t tyc2 = rest / 10 % kTyc2Radix;
  const std::uint32_t tyc1 = rest / 10 / kTyc2Radix;
  return {CatalogIdKind::Tyc,
          std::to_string(tyc1) + "-" + std::to_string(tyc2) + "-" + std::to_string(tyc3)};
}

CatalogId CatalogIdentifier(std::string_view line) {
  if (line.empty()) return {};
  if (line[0] == 'H') {
    const std::string_view hip = Digits(line, 9, 14);
    if (hip.empty()) return {};
    return {CatalogIdKind::Hip, std::string(hip)};
  }
  if (line[0] == 'T') {
    const std::string_view t1 = Digits(line, 3, 6);
    const std::string_view t2 = Digits(line, 8, 12);
    const std::string_view t3 = Digits(line, 14, 14);
    if (t1.empty() || t2.empty() || t3.empty()) return {};
    std::string text;
    text.reserve(t1.size() + t2.size() + t3.size() + 2);
    text.append(t1).append("-").append(t2).append("-").append(t3);
    return {CatalogIdKind::Tyc, std::move(text)};
  }
  return {};
}

}  // namespace slx
