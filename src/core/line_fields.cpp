#include "core/line_fields.h"

#include "core/field_real.h"
#include "core/star_selection.h"
#include "core/vector_steps.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <limits>
#endif

namespace slx {

#if defined(__x86_64__)
namespace {

template <FieldSpan Span>
using LayoutOf = PointLayout<Span.Last - Span.First + 1, Span.Point>;

// The four quadwords of a vector whose bytes [lo, hi) are set in each 128-bit lane, the low
// lane's range for field A, the high one's for B.
constexpr std::array<long long, 4> LaneRanges(unsigned lo_a, unsigned hi_a, unsigned lo_b,
                                              unsigned hi_b) {
  std::array<long long, 4> q = {0, 0, 0, 0};
  for (unsigned i = lo_a; i < hi_a; ++i) q[i / 8] |= 0xFFLL << (8 * (i % 8));
  for (unsigned i = lo_b; i < hi_b; ++i) q[2 + i / 8] |= 0xFFLL << (8 * (i % 8));
  return q;
}

__attribute__((target("avx2"))) inline __m256i Vector(const std::array<long long, 4>& q) {
  return _mm256_setr_epi64x(q[0], q[1], q[2], q[3]);
}

// The four fields in the lanes of two vectors: RA, Dec in the first, parallax, magnitude in the
// second, each lane ending with its field. Byte i of lane k is bit 16 * k + i of the masks.
using RALayout = LayoutOf<kRAField>;
using DecLayout = LayoutOf<kDecField>;
using ParallaxLayout = LayoutOf<kParallaxField>;
using MagnitudeLayout = LayoutOf<kMagnitudeField>;

constexpr std::uint64_t Lanes(std::uint64_t ra, std::uint64_t dec, std::uint64_t parallax,
                              std::uint64_t magnitude) {
  return ra | dec << 16 | parallax << 32 | magnitude << 48;
}
constexpr std::uint64_t kFields =
    Lanes(RALayout::kField, DecLayout::kField, ParallaxLayout::kField, MagnitudeLayout::kField);
constexpr std::uint64_t kBefore =
    Lanes(RALayout::kBefore, DecLayout::kBefore, ParallaxLayout::kBefore, MagnitudeLayout::kBefore);
constexpr std::uint64_t kAfter =
    Lanes(RALayout::kAfter, DecLayout::kAfter, ParallaxLayout::kAfter, MagnitudeLayout::kAfter);
constexpr std::uint64_t kPoints =
    Lanes(1u << RALayout::kPoint, 1u << DecLayout::kPoint, 1u << ParallaxLayout::kPoint,
          1u << MagnitudeLayout::kPoint);
constexpr std::uint64_t kFirsts =
    Lanes(1u << RALayout::kFirst, 1u << DecLayout::kFirst, 1u << ParallaxLayout::kFirst,
          1u << MagnitudeLayout::kFirst);
constexpr LayoutMasks<std::uint64_t> kLayouts{kFields, kBefore, kAfter, kPoints, kFirsts};

__attribute__((target("avx2"))) inline std::uint64_t Mask(__m256i first, __m256i second) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(first)) |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(second))} << 32;
}

// Where the two vectors hold the byte `c`.
__attribute__((target("avx2"))) inline std::uint64_t MaskOf(const __m256i (&text)[2], char c) {
  return Mask(_mm256_cmpeq_epi8(text[0], _mm256_set1_epi8(c)),
              _mm256_cmpeq_epi8(text[1], _mm256_set1_epi8(c)));
}

__attribute__((target("avx2"))) inline __m256i LoadLanes(const char* line, FieldSpan low,
                                                         FieldSpan high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + low.Last - 16))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + high.Last - 16)), 1);
}

// The digits of each lane without the point, as 64-bit numbers in elements 0 and 2.
template <typename Low, typename High>
__attribute__((target("avx2"))) inline __m256i Mantissas(__m256i values, __m256i is_digit) {
  // The point's byte taken out: the digits before it move one byte on.
  static constexpr std::array<long long, 4> kBeforePoint =
      LaneRanges(Low::kFirst + 1, Low::kPoint + 1, High::kFirst + 1, High::kPoint + 1);
  static constexpr std::array<long long, 4> kAfterPoint =
      LaneRanges(Low::kPoint + 1, 16, High::kPoint + 1, 16);
  const __m256i kept = _mm256_and_si256(values, is_digit);
  const __m256i joined =
      _mm256_or_si256(_mm256_and_si256(_mm256_slli_si256(kept, 1), Vector(kBeforePoint)),
                      _mm256_and_si256(kept, Vector(kAfterPoint)));
  // 16 digits a lane, the first the highest: pairs, fours, eights, then the whole number.
  const __m256i pairs = _mm256_maddubs_epi16(joined, _mm256_set1_epi16(0x010A));
  const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
  const __m256i eights =
      _mm256_madd_epi16(_mm256_packus_epi32(fours, fours), _mm256_set1_epi32(0x00012710));
  return _mm256_add_epi64(_mm256_mul_epu32(eights, _mm256_set1_epi64x(100000000)),
                          _mm256_srli_epi64(eights, 32));
}

// The four values as [RA, parallax, Dec, magnitude]; false when a field is not in the layout.
__attribute__((target("avx2"))) inline bool ReadVectorAvx2(const char* line, __m256d& read) {
  const __m256i text[2] = {LoadLanes(line, kRAField, kDecField),
                           LoadLanes(line, kParallaxField, kMagnitudeField)};
  __m256i values[2];
  __m256i is_digit[2];
  for (int i = 0; i < 2; ++i) {
    values[i] = _mm256_sub_epi8(text[i], _mm256_set1_epi8('0'));
    is_digit[i] = _mm256_cmpeq_epi8(_mm256_min_epu8(values[i], _mm256_set1_epi8(9)), values[i]);
  }
  // The layout of every field at once, by the test that decides it for one.
  const std::uint64_t minus = MaskOf(text, '-');
  std::uint64_t other = 0;  // the signs' bytes
  if (!HoldsLayout(kLayouts, Mask(is_digit[0], is_digit[1]), MaskOf(text, '.'), MaskOf(text, ' '),
                   minus | MaskOf(text, '+'), other))
    return false;

  // [RA, parallax, Dec, magnitude]; each mantissa is below 2^52, so its bits under the
  // exponent of 2^52 make the double exactly, and one division scales all four.
  // In parentheses: _mm256_blend_epi32 is a macro in clang and in GCC without optimisation, and
  // the templates' commas would split its arguments.
  const __m256i mantissas = _mm256_blend_epi32(
      (Mantissas<RALayout, DecLayout>(values[0], is_digit[0])),
      (Mantissas<ParallaxLayout, MagnitudeLayout>(values[1], is_digit[1])), 0b11001100);
  const __m256d exact = _mm256_sub_pd(
      _mm256_castsi256_pd(_mm256_or_si256(mantissas, _mm256_set1_epi64x(0x4330000000000000))),
      _mm256_set1_pd(4503599627370496.0));
  const __m256d scaled =
      _mm256_div_pd(exact, _mm256_setr_pd(RALayout::kScale, ParallaxLayout::kScale,
                                          DecLayout::kScale, MagnitudeLayout::kScale));
  // The sign of each field whose mantissa is not 0: a zero stays unsigned whatever its sign.
  const __m256i negative =
      _mm256_and_si256(_mm256_set1_epi64x(static_cast<long long>(other & minus)),
                       _mm256_setr_epi64x(0xFFFF, 0xFFFFLL << 32, 0xFFFFLL << 16,
                                          static_cast<long long>(0xFFFFULL << 48)));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i unsigned_lanes =
      _mm256_or_si256(_mm256_cmpeq_epi64(negative, zero), _mm256_cmpeq_epi64(mantissas, zero));
  const __m256d sign = _mm256_castsi256_pd(
      _mm256_andnot_si256(unsigned_lanes, _mm256_set1_epi64x(static_cast<long long>(1ULL << 63))));
  read = _mm256_xor_pd(scaled, sign);
  return true;
}

__attribute__((target("avx2"))) void Store(__m256d values, ScanValues& out) {
  alignas(32) double v[4];
  _mm256_store_pd(v, values);
  out.RA = v[0];
  out.Parallax = v[1];
  out.Dec = v[2];
  out.Magnitude = v[3];
}

__attribute__((target("avx2"))) bool ReadFieldsAvx2(const char* line, ScanValues& out) {
  __m256d values;
  if (!ReadVectorAvx2(line, values)) return false;
  Store(values, out);
  return true;
}

// InsideField (star_selection.h) on the vector: RAMin < RA < RAMax, DecMin < Dec < DecMax,
// magnitude < LimitMag (ordered compares, so a NaN bound keeps nothing, as the rule's own tests
// do); a magnitude of 0 goes to the joined text. Tested against InsideField at every bound.
__attribute__((target("avx2"))) LayoutVerdict SelectAvx2(const char* line, const FieldOfView& fov,
                                                         ScanValues& out) {
  __m256d values;
  if (!ReadVectorAvx2(line, values)) return LayoutVerdict::NotInLayout;
  const __m256d zero = _mm256_setzero_pd();
  if ((_mm256_movemask_pd(_mm256_cmp_pd(values, zero, _CMP_EQ_OQ)) & 0b1000) != 0)
    return LayoutVerdict::NotInLayout;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const __m256d above =
      _mm256_cmp_pd(values, _mm256_setr_pd(fov.RAMin, -kInf, fov.DecMin, -kInf), _CMP_GT_OQ);
  const __m256d below =
      _mm256_cmp_pd(values, _mm256_setr_pd(fov.RAMax, kInf, fov.DecMax, fov.LimitMag), _CMP_LT_OQ);
  if (_mm256_movemask_pd(_mm256_and_pd(above, below)) != 0b1111) return LayoutVerdict::Dropped;
  Store(values, out);
  return LayoutVerdict::Kept;
}

const bool kHasAvx2 = UseAvx2Steps();

}  // namespace
#endif

bool ReadFieldsInLayout(std::string_view line, ScanValues& out) {
#if defined(__x86_64__)
  static_assert(kMagnitudeField.Last >= kRAField.Last && kMagnitudeField.Last >= kDecField.Last &&
                kMagnitudeField.Last >= kParallaxField.Last);
  if (kHasAvx2 && line.size() >= kMagnitudeField.Last) return ReadFieldsAvx2(line.data(), out);
#else
  (void)line;
  (void)out;
#endif
  return false;
}

LayoutVerdict SelectInLayout(std::string_view line, const FieldOfView& fov, ScanValues& out) {
#if defined(__x86_64__)
  if (kHasAvx2 && line.size() >= kMagnitudeField.Last) return SelectAvx2(line.data(), fov, out);
#else
  (void)line;
  (void)fov;
  (void)out;
#endif
  return LayoutVerdict::NotInLayout;
}

}  // namespace slx
