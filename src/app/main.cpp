/*
 * Scans the arguments in order; the first --version or --help prints its text and ends the
 * program.
 */
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("SIDERALUX 3-D %s\n", SIDERALUX_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("Usage: sideralux [--drive L=DIR]...\n");
      return 0;
    }
  }
  return 0;
}
