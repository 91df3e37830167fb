// Large buffers that are written once in full right after they are made: left unset, and in pages
// of 2 MiB where the system gives them, so that a few faults make them ready instead of thousands.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace slx {

// Room for `bytes`, unset; throws std::bad_alloc. Free it with std::free.
void* AllocateFresh(std::size_t bytes);

struct FreeFresh {
  void operator()(void* memory) const { std::free(memory); }
};

// An array of `count` trivial values, unset.
template <typename T>
using FreshArray = std::unique_ptr<T[], FreeFresh>;

template <typename T>
FreshArray<T> MakeFreshArray(std::size_t count) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
  return FreshArray<T>(static_cast<T*>(AllocateFresh(count * sizeof(T))));
}

}  // namespace slx
