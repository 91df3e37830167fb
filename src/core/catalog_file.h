// An opened catalogue file, plain or gzip-compressed. The descriptor stays open for as long as
// the object lives, so a file deleted or unmounted meanwhile still reads, or fails with a clean
// IoError; every scan reads it again from its first byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/byte_source.h"

namespace slx {

// The name ends in ".gz", in any case.
bool HasGzipName(std::string_view path);

class TCatalogFile {
 public:
  // Opens a regular file for reading. Throws IoError with errno: ENOENT, EACCES, EISDIR for a
  // directory, EINVAL for anything that is not a regular file (a FIFO, a socket, a device),
  // which is refused before it is opened, ...
  static std::unique_ptr<TCatalogFile> Open(const std::string& path);

  struct Key;  // only Open constructs
  TCatalogFile(const Key&, UniqueFd fd, std::string path, bool gzip)
      : fd_(std::move(fd)), path_(std::move(path)), gzip_(gzip) {}
  TCatalogFile(const TCatalogFile&) = delete;
  TCatalogFile& operator=(const TCatalogFile&) = delete;

  const std::string& Path() const { return path_; }
  // Read through zlib: the name ends in ".gz" (any case), as a name found by the ".gz" fallback
  // does.
  bool IsGzip() const { return gzip_; }
  // The size on disk now (compressed size for gzip); throws IoError when fstat fails.
  std::uint64_t Size() const;
  int Fd() const { return fd_.Get(); }

  // A fresh source of the catalogue's text from its first byte (inflated for gzip). Several may
  // exist at once; each must not outlive this object.
  std::unique_ptr<ByteSource> OpenText() const;

 private:
  UniqueFd fd_;
  std::string path_;
  bool gzip_;
};

}  // namespace slx
