#include "core/star_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "core/io_error.h"
#include "core/star_file_format.h"

namespace slx {
namespace {

// Records per unit of work: one read or write of 573,440 bytes, large enough that a system call
// costs nothing next to copying the bytes, small enough to stay in a core's cache.
constexpr std::size_t kUnitRecords = 2048;
constexpr std::size_t kUnitBytes = kUnitRecords * kBlockSize;
constexpr unsigned kMaxWorkers = 16;

// Threads besides the calling one: none on a single core.
unsigned WorkerCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : std::min(cores - 1, kMaxWorkers);
}

// Joins the threads whatever way the scope is left; `stop` first tells them to end.
class ThreadGroup {
 public:
  template <typename Stop>
  explicit ThreadGroup(Stop stop) : stop_(std::move(stop)) {}
  ~ThreadGroup() { Join(); }
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;

  template <typename Fn>
  void Start(unsigned count, Fn fn) {
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back(fn);
  }
  void Join() {
    if (threads_.empty()) return;
    stop_();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

 private:
  std::function<void()> stop_;
  std::vector<std::thread> threads_;
};

WriteResult Fail(int err) {
  WriteResult r;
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

// The temporary file in `dir`, created exclusively; -1 with errno set on failure.
int CreateTemp(const std::filesystem::path& dir, const FileWriteOps& ops, std::string& temp) {
  std::mt19937 random(static_cast<std::mt19937::result_type>(::getpid()));
  try {
    random.seed(std::random_device()());
  } catch (const std::exception&) {
    // No random device: the process id and the retries on EEXIST still find a free name.
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = (dir / TempName(random)).string();
    const int fd = ops.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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

// Writes header and blocks; 0 or the errno of the failed write. Workers encode units into a
// ring of buffers; this thread writes them in order as they become ready.
int WriteContents(int fd, const FieldOfView& fov, const TStarList& stars, const FileWriteOps& ops) {
  const auto header = EncodeHeader(fov);
  if (const int err = WriteAll(fd, header.data(), kHeaderSize, ops); err != 0) return err;
  const std::vector<EncodeUnit> units = SplitIntoUnits(stars);
  const unsigned workers = units.size() > 1 ? WorkerCount() : 0;
  const std::size_t slots = workers == 0 ? 1 : workers + 2;
  std::vector<std::vector<std::uint8_t>> buffers(slots, std::vector<std::uint8_t>(kUnitBytes));
  if (workers == 0) {
    for (const EncodeUnit& unit : units) {
      Encode(unit, buffers[0].data());
      if (const int err = WriteAll(fd, buffers[0].data(), unit.count * kBlockSize, ops); err != 0)
        return err;
    }
    return 0;
  }

  std::mutex mutex;
  std::condition_variable slot_free;                // workers wait for a buffer
  std::condition_variable unit_ready;               // this thread waits for the next unit
  std::vector<std::size_t> ready(slots, SIZE_MAX);  // the unit each slot holds, encoded
  std::size_t next = 0;                             // the next unit to hand to a worker
  std::size_t written = 0;                          // units written so far
  bool abort = false;
  ThreadGroup group([&] {
    std::lock_guard lock(mutex);
    abort = true;
    slot_free.notify_all();
  });
  group.Start(workers, [&] {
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
  for (std::size_t i = 0; i < units.size(); ++i) {
    {
      std::unique_lock lock(mutex);
      unit_ready.wait(lock, [&] { return ready[i % slots] == i; });
    }
    const int err = WriteAll(fd, buffers[i % slots].data(), units[i].count * kBlockSize, ops);
    if (err != 0) return err;  // the group stops and joins the workers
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

}  // namespace

FileFailure FailureFromErrno(int err) {
  switch (err) {
    case 0:
      return FileFailure::None;
    case EINVAL:
    case ENAMETOOLONG:
    case EILSEQ:
      return FileFailure::InvalidName;
    case EISDIR:
      return FileFailure::IsDirectory;
    case ENOENT:
      return FileFailure::NoSuchFile;
    case ENOTDIR:
      return FileFailure::NoSuchDirectory;
    case EACCES:
    case EPERM:
      return FileFailure::AccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileFailure::DiskFull;
    case EROFS:
      return FileFailure::ReadOnly;
    default:
      return FileFailure::Io;
  }
}

FileWriteOps FileWriteOps::System() {
  FileWriteOps ops;
  ops.Open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  ops.Write = [](int fd, const void* buf, std::size_t n) { return ::write(fd, buf, n); };
  ops.Sync = [](int fd) { return ::fsync(fd); };
  ops.Close = [](int fd) { return ::close(fd); };
  ops.Rename = [](const char* from, const char* to) { return ::rename(from, to); };
  return ops;
}

WriteResult WriteStarFile(const std::string& path, const FieldOfView& fov, const TStarList& stars,
                          const FileWriteOps& ops) {
  // A DOS program would have created "*.SLX" literally or written an empty name to the
  // terminal; neither is a file anyone wants.
  if (path.empty() || path.find_first_of("*?") != std::string::npos)
    return Refuse(FileFailure::InvalidName, EINVAL);

  std::string target = path;
  mode_t mode = 0;
  bool exists = false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // Replace the file the link points to, not the link.
      if (::stat(path.c_str(), &st) == 0) {
        std::error_code ec;
        const auto real = std::filesystem::canonical(path, ec);
        if (!ec) target = real.string();
        exists = true;
      }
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
    mode = st.st_mode & 07777;
  } else if (target.back() == '/') {
    return Refuse(FileFailure::InvalidName, EINVAL);  // a directory name that does not exist
  }

  std::filesystem::path dir = std::filesystem::path(target).parent_path();
  if (dir.empty()) dir = ".";
  std::string temp;
  const int fd = CreateTemp(dir, ops, temp);
  if (fd < 0) return Fail(errno);
  if (exists) {
    // The replacement keeps the file's permissions (and owner, where allowed); a new file gets
    // the default ones. Neither failure is worth refusing the save for.
    const int chmod_result = ::fchmod(fd, mode);
    const int chown_result = ::fchown(fd, st.st_uid, st.st_gid);
    static_cast<void>(chmod_result);
    static_cast<void>(chown_result);
  }

  int err = 0;
  try {
    err = WriteContents(fd, fov, stars, ops);
  } catch (const std::system_error& e) {  // no thread could be started
    err = e.code().value() != 0 ? e.code().value() : EAGAIN;
  } catch (const std::bad_alloc&) {
    err = ENOMEM;
  }
  if (err == 0 && ops.Sync(fd) != 0) err = errno;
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

UniqueFd OpenStarFile(const std::string& path) {
  mode_t mode = 0;
  return OpenForReading(path, mode);
}

namespace {

// Reads until `n` bytes or the end of the source; fewer only at the end.
std::size_t ReadFull(ByteSource& source, std::uint8_t* buf, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const std::size_t r = source.Read(buf + got, n - got);
    if (r == 0) break;
    got += r;
  }
  return got;
}

TStarList::Chunk DecodeUnit(const std::uint8_t* bytes, std::size_t len) {
  TStarList::Chunk chunk;
  chunk.reserve((len + kBlockSize - 1) / kBlockSize);
  for (std::size_t at = 0; at < len; at += kBlockSize)
    chunk.push_back(DecodeBlock({bytes + at, std::min(kBlockSize, len - at)}));
  return chunk;
}

// Decodes units of bytes into list chunks and gives the chunks back in the order the units were
// submitted. The first unit is decoded at once by the caller; from the second on, worker
// threads decode while the caller reads on. A file of one unit starts no thread.
class DecodePipeline {
 public:
  explicit DecodePipeline(unsigned max_workers)
      : max_workers_(max_workers), group_([this] {
          std::lock_guard lock(mutex_);
          stop_ = true;
          job_ready_.notify_all();
        }) {}

  // A buffer of kUnitBytes to read into; waits until a worker has finished with one when the
  // pool is used up.
  std::vector<std::uint8_t>* Acquire() {
    std::unique_lock lock(mutex_);
    if (free_.empty() && buffers_.size() < 2 * std::size_t{max_workers_} + 1) {
      buffers_.push_back(std::make_unique<std::vector<std::uint8_t>>(kUnitBytes));
      return buffers_.back().get();
    }
    buffer_free_.wait(lock, [&] { return !free_.empty(); });
    std::vector<std::uint8_t>* buf = free_.back();
    free_.pop_back();
    return buf;
  }
  void Release(std::vector<std::uint8_t>* buf) {
    std::lock_guard lock(mutex_);
    free_.push_back(buf);
    buffer_free_.notify_one();
  }
  // Decodes the first `len` bytes of `buf` (acquired before) as the next unit.
  void Submit(std::vector<std::uint8_t>* buf, std::size_t len) {
    if (!started_ && (results_.empty() || max_workers_ == 0)) {
      results_.push_back(DecodeUnit(buf->data(), len));
      Release(buf);
      return;
    }
    if (!started_) {
      started_ = true;
      group_.Start(max_workers_, [this] { Work(); });
    }
    std::lock_guard lock(mutex_);
    jobs_.push_back({buf, len, results_.size()});
    results_.emplace_back();
    job_ready_.notify_one();
  }
  // Waits for every unit and hands the chunks over in order.
  std::vector<TStarList::Chunk> Finish() {
    {
      std::unique_lock lock(mutex_);
      all_done_.wait(lock, [&] { return jobs_.empty() && busy_ == 0; });
    }
    group_.Join();
    if (error_) std::rethrow_exception(error_);
    return std::move(results_);
  }

 private:
  struct Job {
    std::vector<std::uint8_t>* buf;
    std::size_t len;
    std::size_t index;
  };

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      job_ready_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopped with nothing left
      const Job job = jobs_.front();
      jobs_.pop_front();
      ++busy_;
      lock.unlock();
      TStarList::Chunk chunk;
      std::exception_ptr error;
      try {
        chunk = DecodeUnit(job.buf->data(), job.len);
      } catch (...) {
        error = std::current_exception();  // out of memory: handed to the reader in Finish
      }
      lock.lock();
      --busy_;
      results_[job.index] = std::move(chunk);
      if (error && !error_) error_ = error;
      free_.push_back(job.buf);
      buffer_free_.notify_one();
      if (jobs_.empty() && busy_ == 0) all_done_.notify_one();
    }
  }

  const unsigned max_workers_;
  bool started_ = false;  // worker threads running; set by the caller's thread only
  std::mutex mutex_;
  std::condition_variable job_ready_;    // workers wait here
  std::condition_variable buffer_free_;  // the reader waits here
  std::condition_variable all_done_;     // Finish waits here
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> buffers_;
  std::vector<std::vector<std::uint8_t>*> free_;
  std::deque<Job> jobs_;
  std::vector<TStarList::Chunk> results_;
  std::size_t busy_ = 0;
  bool stop_ = false;
  std::exception_ptr error_;
  ThreadGroup group_;  // last: its threads are joined before the members above go
};

}  // namespace

ReadResult ReadStarFile(ByteSource& source, FieldOfView& fov, TStarList& list,
                        const MemoryBudget& budget) {
  if (!list.HasHeader()) throw std::logic_error("ReadStarFile needs a list header");
  ReadResult result;
  std::array<std::uint8_t, kHeaderSize> header{};
  const std::size_t header_len = ReadFull(source, header.data(), kHeaderSize);
  ApplyHeaderBytes(fov, {header.data(), header_len});
  if (header_len < kHeaderSize) return result;

  // The memory test before each record, made for all of them at once: the list does not change
  // while the file is read.
  const std::uint64_t allowed = budget.RecordsThatFit(list.RecordsHeld());
  DecodePipeline pipeline(WorkerCount());
  std::uint64_t records = 0;
  for (;;) {
    std::vector<std::uint8_t>* buf = pipeline.Acquire();
    std::size_t len = 0;
    try {
      len = ReadFull(source, buf->data(), kUnitBytes);
    } catch (...) {
      pipeline.Release(buf);
      throw;
    }
    const std::size_t in_unit = (len + kBlockSize - 1) / kBlockSize;
    const bool at_end = len < kUnitBytes;
    std::size_t take = in_unit;
    if (records + in_unit > allowed) {  // a record is there that may not be obtained
      take = static_cast<std::size_t>(allowed - records);
      result.Outcome = ReadOutcome::OutOfMemory;
    }
    if (take > 0)
      pipeline.Submit(buf, std::min(len, take * kBlockSize));
    else
      pipeline.Release(buf);
    records += take;
    if (at_end || result.Outcome == ReadOutcome::OutOfMemory) break;
    if (records == allowed) {  // no room for one more: stop if the file holds one more
      std::uint8_t probe;
      if (ReadFull(source, &probe, 1) > 0) result.Outcome = ReadOutcome::OutOfMemory;
      break;
    }
  }
  list.AppendChunks(pipeline.Finish());
  result.Records = records;
  return result;
}

namespace {

// pread until `n` bytes or the end of the file: 0, or the errno of a failed read.
int PreadFull(int fd, std::uint8_t* buf, std::size_t n, std::uint64_t offset, std::size_t& got) {
  got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, buf + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return 0;
}

// A regular file of `size` bytes: the pieces are read and decoded by all threads at once, each
// piece with its own pread, and appended in order. A file that turns out shorter than its size
// (cut while it is read) ends at the first piece that came back short, as a stream would.
ReadResult ReadRegularFile(int fd, const std::string& path, std::uint64_t size, FieldOfView& fov,
                           TStarList& list, const MemoryBudget& budget) {
  ReadResult result;
  std::array<std::uint8_t, kHeaderSize> header{};
  std::size_t header_len = 0;
  if (const int err = PreadFull(fd, header.data(), kHeaderSize, 0, header_len); err != 0)
    ThrowIoError(err, path, "cannot read");
  ApplyHeaderBytes(fov, {header.data(), header_len});
  if (header_len < kHeaderSize) return result;

  const std::uint64_t body = size > kHeaderSize ? size - kHeaderSize : 0;
  const std::uint64_t in_file = (body + kBlockSize - 1) / kBlockSize;
  // The memory test before each record, made for all of them at once: the list does not change
  // while the file is read.
  const std::uint64_t allowed = budget.RecordsThatFit(list.RecordsHeld());
  const std::uint64_t take = std::min(in_file, allowed);
  if (in_file > allowed) result.Outcome = ReadOutcome::OutOfMemory;

  struct Piece {
    TStarList::Chunk chunk;
    std::size_t expected = 0;
    std::size_t got = 0;
    int err = 0;
    std::exception_ptr error;  // out of memory while decoding
  };
  std::vector<Piece> pieces(static_cast<std::size_t>((take + kUnitRecords - 1) / kUnitRecords));
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    std::vector<std::uint8_t> buf(kUnitBytes);
    for (std::size_t k; (k = next.fetch_add(1)) < pieces.size();) {
      Piece& piece = pieces[k];
      const std::uint64_t first = std::uint64_t{k} * kUnitRecords;
      const std::uint64_t offset = kHeaderSize + first * kBlockSize;
      piece.expected = static_cast<std::size_t>(std::min<std::uint64_t>(
          std::min<std::uint64_t>(kUnitRecords, take - first) * kBlockSize, size - offset));
      piece.err = PreadFull(fd, buf.data(), piece.expected, offset, piece.got);
      if (piece.err != 0) continue;
      try {
        piece.chunk = DecodeUnit(buf.data(), piece.got);
      } catch (...) {
        piece.error = std::current_exception();
      }
    }
  };
  {
    ThreadGroup group([] {});  // the workers end when the pieces run out
    group.Start(std::min<unsigned>(WorkerCount(), static_cast<unsigned>(pieces.size())), work);
    work();
  }

  std::vector<TStarList::Chunk> chunks;
  chunks.reserve(pieces.size());
  for (Piece& piece : pieces) {
    if (piece.err != 0) ThrowIoError(piece.err, path, "cannot read");
    if (piece.error) std::rethrow_exception(piece.error);
    result.Records += piece.chunk.size();
    chunks.push_back(std::move(piece.chunk));
    if (piece.got < piece.expected) {  // the file ended early: nothing more to obtain
      result.Outcome = ReadOutcome::Complete;
      break;
    }
  }
  list.AppendChunks(std::move(chunks));
  return result;
}

}  // namespace

ReadResult ReadStarFile(const UniqueFd& file, const std::string& path, FieldOfView& fov,
                        TStarList& list, const MemoryBudget& budget) {
  if (!list.HasHeader()) throw std::logic_error("ReadStarFile needs a list header");
  struct stat st {};
  if (::fstat(file.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_size) >= kHeaderSize + 2 * kUnitBytes)
    return ReadRegularFile(file.Get(), path, static_cast<std::uint64_t>(st.st_size), fov, list,
                           budget);
  FileSource source(file.Get(), 0, path);
  return ReadStarFile(source, fov, list, budget);
}

ReadResult ReadStarFile(const std::string& path, FieldOfView& fov, TStarList& list,
                        const MemoryBudget& budget) {
  const UniqueFd file = OpenStarFile(path);
  return ReadStarFile(file, path, fov, list, budget);
}

}  // namespace slx
