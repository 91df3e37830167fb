/*
 * Opens a catalogue once, settles from its name whether it is gzip, and hands out independent text
 * sources over the one descriptor.
 */
#include "core/catalog_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/io_error.h"

namespace slx {

// Defined only here: elsewhere the type is incomplete, so no other file can make a Key, yet
// make_unique can still call the public constructor.
struct OpenedCatalog::Key {};

bool HasGzipName(std::string_view path) {
  if (path.size() < 3) return false;
  const std::string_view end = path.substr(path.size() - 3);
  return end[0] == '.' && (end[1] == 'g' || end[1] == 'G') && (end[2] == 'z' || end[2] == 'Z');
}

std::size_t GzipAccessPoints::Bytes() const {
  std::size_t bytes = sizeof *this + Before.capacity() + Points.capacity() * sizeof(InflatePoint);
  // The capacity term above already counted each point object, so its own size comes off here.
  for (const InflatePoint& point : Points) bytes += point.Bytes() - sizeof point;
  return bytes;
}

OpenedCatalog::~OpenedCatalog() = default;

std::unique_ptr<OpenedCatalog> OpenedCatalog::Open(const std::string& path) {
  UniqueFd fd = OpenRegularFile(path);
  // By the name, not the first bytes: a plain catalogue may well begin with 1F 8B.
  return std::make_unique<OpenedCatalog>(Key{}, std::move(fd), path, HasGzipName(path));
}

std::uint64_t OpenedCatalog::Size() const {
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0) ThrowIoError(errno, path_, "cannot stat");
  return static_cast<std::uint64_t>(st.st_size);
}

std::unique_ptr<ByteSource> OpenedCatalog::OpenText() const {
  // Borrows the descriptor and keeps its own offset for pread, so sources open together do not
  // move each other.
  auto raw = std::make_unique<FileSource>(fd_.Get(), 0, path_);
  if (!gzip_) return raw;
  return std::make_unique<GzipSource>(std::move(raw), path_);
}

}  // namespace slx
