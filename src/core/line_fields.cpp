#include "core/line_fields.h"

#include "core/field_real.h"
#include "core/star_selection.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <array>
#include <cstdint>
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

__attribute__((target("avx2"))) inline unsigned Mask(__m256i v) {
  return static_cast<unsigned>(_mm256_movemask_epi8(v));
}

// Two fields, A in the low lane and B in the high one, each lane ending with its field. Gives
// their mantissas (the digits without the point) as 64-bit numbers in elements 0 and 2.
template <FieldSpan A, FieldSpan B>
__attribute__((target("avx2"))) bool ReadPair(const char* line, __m256i& mantissas,
                                              bool& negative_a, bool& negative_b) {
  using La = LayoutOf<A>;
  using Lb = LayoutOf<B>;
  const char* const end_a = line + A.Last;
  const char* const end_b = line + B.Last;
  const __m256i text = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end_a - 16))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(end_b - 16)), 1);
  const __m256i values = _mm256_sub_epi8(text, _mm256_set1_epi8('0'));
  const __m256i is_digit = _mm256_cmpeq_epi8(_mm256_min_epu8(values, _mm256_set1_epi8(9)), values);
  const unsigned digits = Mask(is_digit);
  const unsigned points = Mask(_mm256_cmpeq_epi8(text, _mm256_set1_epi8('.')));
  const unsigned blanks = Mask(_mm256_cmpeq_epi8(text, _mm256_set1_epi8(' ')));
  if (!La::Holds(digits & 0xFFFF, points & 0xFFFF, blanks & 0xFFFF, end_a, negative_a) ||
      !Lb::Holds(digits >> 16, points >> 16, blanks >> 16, end_b, negative_b))
    return false;
  // The point's byte taken out: the digits before it move one byte on, in each lane.
  static constexpr std::array<long long, 4> kBeforePoint =
      LaneRanges(La::kFirst + 1, La::kPoint + 1, Lb::kFirst + 1, Lb::kPoint + 1);
  static constexpr std::array<long long, 4> kAfterPoint =
      LaneRanges(La::kPoint + 1, 16, Lb::kPoint + 1, 16);
  const __m256i kept = _mm256_and_si256(values, is_digit);
  const __m256i joined =
      _mm256_or_si256(_mm256_and_si256(_mm256_slli_si256(kept, 1), Vector(kBeforePoint)),
                      _mm256_and_si256(kept, Vector(kAfterPoint)));
  // 16 digits a lane, the first the highest: pairs, fours, eights, then the whole number.
  const __m256i pairs = _mm256_maddubs_epi16(joined, _mm256_set1_epi16(0x010A));
  const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
  const __m256i eights =
      _mm256_madd_epi16(_mm256_packus_epi32(fours, fours), _mm256_set1_epi32(0x00012710));
  mantissas = _mm256_add_epi64(_mm256_mul_epu32(eights, _mm256_set1_epi64x(100000000)),
                               _mm256_srli_epi64(eights, 32));
  return true;
}

__attribute__((target("avx2"))) bool ReadFieldsAvx2(const char* line, ScanValues& out) {
  __m256i ra_dec;
  __m256i parallax_magnitude;
  bool negative[4];
  if (!ReadPair<kRAField, kDecField>(line, ra_dec, negative[0], negative[2]) ||
      !ReadPair<kParallaxField, kMagnitudeField>(line, parallax_magnitude, negative[1],
                                                 negative[3]))
    return false;
  // [RA, parallax, Dec, magnitude]; each mantissa is below 2^52, so its bits under the
  // exponent of 2^52 make the double exactly, and one division scales all four.
  const __m256i mantissas = _mm256_blend_epi32(ra_dec, parallax_magnitude, 0b11001100);
  const __m256d exact = _mm256_sub_pd(
      _mm256_castsi256_pd(_mm256_or_si256(mantissas, _mm256_set1_epi64x(0x4330000000000000))),
      _mm256_set1_pd(4503599627370496.0));
  const __m256d scaled = _mm256_div_pd(
      exact, _mm256_setr_pd(LayoutOf<kRAField>::kScale, LayoutOf<kParallaxField>::kScale,
                            LayoutOf<kDecField>::kScale, LayoutOf<kMagnitudeField>::kScale));
  alignas(32) double v[4];
  _mm256_store_pd(v, scaled);
  // A zero stays unsigned whatever its sign.
  const auto signed_value = [&](int i) { return negative[i] && v[i] != 0 ? -v[i] : v[i]; };
  out.RA = signed_value(0);
  out.Parallax = signed_value(1);
  out.Dec = signed_value(2);
  out.Magnitude = signed_value(3);
  return true;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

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

}  // namespace slx
