/*
 * Picks vector or plain scan steps from the environment first, then the processor.
 */
#include "core/vector_steps.h"

#include <cstdlib>

namespace slx {

bool UseAvx2Steps() {
  // Concurrent first callers wait for this one initialisation.
  static const bool use = [] {
    const char* plain = std::getenv("SIDERALUX_PLAIN_SCAN");
    if (plain != nullptr && *plain != '\0') return false;
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
  }();
  return use;
}

}  // namespace slx
