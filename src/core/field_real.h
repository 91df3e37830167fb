// The conversion of one catalogue field: the forms the catalogues hold decided here, inline,
// everything else by ParseReal. The result is ParseReal's, bit for bit, for any text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/parse_real.h"

#if defined(__SSE2__) && defined(__x86_64__)
#define SLX_FIELD_VECTOR 1
#include <emmintrin.h>
#endif

namespace slx {

// At most this many digits: the mantissa is then below 2^53 and the scale within 10^-15, so one
// division by an exact power of ten is the correctly rounded value (ParseReal's own exact case).
inline constexpr int kCommonFormDigits = 15;

namespace field_real_detail {

inline constexpr std::array<double, kCommonFormDigits + 1> kPowers = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// One pass over the characters, the same test at every position, so that a loop of constant
// length unrolls into one branch per column, each of which the catalogue's fixed layout makes
// predictable.
inline bool ParseCommon(const char* p, std::size_t n, ParsedReal& out) {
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

#if defined(SLX_FIELD_VECTOR)
// Eight digit values (0 to 9, the first in the lowest byte) as the number they spell.
inline std::uint64_t EightDigits(std::uint64_t v) {
  v = v * 10 + (v >> 8);
  return ((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32)) +
          ((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32))) >>
         32;
}

// A vector whose bytes [lo, hi) are all ones.
constexpr __m128i ByteRange(unsigned lo, unsigned hi) {
  long long half[2] = {0, 0};
  for (unsigned i = lo; i < hi; ++i) half[i / 8] |= 0xFFLL << (8 * (i % 8));
  return __m128i{half[0], half[1]};
}
#endif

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

// The catalogue's layout of point-placed fields, decided on masks of their bytes (bit i for byte
// i): for each field a point at its column, digits after it, and before it blanks, then an
// optional sign, then digits. One field takes 16 bits, several take 16 bits each, side by side
// (a field's run of non-digits stops below its point, so no carry crosses into the next). The
// one test of the layout: the one-field step below and the four-field vector step
// (line_fields.cpp) both ask it.
template <typename Mask>
struct LayoutMasks {
  Mask Field;   // the fields' bytes
  Mask Before;  // their bytes before the point
  Mask After;   // their bytes after the point
  Mask Points;  // their points
  Mask Firsts;  // their first bytes
};

// True when the fields whose bytes show `digits`, `points`, `blanks` and `signs` ('+' or '-') have
// the layout; `sign_bits` are then the bytes of the signs present.
template <typename Mask>
constexpr bool HoldsLayout(const LayoutMasks<Mask>& at, Mask digits, Mask points, Mask blanks,
                           Mask signs, Mask& sign_bits) {
  if ((points & at.Field) != at.Points || (digits & at.After) != at.After) return false;
  // The non-digits before the point: a run from the field's first character, or none.
  const Mask lead = at.Before & ~digits;
  const Mask past_lead = lead + at.Firsts;
  if ((lead & past_lead) != 0) return false;
  // Only the run's last character may be other than a blank, and then it is a sign.
  sign_bits = lead & ~blanks;
  const Mask last = (past_lead >> 1) & lead;
  return (sign_bits & ~(last & signs)) == 0;
}

// Where a field of `Width` characters stands in a 16-byte vector that ends with it, when the
// catalogue's layout puts its point at `Point` (from the field's first character).
template <std::size_t Width, std::size_t Point>
struct PointLayout {
  static_assert(Width <= 16 && Point + 1 < Width && Width - Point - 1 <= kCommonFormDigits);
  static constexpr unsigned kFirst = 16 - Width;  // the field's first byte in the vector
  static constexpr unsigned kPoint = kFirst + Point;
  static constexpr unsigned kField = 0xFFFFu & (0xFFFFu << kFirst);
  static constexpr unsigned kBefore = kField & ((1u << kPoint) - 1);
  static constexpr unsigned kAfter = kField & ~((2u << kPoint) - 1);
  static constexpr std::size_t kFraction = Width - Point - 1;
  static constexpr double kScale = field_real_detail::kPowers[kFraction];
  static constexpr LayoutMasks<unsigned> kMasks{kField, kBefore, kAfter, 1u << kPoint,
                                                1u << kFirst};

  // HoldsLayout for this one field; sets `negative`.
  static bool Holds(unsigned digits, unsigned points, unsigned blanks, unsigned signs,
                    unsigned minus, bool& negative) {
    unsigned sign_bits = 0;
    const bool holds = HoldsLayout(kMasks, digits, points, blanks, signs, sign_bits);
    negative = (sign_bits & minus) != 0;
    return holds;
  }
};

// ParseFieldReal<Width> of the `Width` characters that end at `end`, with the catalogue's own
// layout (PointLayout) decided in one vector step; every other text takes ParseFieldReal's way.
// The 16 bytes before `end` must be readable: inside a line, any field ending at position 16 or
// later.
template <std::size_t Width, std::size_t Point>
inline ParsedReal ParseFixedPointField(const char* end) {
  using Layout = PointLayout<Width, Point>;
#if defined(SLX_FIELD_VECTOR)
  namespace d = field_real_detail;
  const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
  const __m128i values = _mm_sub_epi8(text, _mm_set1_epi8('0'));
  const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  const auto mask = [](__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); };
  const unsigned minus = mask(_mm_cmpeq_epi8(text, _mm_set1_epi8('-')));
  bool negative = false;
  if (Layout::Holds(mask(is_digit), mask(_mm_cmpeq_epi8(text, _mm_set1_epi8('.'))),
                    mask(_mm_cmpeq_epi8(text, _mm_set1_epi8(' '))),
                    minus | mask(_mm_cmpeq_epi8(text, _mm_set1_epi8('+'))), minus, negative)) {
    // The point's byte taken out: the digits before it move one byte on.
    const __m128i kept = _mm_and_si128(values, is_digit);
    const __m128i joined =
        _mm_or_si128(_mm_and_si128(_mm_slli_si128(kept, 1),
                                   d::ByteRange(Layout::kFirst + 1, Layout::kPoint + 1)),
                     _mm_and_si128(kept, d::ByteRange(Layout::kPoint + 1, 16)));
    const auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(joined));
    const auto low =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(joined, joined)));
    const std::uint64_t mantissa = d::EightDigits(high) * 100000000 + d::EightDigits(low);
    if (mantissa == 0) return ParsedReal{0, true};  // never a negative zero
    const double value = static_cast<double>(mantissa) / Layout::kScale;
    return ParsedReal{negative ? -value : value, true};
  }
#endif
  return ParseFieldReal<Width>(end - Width);
}

}  // namespace slx
