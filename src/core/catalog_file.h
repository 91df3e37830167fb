// An opened catalogue file, plain or gzip-compressed. The descriptor stays open for as long as
// the object lives, so a file deleted or unmounted meanwhile still reads, or fails with a clean
// IoError; every scan reads it again from its first byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_source.h"

namespace slx {

// The name ends in ".gz", in any case.
bool HasGzipName(std::string_view path);

// Where inflating a gzip catalogue can resume, made by the first scan that read it to its end, so
// that later scans inflate it in parallel. Valid while the file is the one they were made from:
// the same device and inode, size, modification and change time (a copy over it that keeps the
// size and the modification time, cp -p, still moves the change time).
struct GzipAccessPoints {
  std::uint64_t FileSize = 0;
  std::int64_t ModifiedNs = 0;  // st_mtim in nanoseconds
  std::int64_t ChangedNs = 0;   // st_ctim in nanoseconds
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::uint64_t TextSize = 0;  // bytes of text the whole file inflates to
  // Points[0] at the text's start, then one every few MiB of text, in order.
  std::vector<InflatePoint> Points;
  std::vector<std::uint8_t> Before;  // the text byte before each point ('\n' for the first)
  // Memory the points take.
  std::size_t Bytes() const;
};

class OpenedCatalog {
 public:
  // Opens a regular file for reading. Throws IoError with errno: ENOENT, EACCES, EISDIR for a
  // directory, EINVAL for anything that is not a regular file (a FIFO, a socket, a device),
  // which is refused before it is opened, ...
  static std::unique_ptr<OpenedCatalog> Open(const std::string& path);

  struct Key;  // only Open constructs
  OpenedCatalog(const Key&, UniqueFd fd, std::string path, bool gzip)
      : fd_(std::move(fd)), path_(std::move(path)), gzip_(gzip) {}
  ~OpenedCatalog();
  OpenedCatalog(const OpenedCatalog&) = delete;
  OpenedCatalog& operator=(const OpenedCatalog&) = delete;

  const std::string& Path() const { return path_; }
  // Read inflated: the name ends in ".gz" (any case), as a name found by the ".gz" fallback
  // does.
  bool IsGzip() const { return gzip_; }
  // The size on disk now (compressed size for gzip); throws IoError when fstat fails.
  std::uint64_t Size() const;
  int Fd() const { return fd_.Get(); }

  // A fresh source of the catalogue's text from its first byte (inflated for gzip). Several may
  // exist at once; each must not outlive this object.
  std::unique_ptr<ByteSource> OpenText() const;

  // The access points of a gzip file, or null. They live as long as this object (or until
  // replaced); the scan checks them against the file before it uses them.
  const GzipAccessPoints* AccessPoints() const { return access_points_.get(); }
  void SetAccessPoints(std::unique_ptr<GzipAccessPoints> points) {
    access_points_ = std::move(points);
  }

 private:
  UniqueFd fd_;
  std::string path_;
  bool gzip_;
  std::unique_ptr<GzipAccessPoints> access_points_;
};

}  // namespace slx
