// Work split into pieces that are made on a few threads and used in their order, with only a
// bounded number of finished pieces waiting at any time.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace slx {

// The bytes of one piece. Its storage is kept from piece to piece and never cleared, so a piece
// costs no zero-filling.
class PieceBuffer {
 public:
  // Room for `n` bytes from the start; what was there is not kept.
  char* Reserve(std::size_t n) {
    if (n > capacity_) {
      data_ = std::make_unique_for_overwrite<char[]>(n);
      capacity_ = n;
    }
    size_ = 0;
    return data_.get();
  }
  void SetSize(std::size_t n) { size_ = n; }  // n <= the room reserved
  std::string_view Bytes() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

// Calls make(i, piece) for every i in 0..count-1 (on worker threads) and use(piece) in the
// calling thread in order 0, 1, ... An exception from either stops the others and is rethrown
// here. When no thread can be started the calling thread does it all.
void MakeInOrder(std::size_t count, const std::function<void(std::size_t, PieceBuffer&)>& make,
                 const std::function<void(const PieceBuffer&)>& use);

}  // namespace slx
