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
  // One test for "byte <= 26" finds every candidate (other control characters are rare in a
  // catalogue and are checked one by one).
  const __m128i limit = _mm_set1_epi8(kEndOfFileChar);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, limit), v));
    while (mask != 0) {
      const int i = __builtin_ctz(static_cast<unsigned>(mask));
      if (IsBreak(p[i])) return p + i;
      mask &= mask - 1;
    }
    p += 16;
  }
#endif
  for (; p < end; ++p)
    if (IsBreak(*p)) return p;
  return end;
}

}  // namespace slx
