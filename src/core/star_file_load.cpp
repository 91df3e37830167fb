#include "core/star_file_load.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/io_error.h"
#include "core/star_file_format.h"
#include "core/worker_pool.h"

namespace slx {
namespace {

// Records per unit of work: one read of 573,440 bytes, large enough that a system call costs
// nothing next to decoding the bytes, small enough to stay in a core's cache.
constexpr std::size_t kUnitRecords = 2048;
constexpr std::size_t kUnitBytes = kUnitRecords * kBlockSize;
// Decoding is bound by memory: more decoders than this only take buffers.
constexpr unsigned kMaxDecoders = 16;

unsigned DecoderCount() { return std::min(UsableCpuCount() - 1, kMaxDecoders); }

bool StopAsked(const StopCheck& stop) { return stop && stop(); }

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
// threads decode while the caller reads on. A file of one unit starts no thread, and when no
// thread can be started the caller decodes every unit itself.
class DecodePipeline {
 public:
  explicit DecodePipeline(unsigned max_workers)
      : max_workers_(max_workers), pool_([this] {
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
    if (!started_ && !results_.empty() && max_workers_ > 0) {
      started_ = true;
      workers_ = pool_.Start(max_workers_, [this] { Work(); });
    }
    if (workers_ == 0) {
      results_.push_back(DecodeUnit(buf->data(), len));
      Release(buf);
      return;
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
    pool_.Join();
    if (error_) std::rethrow_exception(error_);
    return std::move(results_);
  }

 private:
  struct Job {
    std::vector<std::uint8_t>* Buf;
    std::size_t Len;
    std::size_t Index;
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
        chunk = DecodeUnit(job.Buf->data(), job.Len);
      } catch (...) {
        error = std::current_exception();  // out of memory: handed to the reader in Finish
      }
      lock.lock();
      --busy_;
      results_[job.Index] = std::move(chunk);
      if (error && !error_) error_ = error;
      free_.push_back(job.Buf);
      buffer_free_.notify_one();
      if (jobs_.empty() && busy_ == 0) all_done_.notify_one();
    }
  }

  const unsigned max_workers_;
  bool started_ = false;  // the pool was started; set by the caller's thread only
  unsigned workers_ = 0;  // threads that did start; set by the caller's thread only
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
  WorkerPool pool_;  // last: its threads are joined before the members above go
};

ReadResult ReadStream(ByteSource& source, FieldOfView& fov, TStarList& list,
                      const MemoryBudget& budget, const StopCheck& stop) {
  ReadResult result;
  std::array<std::uint8_t, kHeaderSize> header{};
  if (StopAsked(stop)) return {ReadOutcome::Stopped, 0};
  const std::size_t header_len = ReadFull(source, header.data(), kHeaderSize);
  ApplyHeaderBytes(fov, {header.data(), header_len});
  if (header_len < kHeaderSize) return result;

  // The memory test before each record, made for all of them at once: the list does not change
  // while the file is read.
  const std::uint64_t allowed = budget.RecordsThatFit(list.RecordsHeld());
  DecodePipeline pipeline(DecoderCount());
  std::uint64_t records = 0;
  for (;;) {
    if (StopAsked(stop)) {
      pipeline.Finish();
      return {ReadOutcome::Stopped, 0};
    }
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

// A regular file of `size` bytes: the pieces are read and decoded by all threads at once (the
// calling one too, so no started worker is needed), each piece with its own pread, and appended
// in order. A file that turns out shorter than its size (cut while it is read) ends at the first
// piece that came back short, as a stream would.
ReadResult ReadRegularFile(int fd, const std::string& path, std::uint64_t size, FieldOfView& fov,
                           TStarList& list, const MemoryBudget& budget, const StopCheck& stop) {
  ReadResult result;
  std::array<std::uint8_t, kHeaderSize> header{};
  std::size_t header_len = 0;
  if (StopAsked(stop)) return {ReadOutcome::Stopped, 0};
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
    TStarList::Chunk Chunk;
    std::size_t Expected = 0;
    std::size_t Got = 0;
    int Err = 0;
    std::exception_ptr Error;  // out of memory while decoding
  };
  std::vector<Piece> pieces(static_cast<std::size_t>((take + kUnitRecords - 1) / kUnitRecords));
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};  // set by the calling thread, seen by all
  const auto work = [&](bool caller) {
    std::vector<std::uint8_t> buf;
    try {
      buf.resize(kUnitBytes);
    } catch (const std::bad_alloc&) {
      if (caller) throw;
      return;  // no memory for this worker (ulimit -v): the others and the caller read on
    }
    for (;;) {
      if (caller && StopAsked(stop)) stopped = true;
      if (stopped) return;
      const std::size_t k = next.fetch_add(1);
      if (k >= pieces.size()) return;
      Piece& piece = pieces[k];
      const std::uint64_t first = std::uint64_t{k} * kUnitRecords;
      const std::uint64_t offset = kHeaderSize + first * kBlockSize;
      piece.Expected = static_cast<std::size_t>(std::min<std::uint64_t>(
          std::min<std::uint64_t>(kUnitRecords, take - first) * kBlockSize, size - offset));
      piece.Err = PreadFull(fd, buf.data(), piece.Expected, offset, piece.Got);
      if (piece.Err != 0) continue;
      try {
        piece.Chunk = DecodeUnit(buf.data(), piece.Got);
      } catch (...) {
        piece.Error = std::current_exception();
      }
    }
  };
  {
    WorkerPool pool;  // the workers end when the pieces run out
    pool.Start(std::min<unsigned>(DecoderCount(), static_cast<unsigned>(pieces.size())),
               [&] { work(false); });
    work(true);
  }
  if (stopped) return {ReadOutcome::Stopped, 0};

  std::vector<TStarList::Chunk> chunks;
  chunks.reserve(pieces.size());
  for (Piece& piece : pieces) {
    if (piece.Err != 0) ThrowIoError(piece.Err, path, "cannot read");
    if (piece.Error) std::rethrow_exception(piece.Error);
    result.Records += piece.Chunk.size();
    chunks.push_back(std::move(piece.Chunk));
    if (piece.Got < piece.Expected) {  // the file ended early: nothing more to obtain
      result.Outcome = ReadOutcome::Completed;
      break;
    }
  }
  list.AppendChunks(std::move(chunks));
  return result;
}

}  // namespace

UniqueFd OpenStarFile(const std::string& path) { return OpenRegularFile(path); }

ReadResult ReadStarFile(ByteSource& source, FieldOfView& fov, TStarList& list,
                        const MemoryBudget& budget, const StopCheck& stop) {
  if (!list.HasHeader()) throw std::logic_error("ReadStarFile needs a list header");
  try {
    return ReadStream(source, fov, list, budget, stop);
  } catch (const OperationStopped&) {
    return {ReadOutcome::Stopped, 0};
  }
}

ReadResult ReadStarFile(const UniqueFd& file, const std::string& path, FieldOfView& fov,
                        TStarList& list, const MemoryBudget& budget, const StopCheck& stop) {
  if (!list.HasHeader()) throw std::logic_error("ReadStarFile needs a list header");
  struct stat st {};
  if (::fstat(file.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_size) >= kHeaderSize + 2 * kUnitBytes)
    return ReadRegularFile(file.Get(), path, static_cast<std::uint64_t>(st.st_size), fov, list,
                           budget, stop);
  FileSource source(file.Get(), 0, path);
  source.SetStopCheck(stop);
  return ReadStarFile(source, fov, list, budget, stop);
}

ReadResult ReadStarFile(const std::string& path, FieldOfView& fov, TStarList& list,
                        const MemoryBudget& budget, const StopCheck& stop) {
  const UniqueFd file = OpenStarFile(path);
  return ReadStarFile(file, path, fov, list, budget, stop);
}

}  // namespace slx
