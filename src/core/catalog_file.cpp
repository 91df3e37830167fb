#include "core/catalog_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/io_error.h"

namespace slx {

struct TCatalogFile::Key {};

std::unique_ptr<TCatalogFile> TCatalogFile::Open(const std::string& path) {
  mode_t mode = 0;
  UniqueFd fd = OpenForReading(path, mode);
  if (!S_ISREG(mode)) ThrowIoError(EINVAL, path, "not a regular file:");
  std::uint8_t magic[2] = {0, 0};
  ssize_t n;
  do {
    n = ::pread(fd.Get(), magic, sizeof magic, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) ThrowIoError(errno, path, "cannot read");
  const bool gzip = n == 2 && magic[0] == 0x1F && magic[1] == 0x8B;
  return std::make_unique<TCatalogFile>(Key{}, std::move(fd), path, gzip);
}

std::uint64_t TCatalogFile::Size() const {
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0) ThrowIoError(errno, path_, "cannot stat");
  return static_cast<std::uint64_t>(st.st_size);
}

std::unique_ptr<ByteSource> TCatalogFile::OpenText() const {
  auto raw = std::make_unique<FileSource>(fd_.Get(), 0, path_);
  if (!gzip_) return raw;
  return std::make_unique<GzipSource>(std::move(raw), path_);
}

}  // namespace slx
