#include "core/star_file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <new>
#include <random>
#include <vector>

#include "core/star_file_format.h"
#include "core/worker_pool.h"

namespace slx {
namespace {

// Records per unit of work: one write of 573,440 bytes, large enough that a system call costs
// nothing next to encoding the bytes, small enough to stay in a core's cache.
constexpr std::size_t kUnitRecords = 2048;
constexpr std::size_t kUnitBytes = kUnitRecords * kBlockSize;
// Encoding is bound by memory: more encoders than this only take buffers.
constexpr unsigned kMaxEncoders = 16;
// WriteContents' answer when the stop check said yes.
constexpr int kStopped = -1;

WriteResult Fail(int err) {
  WriteResult r;
  if (err == kStopped) {
    r.Failure = FileFailure::Stopped;
    return r;
  }
  r.Errno = err == 0 ? EIO : err;
  r.Failure = FailureFromErrno(r.Errno);
  // While creating, a missing entry can only be a directory on the way.
  if (r.Failure == FileFailure::NoSuchFile) r.Failure = FileFailure::NoSuchDirectory;
  return r;
}

WriteResult Refuse(FileFailure failure, int err) {
  WriteResult r;
  r.Failure = failure;
  r.Errno = err;
  return r;
}

bool StopAsked(const StopCheck& stop) { return stop && stop(); }

// A name for the temporary file that cannot clash with a star file's own name pattern; hidden,
// so the file dialog does not list it while it exists.
std::string TempName(std::mt19937& random) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = ".slx-";
  for (int i = 0; i < 3; ++i) {
    std::uint32_t bits = random();
    for (int k = 0; k < 4; ++k, bits >>= 4) name.push_back(kDigits[bits & 15]);
  }
  return name + ".tmp";
}

// The temporary file in `dir`, created exclusively with `mode`; -1 with errno set on failure.
int CreateTemp(const std::filesystem::path& dir, mode_t mode, const FileWriteOps& ops,
               std::string& temp) {
  std::mt19937 random(static_cast<std::mt19937::result_type>(::getpid()));
  try {
    random.seed(std::random_device()());
  } catch (const std::exception&) {
    // No random device: the process id and the retries on EEXIST still find a free name.
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = (dir / TempName(random)).string();
    const int fd = ops.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Hands all `n` bytes to the file; a write that stores fewer bytes is a failure (full disk).
int WriteAll(int fd, const std::uint8_t* p, std::size_t n, const FileWriteOps& ops) {
  for (;;) {
    const ssize_t w = ops.Write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    if (static_cast<std::size_t>(w) < n) return ENOSPC;
    return 0;
  }
}

// A run of consecutive records of one list chunk: what one worker encodes into one buffer.
struct EncodeUnit {
  const TStar* first;
  std::size_t count;
};

std::vector<EncodeUnit> SplitIntoUnits(const TStarList& stars) {
  std::vector<EncodeUnit> units;
  for (const TStarList::Chunk& chunk : stars.Chunks())
    for (std::size_t at = 0; at < chunk.size(); at += kUnitRecords)
      units.push_back({chunk.data() + at, std::min(kUnitRecords, chunk.size() - at)});
  return units;
}

void Encode(const EncodeUnit& unit, std::uint8_t* out) {
  for (std::size_t i = 0; i < unit.count; ++i) EncodeBlock(unit.first[i], out + i * kBlockSize);
}

// Writes header and blocks; 0, kStopped, or the errno of the failed write. Workers encode units
// into a ring of buffers; this thread writes them in order as they become ready, and encodes
// them itself when no worker could be started.
int WriteContents(int fd, const FieldOfView& fov, const TStarList& stars, const FileWriteOps& ops,
                  const StopCheck& stop) {
  const std::vector<EncodeUnit> units = SplitIntoUnits(stars);
  const unsigned wanted = units.size() > 1 ? std::min(UsableCpuCount() - 1, kMaxEncoders) : 0;
  const std::size_t slots = wanted + 2;
  std::vector<std::vector<std::uint8_t>> buffers(wanted == 0 ? 1 : slots);
  for (auto& buffer : buffers) buffer.resize(kUnitBytes);

  std::mutex mutex;
  std::condition_variable slot_free;                // workers wait for a buffer
  std::condition_variable unit_ready;               // this thread waits for the next unit
  std::vector<std::size_t> ready(slots, SIZE_MAX);  // the unit each slot holds, encoded
  std::size_t next = 0;                             // the next unit to hand to a worker
  std::size_t written = 0;                          // units written so far
  bool abort = false;
  WorkerPool pool([&] {
    std::lock_guard lock(mutex);
    abort = true;
    slot_free.notify_all();
  });
  const unsigned workers = wanted == 0 ? 0 : pool.Start(wanted, [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      // Unit `next` may be taken once the unit that used its slot before has been written.
      slot_free.wait(lock, [&] { return abort || next >= units.size() || next < written + slots; });
      if (abort || next >= units.size()) return;
      const std::size_t i = next++;
      lock.unlock();
      Encode(units[i], buffers[i % slots].data());
      lock.lock();
      ready[i % slots] = i;
      unit_ready.notify_one();
    }
  });
  // Every allocation is made before the first byte goes out: a save in place that ran out of
  // memory after its header would leave a file that is neither the old one nor the new one.
  const auto header = EncodeHeader(fov);
  if (const int err = WriteAll(fd, header.data(), kHeaderSize, ops); err != 0) return err;
  if (workers == 0) {
    for (const EncodeUnit& unit : units) {
      if (StopAsked(stop)) return kStopped;
      Encode(unit, buffers[0].data());
      if (const int err = WriteAll(fd, buffers[0].data(), unit.count * kBlockSize, ops); err != 0)
        return err;
    }
    return 0;
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (StopAsked(stop)) return kStopped;  // the pool stops and joins the workers
    {
      std::unique_lock lock(mutex);
      unit_ready.wait(lock, [&] { return ready[i % slots] == i; });
    }
    const int err = WriteAll(fd, buffers[i % slots].data(), units[i].count * kBlockSize, ops);
    if (err != 0) return err;
    std::lock_guard lock(mutex);
    written = i + 1;
    slot_free.notify_one();
  }
  return 0;
}

void SyncDirectory(const std::filesystem::path& dir) {
  // After the rename: makes the new name durable. The file is in place already, so a failure
  // here is not reported.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::uint64_t FileSizeFor(const TStarList& stars) {
  std::uint64_t records = 0;
  for (const TStarList::Chunk& chunk : stars.Chunks()) records += chunk.size();
  return kHeaderSize + records * kBlockSize;
}

// Whether a new file put in place of the existing `file` by rename can be the same file to
// everyone: one name only, an owner the new file can have (the user's own file, or root saving),
// no access list that the mode bits do not show. The user's own file may also be replaced in a
// sticky directory. Group and mode are tried on the temporary file itself.
bool RenameMayKeepIdentity(const std::string& target, const struct stat& file) {
  if (file.st_nlink != 1) return false;  // a rename would cut the other names off
  const uid_t me = ::geteuid();
  if (me != 0 && file.st_uid != me) return false;  // only root gives a file away
  return ::getxattr(target.c_str(), "system.posix_acl_access", nullptr, 0) < 0;
}

// Gives the temporary file the owner, group and mode of `file`; false when any of them cannot
// be had (a group the user is not in, a set-group-ID bit the system drops).
bool TakeIdentity(int fd, const struct stat& file) {
  if (::fchown(fd, file.st_uid, file.st_gid) != 0) return false;
  if (::fchmod(fd, file.st_mode & 07777) != 0) return false;  // after fchown, which drops set-ID
  struct stat now {};
  return ::fstat(fd, &now) == 0 && now.st_uid == file.st_uid && now.st_gid == file.st_gid &&
         (now.st_mode & 07777) == (file.st_mode & 07777);
}

// Claims the disk space of a file of `new_size` bytes that now holds `old_size`: 0, or the
// errno that says it cannot be had.
int Reserve(int fd, std::uint64_t old_size, std::uint64_t new_size, const FileWriteOps& ops) {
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

// Overwrites the existing file `target` where it lies, so that it keeps its owner, group, mode,
// links and everything else it is: first its whole new size is reserved (a full disk fails
// there, with the old bytes untouched and the old size restored), then the bytes are written,
// the file cut to its new size and flushed. The stop check is heard until the first old byte
// is overwritten; after that the save goes through, as a file half overwritten would be lost.
WriteResult WriteInPlace(const std::string& target, const FieldOfView& fov, const TStarList& stars,
                         const FileWriteOps& ops, const StopCheck& stop) {
  // O_NONBLOCK: a FIFO put there meanwhile must not hang the open.
  const int fd = ops.Open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) return Fail(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ops.Close(fd);
    return Refuse(FileFailure::NotRegularFile, EPERM);
  }
  const auto old_size = static_cast<std::uint64_t>(st.st_size);
  const std::uint64_t new_size = FileSizeFor(stars);
  int err = Reserve(fd, old_size, new_size, ops);
  if (err == 0 && StopAsked(stop)) err = kStopped;
  if (err != 0) {
    ops.Truncate(fd, static_cast<off_t>(old_size));  // gives back what was reserved
    ops.Close(fd);
    return Fail(err);
  }
  try {
    err = WriteContents(fd, fov, stars, ops, {});
  } catch (const std::bad_alloc&) {
    err = ENOMEM;  // before the first write: WriteContents takes its memory first
  }
  if (err == 0 && ops.Truncate(fd, static_cast<off_t>(new_size)) != 0) err = errno;
  if (err == 0 && ops.Sync(fd) != 0) err = errno;
  if (ops.Close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return Fail(err);
  return {};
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

WriteResult WriteStarFile(const std::string& path, const FieldOfView& fov, const TStarList& stars,
                          const FileWriteOps& ops, const StopCheck& stop) {
  // A DOS program would have created "*.SLX" literally or written an empty name to the
  // terminal; neither is a file anyone wants.
  if (path.empty() || path.find_first_of("*?") != std::string::npos)
    return Refuse(FileFailure::InvalidName, EINVAL);

  std::string target = path;
  bool exists = false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // Replace the file the link points to, not the link.
      if (::stat(path.c_str(), &st) != 0) {
        // A link that leads nowhere is neither replaced (the link would be lost) nor written
        // through (a file would appear wherever it points: the trap of shared directories).
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR || err == ELOOP)
          return Refuse(FileFailure::DanglingLink, err);
        return Fail(err);
      }
      std::error_code ec;
      const auto real = std::filesystem::canonical(path, ec);
      if (!ec) target = real.string();
      exists = true;
    } else {
      exists = true;
    }
  } else if (errno != ENOENT) {
    return Fail(errno);
  }
  if (exists) {
    if (S_ISDIR(st.st_mode)) return Refuse(FileFailure::IsDirectory, EISDIR);
    // Renaming over a device or a FIFO would replace the node itself.
    if (!S_ISREG(st.st_mode)) return Refuse(FileFailure::NotRegularFile, EPERM);
    // A file that may not be written is not replaced behind its owner's back.
    if (::access(target.c_str(), W_OK) != 0) return Fail(errno);
  } else if (target.back() == '/') {
    return Refuse(FileFailure::InvalidName, EINVAL);  // a directory name that does not exist
  }
  if (StopAsked(stop)) return Fail(kStopped);

  std::filesystem::path dir = std::filesystem::path(target).parent_path();
  if (dir.empty()) dir = ".";
  // An existing file is replaced by rename only where the new file can be the same file to
  // everyone; otherwise it is overwritten in place.
  if (exists && !RenameMayKeepIdentity(target, st))
    return WriteInPlace(target, fov, stars, ops, stop);
  std::string temp;
  // Private until it has the target's mode; a new file gets the default one.
  const int fd = CreateTemp(dir, exists ? 0600 : 0666, ops, temp);
  if (fd < 0) {
    const int err = errno;
    // A directory that may not be written can still hold a file that may.
    if (exists && (err == EACCES || err == EPERM))
      return WriteInPlace(target, fov, stars, ops, stop);
    return Fail(err);
  }
  if (exists && !TakeIdentity(fd, st)) {
    ops.Close(fd);
    ::unlink(temp.c_str());
    return WriteInPlace(target, fov, stars, ops, stop);
  }

  int err = 0;
  try {
    err = WriteContents(fd, fov, stars, ops, stop);
  } catch (const std::bad_alloc&) {
    err = ENOMEM;
  }
  // The flush may take long on a slow disk: asked before it and after it.
  if (err == 0 && StopAsked(stop)) err = kStopped;
  if (err == 0 && ops.Sync(fd) != 0) err = errno;
  if (err == 0 && StopAsked(stop)) err = kStopped;
  if (err != 0) {
    ops.Close(fd);
    ::unlink(temp.c_str());
    return Fail(err);
  }
  if (ops.Close(fd) != 0) {
    err = errno;
    ::unlink(temp.c_str());
    return Fail(err);
  }
  if (ops.Rename(temp.c_str(), target.c_str()) != 0) {
    err = errno;
    ::unlink(temp.c_str());
    return Fail(err);
  }
  SyncDirectory(dir);
  return {};
}

}  // namespace slx
