#include "core/catalog_identifier.h"

#include <algorithm>
#include <cstring>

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
// The eight bytes of `line` from `at`, the first in the lowest bits (the CPU is little-endian).
std::uint64_t Word(std::string_view line, std::size_t at) {
  std::uint64_t w = 0;
  std::memcpy(&w, line.data() + at, sizeof w);
  return w;
}

// Bit i set where byte i of the line's first 16 is a blank, and where it is a digit.
struct ByteKinds {
  unsigned Blank = 0;
  unsigned Digit = 0;
};
ByteKinds KindsOfFirst16(std::string_view line) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data()));
  // Signed compares: a byte from 0x80 up is below '0' and no digit.
  const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                      _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
  return {static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))),
          static_cast<unsigned>(_mm_movemask_epi8(digit))};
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
// numbers: then a part's value is the low halves of its bytes, a blank's being 0.
bool RightAligned(ByteKinds k, PartBytes parts) {
  return ((k.Blank | k.Digit) & parts.All) == parts.All && (k.Digit & parts.Last) == parts.Last &&
         (k.Blank & k.Digit << 1 & parts.Inner) == 0;
}

// The number of eight digit values, one a byte, the first in the lowest byte.
std::uint32_t EightDigits(std::uint64_t v) {
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF;
  return static_cast<std::uint32_t>(v * 10000 + (v >> 32));
}

// PackedCatalogId when every part is written as the catalogues write them, all parts read at
// once (the identifier is read for every kept star); false for anything else, which the digits
// one by one then decide.
bool PackedInLayout(std::string_view line, std::uint32_t& packed) {
  if (line.size() < 16) return false;
  const ByteKinds kinds = KindsOfFirst16(line);
  if (line[0] == 'H') {
    if (!RightAligned(kinds, kHipBytes)) return false;
    packed = EightDigits(Word(line, 6) & 0x0F0F0F0F0F0F0000);  // positions 9-14
    return true;
  }
  if (line[0] != 'T' || !RightAligned(kinds, kTycBytes)) return false;
  const std::uint32_t tyc1 = EightDigits(Word(line, 0) << 16 & 0x0F0F0F0F00000000);  // 3-6
  const std::uint32_t tyc2 = EightDigits(Word(line, 4) & 0x0F0F0F0F0F000000);        // 8-12
  const auto tyc3 = static_cast<std::uint32_t>(line[13] & 0x0F);
  if (tyc2 >= kTyc2Radix) return false;
  packed = kTycFlag | ((tyc1 * kTyc2Radix + tyc2) * 10 + tyc3);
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
