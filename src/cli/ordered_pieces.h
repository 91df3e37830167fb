// Work split into pieces that are made on a few threads and used in their order, with only a
// bounded number of finished pieces waiting at any time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace slx {

// Calls make(i, out) for every i in 0..count-1 (on worker threads, `out` cleared before each) and
// use(out) in the calling thread in order 0, 1, ... An exception from either stops the others and
// is rethrown here. When no thread can be started the calling thread does it all.
void MakeInOrder(std::size_t count, const std::function<void(std::size_t, std::string&)>& make,
                 const std::function<void(const std::string&)>& use);

}  // namespace slx
