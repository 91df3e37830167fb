#include "core/safe_target.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <random>
#include <vector>

namespace slx {
namespace {

SaveTarget Refused(FileFailure failure, int err) {
  SaveTarget t;
  t.Refusal = failure;
  t.Errno = err;
  return t;
}

SaveTarget Failed(int err) {
  SaveTarget t;
  t.Errno = err;
  return t;
}

std::string TempName(const std::string& prefix, std::mt19937& random) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = prefix;
  for (int i = 0; i < 3; ++i) {
    std::uint32_t bits = random();
    for (int k = 0; k < 4; ++k, bits >>= 4) name.push_back(kDigits[bits & 15]);
  }
  return name + ".tmp";
}

}  // namespace

FileWriteOps FileWriteOps::System() {
  FileWriteOps ops;
  ops.Open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  ops.Write = [](int fd, const void* buf, std::size_t n) { return ::write(fd, buf, n); };
  ops.Sync = [](int fd) { return ::fsync(fd); };
  ops.Close = [](int fd) { return ::close(fd); };
  ops.Rename = [](const char* from, const char* to) { return ::rename(from, to); };
  ops.Allocate = [](int fd, off_t offset, off_t len) { return ::fallocate(fd, 0, offset, len); };
  ops.Truncate = [](int fd, off_t len) { return ::ftruncate(fd, len); };
  return ops;
}

std::filesystem::path SaveTarget::Directory() const {
  std::filesystem::path dir = std::filesystem::path(Path).parent_path();
  return dir.empty() ? std::filesystem::path(".") : dir;
}

SaveTarget ResolveSaveTarget(const std::string& path) {
  // A DOS program would have created "*.SLX" literally or written an empty name to the
  // terminal; neither is a file anyone wants.
  if (path.empty() || path.find_first_of("*?") != std::string::npos)
    return Refused(FileFailure::InvalidName, EINVAL);
  SaveTarget t;
  t.Path = path;
  if (::lstat(path.c_str(), &t.Stat) == 0) {
    if (S_ISLNK(t.Stat.st_mode)) {
      // Replace the file the link points to, not the link.
      if (::stat(path.c_str(), &t.Stat) != 0) {
        // A link that leads nowhere is neither replaced (the link would be lost) nor written
        // through (a file would appear wherever it points: the trap of shared directories).
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR || err == ELOOP)
          return Refused(FileFailure::DanglingLink, err);
        return Failed(err);
      }
      std::error_code ec;
      const auto real = std::filesystem::canonical(path, ec);
      if (!ec) t.Path = real.string();
    }
    t.Exists = true;
  } else if (errno != ENOENT) {
    return Failed(errno);
  }
  if (t.Exists) {
    if (S_ISDIR(t.Stat.st_mode)) return Refused(FileFailure::IsDirectory, EISDIR);
    // Renaming over a device or a FIFO would replace the node itself.
    if (!S_ISREG(t.Stat.st_mode)) return Refused(FileFailure::NotRegularFile, EPERM);
    // A file that may not be written is not replaced behind its owner's back.
    if (::access(t.Path.c_str(), W_OK) != 0) return Failed(errno);
  } else if (t.Path.back() == '/') {
    return Refused(FileFailure::InvalidName, EINVAL);  // a directory name that does not exist
  }
  return t;
}

bool RenameMayKeepIdentity(const std::string& target, const struct stat& file) {
  if (file.st_nlink != 1) return false;  // a rename would cut the other names off
  const uid_t me = ::geteuid();
  if (me != 0 && file.st_uid != me) return false;  // only root gives a file away
  return ::getxattr(target.c_str(), "system.posix_acl_access", nullptr, 0) < 0;
}

bool TakeIdentity(int fd, const struct stat& file) {
  if (::fchown(fd, file.st_uid, file.st_gid) != 0) return false;
  if (::fchmod(fd, file.st_mode & 07777) != 0) return false;  // after fchown, which drops set-ID
  struct stat now {};
  return ::fstat(fd, &now) == 0 && now.st_uid == file.st_uid && now.st_gid == file.st_gid &&
         (now.st_mode & 07777) == (file.st_mode & 07777);
}

int CreateTempFile(const std::filesystem::path& dir, const std::string& prefix, mode_t mode,
                   const FileWriteOps& ops, std::string& temp) {
  std::mt19937 random(static_cast<std::mt19937::result_type>(::getpid()));
  try {
    random.seed(std::random_device()());
  } catch (const std::exception&) {
    // No random device: the process id and the retries on EEXIST still find a free name.
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = (dir / TempName(prefix, random)).string();
    const int fd = ops.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool ReachesFileSizeLimit(std::uint64_t size) {
  struct rlimit limit {};
  return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         size >= limit.rlim_cur;
}

int ShortWriteError(int fd) {
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  return end >= 0 && ReachesFileSizeLimit(static_cast<std::uint64_t>(end)) ? EFBIG : ENOSPC;
}

int ReserveSpace(int fd, std::uint64_t old_size, std::uint64_t new_size, const FileWriteOps& ops) {
  if (ops.Allocate(fd, 0, static_cast<off_t>(new_size)) == 0) return 0;
  if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  // A file system without reservations: the bytes beyond the old end are claimed by writing
  // zeros there first, which a full disk refuses just the same. The old bytes are overwritten
  // where they lie, which needs no new space unless the file system copies on write.
  static const std::vector<std::uint8_t> zeros(std::size_t{64} * 1024);
  for (std::uint64_t at = old_size; at < new_size;) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), new_size - at));
    const ssize_t w = ::pwrite(fd, zeros.data(), n, static_cast<off_t>(at));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    if (w == 0) return ENOSPC;
    at += static_cast<std::uint64_t>(w);
  }
  return 0;
}

int OpenInPlace(const std::string& target, const FileWriteOps& ops, std::uint64_t& old_size) {
  // O_NONBLOCK: a FIFO put there meanwhile must not hang the open.
  const int fd = ops.Open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ops.Close(fd);
    errno = EPERM;
    return -1;
  }
  old_size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

void SyncDirectory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int CommitByRename(const std::string& temp, const std::string& target, const FileWriteOps& ops) {
  if (ops.Rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return err;
  }
  std::filesystem::path dir = std::filesystem::path(target).parent_path();
  SyncDirectory(dir.empty() ? std::filesystem::path(".") : dir);
  return 0;
}

int CopyInPlace(int from, std::uint64_t size, const std::string& target, const FileWriteOps& ops) {
  std::uint64_t old_size = 0;
  const int fd = OpenInPlace(target, ops, old_size);
  if (fd < 0) return errno;
  int err = ReserveSpace(fd, old_size, size, ops);
  if (err != 0) {
    ops.Truncate(fd, static_cast<off_t>(old_size));  // gives back what was reserved
    ops.Close(fd);
    return err;
  }
  std::vector<std::uint8_t> buf(std::size_t{1} << 20);
  for (std::uint64_t at = 0; at < size && err == 0;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), size - at));
    const ssize_t n = ::pread(from, buf.data(), want, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    for (;;) {
      const ssize_t w = ops.Write(fd, buf.data(), static_cast<std::size_t>(n));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0)
        err = errno;
      else if (w < n)
        err = ShortWriteError(fd);
      break;
    }
    at += static_cast<std::uint64_t>(n);
  }
  if (err == 0 && ops.Truncate(fd, static_cast<off_t>(size)) != 0) err = errno;
  if (err == 0 && ops.Sync(fd) != 0) err = errno;
  if (ops.Close(fd) != 0 && err == 0) err = errno;
  return err;
}

}  // namespace slx
