/*
 * Serves blocks under 2 MiB from malloc and larger ones from aligned_alloc, in whole huge pages
 * that madvise can cover.
 */
#include "core/fresh_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace slx {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void* AllocateFresh(std::size_t bytes) {
  // Without this test the rounding could wrap around to a small size.
  if (bytes > SIZE_MAX - kHugePage) throw std::bad_alloc();
  // 3 MiB becomes 4 MiB.
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* const memory = bytes < kHugePage ? std::malloc(std::max<std::size_t>(bytes, 1))
                                         : std::aligned_alloc(kHugePage, rounded);
  if (memory == nullptr) throw std::bad_alloc();
  if (bytes >= kHugePage) ::madvise(memory, rounded, MADV_HUGEPAGE);  // a hint: else small pages
  return memory;
}

}  // namespace slx
