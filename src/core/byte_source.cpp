/*
 * Opens files, reads them by position or in sequence, and hands their bytes to readers through
 * Read. OpenRegularFile checks the path with stat, then goes through OpenForReading; a UniqueFd
 * holds the descriptor until a FileSource takes it over or borrows its number. PReadExact insists
 * on the full count while FileSource::Read may return less, and both retry on EINTR and turn other
 * failures into IoError. MemorySource answers the same Read from a vector, with short reads and
 * errors on request.
 */
#include "core/byte_source.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/io_error.h"

namespace slx {
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this test a self-move would close the descriptor it is about to keep. Release leaves
  // `other` at -1, so its destructor closes nothing.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd OpenForReading(const std::string& path, mode_t& mode) {
  // O_NONBLOCK only for the open itself.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.Valid()) ThrowIoError(errno, path, "cannot open");
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) ThrowIoError(errno, path, "cannot stat");
  if (S_ISDIR(st.st_mode)) ThrowIoError(EISDIR, path, "cannot open");
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  // F_SETFL replaces the status flags as a set, so the ones just read go back with only O_NONBLOCK
  // cleared.
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    ThrowIoError(errno, path, "cannot open");
  mode = st.st_mode;
  return fd;
}

namespace {

void RefuseUnlessRegular(mode_t mode, const std::string& path) {
  if (S_ISDIR(mode)) ThrowIoError(EISDIR, path, "cannot open");
  if (!S_ISREG(mode)) ThrowIoError(EINVAL, path, "not a regular file:");
}

}  // namespace

UniqueFd OpenRegularFile(const std::string& path) {
  // Asked before the open: opening a device may act on it, and a socket cannot be opened at all.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) ThrowIoError(errno, path, "cannot open");
  RefuseUnlessRegular(st.st_mode, path);
  mode_t mode = 0;
  UniqueFd fd = OpenForReading(path, mode);
  RefuseUnlessRegular(mode, path);  // something else put in its place meanwhile
  return fd;
}

bool PageCached(int fd, std::uint64_t offset) {
  char byte = 0;
  iovec one{&byte, 1};
  for (;;) {
    // One byte stands for its page. RWF_NOWAIT gives EAGAIN where the read would have to wait; any
    // other error but EINTR counts as a yes.
    const ssize_t n = ::preadv2(fd, &one, 1, static_cast<off_t>(offset), RWF_NOWAIT);
    if (n >= 0) return true;
    if (errno == EINTR) continue;
    return errno != EAGAIN;
  }
}

void ThrowChangedSize(const std::string& path) {
  IoError e(EIO, path, "the file changed size while it was read: " + path);
  e.Changed = true;
  throw e;
}

void PReadExact(int fd, void* buf, std::size_t n, std::uint64_t offset, const std::string& path) {
  auto* at = static_cast<std::uint8_t*>(buf);
  while (n > 0) {
    const ssize_t r = ::pread(fd, at, n, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) ThrowIoError(errno, path, "cannot read");
    // n is above 0 here, so 0 can only be the file's end. With n = 100 and a first read of 60, the
    // next asks for 40 at offset + 60.
    if (r == 0) ThrowChangedSize(path);
    at += r;
    n -= static_cast<std::size_t>(r);
    offset += static_cast<std::uint64_t>(r);
  }
}

ByteSource::~ByteSource() = default;

// ---- FileSource

std::unique_ptr<FileSource> FileSource::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowIoError(errno, path, "cannot open");
  return std::make_unique<FileSource>(UniqueFd(fd), path);
}

namespace {

bool IsRegularFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

FileSource::FileSource(int fd, std::uint64_t offset, std::string path)
    : fd_(fd), offset_(offset), regular_(IsRegularFile(fd)), path_(std::move(path)) {}

// fd_ is read from owned_, so owned_ must stay declared before it in the class. The other
// constructor leaves owned_ empty and so never closes the caller's descriptor.
FileSource::FileSource(UniqueFd fd, std::string path)
    : owned_(std::move(fd)),
      fd_(owned_.Get()),
      offset_(0),
      regular_(IsRegularFile(fd_)),
      path_(std::move(path)) {}

void FileSource::WaitUntilReadable() {
  for (;;) {
    if (stop_()) throw OperationStopped();
    struct pollfd p = {fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, kStopPollMs);
    if (r > 0) return;                    // data, the end, or an error: read() tells which
    if (r < 0 && errno != EINTR) return;  // read() reports it
  }
}

std::size_t FileSource::Read(std::uint8_t* buf, std::size_t max) {
  if (max == 0) return 0;
  for (;;) {
    if (stop_ && !regular_) WaitUntilReadable();
    const ssize_t n =
        seekable_ ? ::pread(fd_, buf, max, static_cast<off_t>(offset_)) : ::read(fd_, buf, max);
    if (n >= 0) {
      offset_ += static_cast<std::uint64_t>(n);
      return static_cast<std::size_t>(n);
    }
    if (errno == EINTR) continue;
    if (errno == ESPIPE && seekable_) {
      // The failed pread took no bytes, so the retry loses nothing, and later calls go straight to
      // read().
      seekable_ = false;  // a pipe or a terminal: read on from where it stands
      continue;
    }
    ThrowIoError(errno, path_, "cannot read");
  }
}

// ---- MemorySource

MemorySource::MemorySource(std::vector<std::uint8_t> bytes, std::size_t max_read)
    : bytes_(std::move(bytes)), max_read_(max_read) {}

MemorySource::MemorySource(std::span<const char> text, std::size_t max_read)
    : bytes_(text.begin(), text.end()), max_read_(max_read) {}

std::size_t MemorySource::Read(std::uint8_t* buf, std::size_t max) {
  if (pos_ >= fail_after_) throw IoError(fail_errno_, {}, "simulated read error");
  std::size_t n = std::min({max, max_read_, bytes_.size() - pos_});
  // Stops exactly at the failure point: with fail_after_ = 10 and pos_ = 8 at most 2 bytes come
  // back, and once pos_ is 10 the next call throws.
  if (fail_after_ != SIZE_MAX) n = std::min(n, fail_after_ - pos_);
  if (n > 0) std::memcpy(buf, bytes_.data() + pos_, n);
  pos_ += n;
  return n;
}

}  // namespace slx
