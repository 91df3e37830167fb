// A read-only mapping of a regular file, and reads of it that survive the file being cut: a
// page the file no longer holds raises SIGBUS, which a guarded read turns into a false return
// instead of the end of the process. SIGBUS elsewhere goes to the handler that was there before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace slx {

class MappedFile {
 public:
  // The first `size` bytes of `fd` (size > 0), or null when they cannot be mapped (address
  // space limit, a file system without mappings): the caller reads them another way.
  static std::unique_ptr<MappedFile> Map(int fd, std::uint64_t size);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const char* Data() const { return data_; }
  std::size_t Size() const { return size_; }

  // Runs fn(context) in the calling thread; false when it touched a page of the mapping that
  // the file no longer backs, in which case fn was left where it touched it. fn must hold no
  // object with a destructor that matters at the points where it reads the mapping (those
  // frames are left without unwinding); an exception from fn passes through.
  bool ReadGuarded(void (*fn)(void*), void* context) const;

 private:
  MappedFile(const char* data, std::size_t size) : data_(data), size_(size) {}
  const char* data_;
  std::size_t size_;
};

}  // namespace slx
