// field_loop: the plain C loop that the one-thread scan is measured against, written in the C
// subset of C++. It maps the file, finds each line end with memchr and converts the same four
// fields at the same positions with a small hand-written strtod-like parse, keeps the stars of the
// widest field (the scan's keep rule with a limit of 20) in blocks, and prints how many it kept.
//
//   field_loop FILE
//
// Lines end at LF (a CR before it is dropped), the form of the generated catalogues. Exit status
// 0 with the count on standard output, 1 when the file cannot be read, 2 for a wrong command
// line.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Star {
  double RA, Dec, Parallax, Magnitude;
};

enum { kBlockStars = 1 << 16, kMaxLine = 255 };

const double kPowers[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                          1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};

// Blanks, a sign, digits, a point, digits: the value, or 0 for anything else.
double ParseField(const char* p, const char* end) {
  while (p < end && *p == ' ') ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  uint64_t m = 0;
  int digits = 0, frac = 0;
  bool point = false;
  for (; p < end; ++p) {
    const unsigned d = static_cast<unsigned>(*p - '0');
    if (d < 10) {
      m = m * 10 + d;
      ++digits;
      frac += point ? 1 : 0;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      return 0;
    }
  }
  if (digits == 0 || digits > 17) return 0;
  const double v = static_cast<double>(m) / kPowers[frac];
  return negative ? -v : v;
}

// The field at positions first..last (from 1), blanks past the end of the line.
double Field(const char* line, size_t len, size_t first, size_t last) {
  if (len < first) return 0;
  return ParseField(line + first - 1, line + (len < last ? len : last));
}

bool Blank(const char* line, size_t len, size_t first, size_t last) {
  for (size_t i = first - 1; i < last && i < len; ++i)
    if (line[i] != ' ') return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: field_loop FILE\n", stderr);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_size <= 0) {
    perror(argv[1]);
    return 1;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  const char* const text =
      static_cast<const char*>(mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0));
  if (text == static_cast<const char*>(MAP_FAILED)) {
    perror(argv[1]);
    return 1;
  }
  Star** blocks = nullptr;
  size_t nblocks = 0;
  long long kept = 0;
  const char* const end = text + size;
  for (const char* p = text; p < end;) {
    const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!nl) nl = end;
    size_t len = static_cast<size_t>(nl - p);
    if (len > 0 && p[len - 1] == '\r') --len;
    if (len > kMaxLine) len = kMaxLine;
    const double ra = Field(p, len, 52, 63);
    const double dec = Field(p, len, 65, 76);
    double mag = Field(p, len, 231, 236);
    if (mag == 0 && Blank(p, len, 231, 236)) mag = Field(p, len, 42, 46);
    if (ra > 0 && ra < 360 && dec > -90 && dec < 90 && mag < 20 && mag != 0) {
      if (kept % kBlockStars == 0) {
        blocks = static_cast<Star**>(realloc(blocks, (nblocks + 1) * sizeof *blocks));
        if (!blocks ||
            !(blocks[nblocks++] = static_cast<Star*>(malloc(kBlockStars * sizeof(Star))))) {
          fputs("field_loop: out of memory\n", stderr);
          return 1;
        }
      }
      Star* s = &blocks[nblocks - 1][kept % kBlockStars];
      s->RA = ra;
      s->Dec = dec;
      s->Parallax = Field(p, len, 80, 85);
      s->Magnitude = mag;
      ++kept;
    }
    p = nl + 1;
  }
  printf("%lld\n", kept);
  for (size_t i = 0; i < nblocks; ++i) free(blocks[i]);
  free(blocks);
  munmap(const_cast<char*>(text), size);
  close(fd);
  return 0;
}
