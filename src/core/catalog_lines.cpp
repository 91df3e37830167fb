/*
 * Finds the first CR, LF or Ctrl-Z by comparing blocks of bytes at once and taking the lowest set
 * bit of the hit mask as the offset. A flag picks AVX2 on x86-64; otherwise SSE2 steps or single
 * bytes give the same answer. A block is loaded only when that many bytes remain, so nothing from
 * the end on is read.
 */
#include "core/catalog_lines.h"

#include <cstdint>

#include "core/vector_steps.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace slx {
namespace {

bool IsBreak(char c) { return c == '\r' || c == '\n' || c == kEndOfFileChar; }

#if defined(__x86_64__)
// 64 bytes a step with exact tests for the three bytes: other control characters (a file of
// zeros) must not turn every byte into a candidate that is checked one by one.
__attribute__((target("avx2"))) inline std::uint32_t BreakMask(const char* at) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i hit = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')),
                                                      _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'))),
                                      _mm256_cmpeq_epi8(v, _mm256_set1_epi8(kEndOfFileChar)));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(hit));
}

__attribute__((target("avx2"))) const char* FindLineBreakAvx2(const char* p, const char* end) {
  while (end - p >= 64) {
    // Widened before the shift, so bit i stands for byte i: a break at p + 40 is bit 8 of the
    // second half and bit 40 here.
    const std::uint64_t mask = BreakMask(p) | std::uint64_t{BreakMask(p + 32)} << 32;
    if (mask != 0) return p + __builtin_ctzll(mask);
    p += 64;
  }
  if (end - p >= 32) {
    if (const std::uint32_t mask = BreakMask(p); mask != 0) return p + __builtin_ctz(mask);
    p += 32;
  }
  for (; p < end; ++p)
    if (IsBreak(*p)) return p;
  return end;
}

// Zero, so false, until this initialiser runs; an earlier call from another static initialiser
// just takes the SSE2 path.
const bool kHasAvx2 = UseAvx2Steps();
#endif

}  // namespace

const char* FindLineBreak(const char* p, const char* end) {
#if defined(__x86_64__)
  if (kHasAvx2) return FindLineBreakAvx2(p, end);
#endif
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i eof = _mm_set1_epi8(kEndOfFileChar);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                     _mm_cmpeq_epi8(v, eof));
    if (const int mask = _mm_movemask_epi8(hit); mask != 0)
      return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  // The last 15 bytes at most after SSE2 steps, else the whole range.
  for (; p < end; ++p)
    if (IsBreak(*p)) return p;
  return end;
}

}  // namespace slx
