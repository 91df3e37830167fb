#include "cli/safe_output.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "cli/cli_error.h"

namespace slx {
namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

constexpr std::uint64_t kFlushStep = 8u << 20;

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
  return set;
}

struct Target {
  std::string path;  // where the rename goes
  bool exists = false;
  struct stat st {};
};

// Resolves `path` as the save would; the refusal in words, or empty.
std::string Resolve(const std::string& path, Target& t) {
  if (path.empty()) return "no file name given";
  if (path.find_first_of("*?") != std::string::npos) return "a file name may not hold '*' or '?'";
  t.path = path;
  if (::lstat(path.c_str(), &t.st) == 0) {
    if (S_ISLNK(t.st.st_mode)) {
      if (::stat(path.c_str(), &t.st) != 0) return "a symbolic link to nothing";
      std::error_code ec;
      const auto real = std::filesystem::canonical(path, ec);
      if (!ec) t.path = real.string();
    }
    t.exists = true;
  } else if (errno != ENOENT) {
    return ErrnoText(errno);
  }
  if (t.exists) {
    if (S_ISDIR(t.st.st_mode)) return "is a directory";
    if (!S_ISREG(t.st.st_mode)) return "is no regular file";
    if (::access(t.path.c_str(), W_OK) != 0) return ErrnoText(errno);
  } else if (path.back() == '/') {
    return "is a directory name";
  }
  std::filesystem::path dir = std::filesystem::path(t.path).parent_path();
  if (dir.empty()) dir = ".";
  struct stat ds {};
  if (::stat(dir.c_str(), &ds) != 0) return "directory " + dir.string() + ": " + ErrnoText(errno);
  if (!S_ISDIR(ds.st_mode)) return dir.string() + " is no directory";
  if (::access(dir.c_str(), W_OK | X_OK) != 0)
    return "directory " + dir.string() + ": " + ErrnoText(errno);
  return {};
}

}  // namespace

std::string OutputRefusal(const std::string& path) {
  Target t;
  return Resolve(path, t);
}

SignalHold::SignalHold() {
  const sigset_t set = TerminationSignals();
  pthread_sigmask(SIG_BLOCK, &set, &old_);
}

SignalHold::~SignalHold() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

SafeFile::SafeFile(std::string path) : path_(std::move(path)) {
  Target t;
  if (const std::string refusal = Resolve(path_, t); !refusal.empty()) FailOn(path_, refusal);
  target_ = t.path;
  std::filesystem::path dir = std::filesystem::path(target_).parent_path();
  if (dir.empty()) dir = ".";
  std::mt19937 random(static_cast<std::mt19937::result_type>(::getpid()));
  try {
    random.seed(std::random_device()());
  } catch (const std::exception&) {
    // The process id and the retries on EEXIST still find a free name.
  }
  // Hidden, beside the target: ".NAME.NNNNNN.tmp".
  std::string stem(1, '.');
  stem += std::filesystem::path(target_).filename().string();
  stem += '.';
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = (dir / (stem + std::to_string(random() % 1000000) + ".tmp")).string();
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST)
      FailOn(path_, "cannot create " + temp_ + ": " + ErrnoText(errno));
  }
  if (fd_ < 0) FailOn(path_, "no free temporary name in " + dir.string());
  target_exists_ = t.exists;
  target_stat_ = t.st;
  KeepIdentity(fd_);
}

void SafeFile::KeepIdentity(int fd) const {
  if (!target_exists_) return;
  // The replacement keeps the file's permissions and owner where allowed.
  // Best effort: a file of another owner is still replaced, by one of the saver's.
  if (::fchmod(fd, target_stat_.st_mode & 07777) != 0) return;
  if (::fchown(fd, target_stat_.st_uid, target_stat_.st_gid) != 0) return;
}

std::string SafeFile::HandOver() {
  ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
  return temp_;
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
    if (n == 0) FailOn(path_, ErrnoText(ENOSPC));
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
  if (fd_ < 0) {  // handed over: the file there is someone else's work
    fd_ = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) FailOn(path_, ErrnoText(errno));
    KeepIdentity(fd_);
  }
  if (::fsync(fd_) != 0) FailOn(path_, ErrnoText(errno));
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) FailOn(path_, ErrnoText(errno));
  if (::rename(temp_.c_str(), target_.c_str()) != 0) FailOn(path_, ErrnoText(errno));
  committed_ = true;
  std::filesystem::path dir = std::filesystem::path(target_).parent_path();
  if (dir.empty()) dir = ".";
  // Makes the new name durable; the file is in place already, so a failure is not reported.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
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
