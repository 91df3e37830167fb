#include "core/catalog_lines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace slx {
namespace {

bool IsBreak(char c) { return c == '\r' || c == '\n' || c == kEndOfFileChar; }

}  // namespace

const char* FindLineBreak(const char* p, const char* end) {
#if defined(__SSE2__)
  // Exact tests for the three bytes: other control characters (a file of zeros) must not turn
  // every byte into a candidate that is checked one by one.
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
  for (; p < end; ++p)
    if (IsBreak(*p)) return p;
  return end;
}

}  // namespace slx
