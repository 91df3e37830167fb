#include "core/star_file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <new>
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

// Hands all `n` bytes to the file; a write that stores fewer bytes is a failure (a full disk, or
// the file size limit reached).
int WriteAll(int fd, const std::uint8_t* p, std::size_t n, const FileWriteOps& ops) {
  for (;;) {
    const ssize_t w = ops.Write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    if (static_cast<std::size_t>(w) < n) return ShortWriteError(fd);
    return 0;
  }
}

// A run of consecutive records of one list chunk: what one worker encodes into one buffer.
struct EncodeUnit {
  const TStar* First;
  std::size_t Count;
};

std::vector<EncodeUnit> SplitIntoUnits(const TStarList& stars) {
  std::vector<EncodeUnit> units;
  for (const TStarList::Chunk& chunk : stars.Chunks())
    for (std::size_t at = 0; at < chunk.size(); at += kUnitRecords)
      units.push_back({chunk.data() + at, std::min(kUnitRecords, chunk.size() - at)});
  return units;
}

void Encode(const EncodeUnit& unit, std::uint8_t* out) {
  for (std::size_t i = 0; i < unit.Count; ++i) EncodeBlock(unit.First[i], out + i * kBlockSize);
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
      if (const int err = WriteAll(fd, buffers[0].data(), unit.Count * kBlockSize, ops); err != 0)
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
    const int err = WriteAll(fd, buffers[i % slots].data(), units[i].Count * kBlockSize, ops);
    if (err != 0) return err;
    std::lock_guard lock(mutex);
    written = i + 1;
    slot_free.notify_one();
  }
  return 0;
}

std::uint64_t FileSizeFor(const TStarList& stars) {
  std::uint64_t records = 0;
  for (const TStarList::Chunk& chunk : stars.Chunks()) records += chunk.size();
  return kHeaderSize + records * kBlockSize;
}

// Overwrites the existing file `target` where it lies, so that it keeps its owner, group, mode,
// links and everything else it is: first its whole new size is reserved (a full disk fails
// there, with the old bytes untouched and the old size restored), then the bytes are written,
// the file cut to its new size and flushed. The stop check is heard until the first old byte
// is overwritten; after that the save goes through, as a file half overwritten would be lost.
WriteResult WriteInPlace(const std::string& target, const FieldOfView& fov, const TStarList& stars,
                         const FileWriteOps& ops, const StopCheck& stop) {
  std::uint64_t old_size = 0;
  const int fd = OpenInPlace(target, ops, old_size);
  if (fd < 0 && errno == EPERM) return Refuse(FileFailure::NotRegularFile, EPERM);
  if (fd < 0) return Fail(errno);
  const std::uint64_t new_size = FileSizeFor(stars);
  int err = ReserveSpace(fd, old_size, new_size, ops);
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

WriteResult WriteStarFile(const std::string& path, const FieldOfView& fov, const TStarList& stars,
                          const FileWriteOps& ops, const StopCheck& stop) {
  const SaveTarget t = ResolveSaveTarget(path);
  if (t.Refusal != FileFailure::None) return Refuse(t.Refusal, t.Errno);
  if (t.Errno != 0) return Fail(t.Errno);
  const std::string& target = t.Path;
  const bool exists = t.Exists;
  const struct stat& st = t.Stat;
  if (StopAsked(stop)) return Fail(kStopped);

  const std::filesystem::path dir = t.Directory();
  // An existing file is replaced by rename only where the new file can be the same file to
  // everyone; otherwise it is overwritten in place.
  if (exists && !RenameMayKeepIdentity(target, st))
    return WriteInPlace(target, fov, stars, ops, stop);
  std::string temp;
  // Private until it has the target's mode; a new file gets the default one.
  const int fd = CreateTempFile(dir, ".slx-", exists ? 0600 : 0666, ops, temp);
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
  if (const int rename_err = CommitByRename(temp, target, ops); rename_err != 0)
    return Fail(rename_err);
  return {};
}

}  // namespace slx
