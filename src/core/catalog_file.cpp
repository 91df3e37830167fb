#include "core/catalog_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/io_error.h"

namespace slx {

struct TCatalogFile::Key {};

namespace {

[[noreturn]] void ThrowErrno(int err, const std::string& path, const char* what) {
  throw IoError(err, path, std::string(what) + " " + path + ": " + std::strerror(err));
}

}  // namespace

std::unique_ptr<TCatalogFile> TCatalogFile::Open(const std::string& path) {
  // O_NONBLOCK so that a FIFO cannot hang the open; it is refused below anyway.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) ThrowErrno(errno, path, "cannot open");
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) ThrowErrno(errno, path, "cannot stat");
  if (S_ISDIR(st.st_mode)) ThrowErrno(EISDIR, path, "cannot open");
  if (!S_ISREG(st.st_mode)) ThrowErrno(EINVAL, path, "not a regular file:");
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ThrowErrno(errno, path, "cannot open");
  }
  std::uint8_t magic[2] = {0, 0};
  ssize_t n;
  do {
    n = ::pread(fd.Get(), magic, sizeof magic, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) ThrowErrno(errno, path, "cannot read");
  const bool gzip = n == 2 && magic[0] == 0x1F && magic[1] == 0x8B;
  return std::make_unique<TCatalogFile>(Key{}, std::move(fd), path, gzip);
}

std::uint64_t TCatalogFile::Size() const {
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0) ThrowErrno(errno, path_, "cannot stat");
  return static_cast<std::uint64_t>(st.st_size);
}

std::unique_ptr<ByteSource> TCatalogFile::OpenText() const {
  auto raw = std::make_unique<FileSource>(fd_.Get(), 0, path_);
  if (!gzip_) return raw;
  return std::make_unique<GzipSource>(std::move(raw), path_);
}

}  // namespace slx
