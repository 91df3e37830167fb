#include "cli/safe_output.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli/cli_error.h"
#include "core/safe_target.h"

namespace slx {
namespace {

// Small enough that the flush at the end finds little left to write.
constexpr std::uint64_t kFlushStep = 2u << 20;

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
  return set;
}

// The refusal of `path` in words, or empty; the rules are the viewer's save's.
std::string Resolve(const std::string& path, SaveTarget& t) {
  if (path.empty()) return "no file name given";
  if (path.find_first_of("*?") != std::string::npos) return "a file name may not hold '*' or '?'";
  t = ResolveSaveTarget(path);
  switch (t.Refusal) {
    case FileFailure::None:
      break;
    case FileFailure::DanglingLink:
      return "a symbolic link that leads to no file (neither replaced nor followed)";
    case FileFailure::IsDirectory:
      return "is a directory";
    case FileFailure::NotRegularFile:
      return "is no regular file";
    case FileFailure::InvalidName:
      return "is a directory name";
    default:
      return ErrnoText(t.Errno);
  }
  if (t.Errno != 0) return ErrnoText(t.Errno);
  const std::filesystem::path dir = t.Directory();
  struct stat ds {};
  if (::stat(dir.c_str(), &ds) != 0) return "directory " + dir.string() + ": " + ErrnoText(errno);
  if (!S_ISDIR(ds.st_mode)) return dir.string() + " is no directory";
  // A directory that may not be written can still hold a file that may: written in place.
  if (!t.Exists && ::access(dir.c_str(), W_OK | X_OK) != 0)
    return "directory " + dir.string() + ": " + ErrnoText(errno);
  return {};
}

}  // namespace

std::string OutputRefusal(const std::string& path) {
  SaveTarget t;
  return Resolve(path, t);
}

SignalHold::SignalHold() {
  const sigset_t set = TerminationSignals();
  pthread_sigmask(SIG_BLOCK, &set, &old_);
}

SignalHold::~SignalHold() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

SafeFile::SafeFile(std::string path) : path_(std::move(path)) {
  SaveTarget t;
  if (const std::string refusal = Resolve(path_, t); !refusal.empty()) FailOn(path_, refusal);
  target_ = t.Path;
  target_exists_ = t.Exists;
  target_stat_ = t.Stat;
  in_place_ = target_exists_ && !RenameMayKeepIdentity(target_, target_stat_);
  const FileWriteOps ops = FileWriteOps::System();
  // Appended piece by piece: GCC 12 at -O3 warns of an overlapping copy in "." + string.
  std::string prefix = ".";
  prefix += std::filesystem::path(target_).filename().string();
  prefix += '.';
  // Private until it has the target's mode; a new file gets the default one.
  fd_ = CreateTempFile(t.Directory(), prefix, target_exists_ ? 0600 : 0666, ops, temp_);
  if (fd_ < 0 && target_exists_ && (errno == EACCES || errno == EPERM)) {
    // No new file may be made beside the target: the bytes wait elsewhere, then go in place.
    in_place_ = true;
    fd_ = CreateTempFile(std::filesystem::temp_directory_path(), ".sideralux-", 0600, ops, temp_);
  }
  if (fd_ < 0) FailOn(path_, "cannot create " + temp_ + ": " + ErrnoText(errno));
  if (target_exists_ && !in_place_ && !TakeIdentity(fd_, target_stat_)) in_place_ = true;
}

SafeFile::~SafeFile() {
  if (committed_) return;
  if (fd_ >= 0) ::close(fd_);
  ::unlink(temp_.c_str());
}

void SafeFile::Write(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailOn(path_, ErrnoText(errno));
    if (n == 0) FailOn(path_, ErrnoText(ShortWriteError(fd_)));
    p += n;
    size -= static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
  // Starts the disk on what is written so far while the rest is still being made, so the fsync
  // at the end has little left to wait for.
  if (written_ >= flushed_ + kFlushStep) {
    static_cast<void>(::sync_file_range(fd_, static_cast<off_t>(flushed_),
                                        static_cast<off_t>(written_ - flushed_),
                                        SYNC_FILE_RANGE_WRITE));
    flushed_ = written_;
  }
}

void SafeFile::Commit() {
  const FileWriteOps ops = FileWriteOps::System();
  if (in_place_) {
    // Read back from a descriptor of its own: the one written may be write-only.
    ::close(fd_);
    fd_ = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) FailOn(path_, ErrnoText(errno));
    struct stat st {};
    int err = ::fstat(fd_, &st) != 0 ? errno : 0;
    if (err == 0) err = CopyInPlace(fd_, static_cast<std::uint64_t>(st.st_size), target_, ops);
    if (err != 0) FailOn(path_, ErrnoText(err));  // the destructor removes the temporary file
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
    committed_ = true;
    return;
  }
  if (::fsync(fd_) != 0) FailOn(path_, ErrnoText(errno));
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) FailOn(path_, ErrnoText(errno));
  const int err = CommitByRename(temp_, target_, ops);
  committed_ = true;  // renamed, or the temporary file removed
  if (err != 0) FailOn(path_, ErrnoText(err));
}

void StdoutSink::Write(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) FailOn("standard output", ErrnoText(n < 0 ? errno : ENOSPC));
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace slx
