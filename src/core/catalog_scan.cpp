#include "core/catalog_scan.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/catalog_lines.h"
#include "core/io_error.h"
#include "core/star_selection.h"

namespace slx {
namespace {

// Large enough to make the read calls cheap, small enough to stay in a core's cache.
constexpr std::size_t kReadBlock = 64u << 10;
// Text per thread below which another thread costs more to start than it saves.
constexpr std::uint64_t kBytesPerThread = 6u << 20;
constexpr std::uint64_t kProgressStep = 4u << 20;

// Calls the progress callback when another step has been read, and at the end.
class ProgressReporter {
 public:
  ProgressReporter(const ScanProgress& progress, std::uint64_t total)
      : progress_(progress), total_(total) {}
  void Reached(std::uint64_t done) {
    if (progress_ && done >= last_ + kProgressStep) {
      last_ = done;
      progress_(done, total_);
    }
  }
  void Finished(std::uint64_t done) {
    if (progress_) progress_(done, std::max(total_, done));
  }

 private:
  const ScanProgress& progress_;
  std::uint64_t total_;
  std::uint64_t last_ = 0;
};

void RequireHeader(const TStarList& list) {
  if (!list.HasHeader()) throw std::logic_error("catalogue scan into a list without a header");
}

// The line-by-line scan: the memory test before each kept star is RoomForStar's own.
template <typename DoneBytes>
ScanResult ScanSequential(ByteSource& source, const FieldOfView& fov, TStarList& list,
                          const MemoryBudget& budget, ProgressReporter& progress,
                          DoneBytes&& done_bytes) {
  RequireHeader(list);
  std::vector<std::uint8_t> buf(kReadBlock);
  CatalogLineSplitter splitter;
  ScanResult result{ScanResult::Outcome::Completed, 0};
  bool stopped = false;
  auto on_line = [&](std::string_view line) {
    if (stopped) return;
    std::optional<TStar> star = SelectStar(line, fov);
    if (!star) return;
    if (budget.FreeWith(list.RecordsHeld()) < kRoomNeeded) {
      stopped = true;
      result.outcome = ScanResult::Outcome::OutOfMemory;
      return;
    }
    list.AppendStar(std::move(*star));
    ++result.count;
  };
  for (;;) {
    const std::size_t n = source.Read(buf.data(), buf.size());
    if (n == 0) {
      splitter.Finish(on_line);
      break;
    }
    const bool more =
        splitter.Feed(std::string_view(reinterpret_cast<const char*>(buf.data()), n), on_line);
    if (stopped) return result;
    if (!more) break;  // Ctrl-Z
    progress.Reached(done_bytes());
  }
  if (!stopped) progress.Finished(done_bytes());
  return result;
}

// ---- The parallel scan of a plain file

std::size_t PRead(int fd, std::uint8_t* buf, std::size_t max, std::uint64_t offset,
                  const std::string& path) {
  for (;;) {
    const ssize_t n = ::pread(fd, buf, max, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) ThrowIoError(errno, path, "cannot read");
  }
}

// The first line start at or after `x`. A position starts a line when the byte before it is an
// LF, or a CR not followed by an LF. Ctrl-Z is not looked at here: the pieces only have to cut
// the text between lines, and the piece that holds the first Ctrl-Z ends the scan.
std::uint64_t LineStartFrom(int fd, std::uint64_t x, std::uint64_t size, const std::string& path) {
  if (x == 0) return 0;
  if (x >= size) return size;
  std::uint8_t small[1024];  // lines are short: nearly always one read
  std::unique_ptr<std::uint8_t[]> large;
  std::uint8_t* buf = small;
  std::size_t capacity = sizeof small;
  std::uint64_t pos = x - 1;
  bool after_cr = false;  // the previous read ended with a CR
  while (pos < size) {
    const std::size_t n = PRead(fd, buf, std::min<std::uint64_t>(capacity, size - pos), pos, path);
    if (n == 0) return size;  // the file shrank: it ends here
    if (after_cr && buf[0] != '\n') return pos;
    const char* const begin = reinterpret_cast<const char*>(buf);
    const char* const end = begin + n;
    after_cr = false;
    for (const char* q = FindLineBreak(begin, end); q != end; q = FindLineBreak(q + 1, end)) {
      const std::uint64_t at = pos + static_cast<std::uint64_t>(q - begin);
      if (*q == '\n') return at + 1;
      if (*q == '\r') {
        if (q + 1 == end) {
          after_cr = true;
          break;
        }
        return q[1] == '\n' ? at + 2 : at + 1;
      }
    }
    pos += n;
    if (!large) {  // a long line: read on in larger blocks
      large = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBlock);
      buf = large.get();
      capacity = kReadBlock;
    }
  }
  return size;
}

struct PieceResult {
  std::vector<TStarList::Chunk> chunks;
  std::int64_t kept = 0;
  bool hit_end_char = false;  // the first Ctrl-Z lies in this piece: the text ends in it
  std::exception_ptr error;
  bool done = false;
};

// Collects the kept stars of one piece into chunks of the list's size.
class PieceSelector {
 public:
  PieceSelector(const FieldOfView& fov, PieceResult& out) : fov_(fov), out_(out) {}
  void operator()(std::string_view line) {
    if (out_.kept > stop_after_) return;
    std::optional<TStar> star = SelectStar(line, fov_);
    if (!star) return;
    auto& chunks = out_.chunks;
    if (chunks.empty() || chunks.back().size() == chunks.back().capacity()) {
      chunks.emplace_back();
      chunks.back().reserve(TStarList::kChunkCapacity);
    }
    chunks.back().push_back(std::move(*star));
    ++out_.kept;
  }
  // Past this many stars the piece alone already fails the memory test: collect no more.
  void StopAfter(std::int64_t n) { stop_after_ = n; }
  bool Stopped() const { return out_.kept > stop_after_; }
  // A partly filled last chunk gives its unused capacity back.
  void Trim() {
    auto& chunks = out_.chunks;
    if (!chunks.empty() && chunks.back().size() < chunks.back().capacity()) {
      TStarList::Chunk exact;
      exact.reserve(chunks.back().size());
      std::move(chunks.back().begin(), chunks.back().end(), std::back_inserter(exact));
      chunks.back() = std::move(exact);
    }
  }

 private:
  const FieldOfView& fov_;
  PieceResult& out_;
  std::int64_t stop_after_ = INT64_MAX;
};

class ParallelScan {
 public:
  ParallelScan(const TCatalogFile& file, std::uint64_t size, const FieldOfView& fov,
               std::uint64_t limit, const ScanOptions& options)
      : fd_(file.Fd()),
        path_(file.Path()),
        size_(size),
        threads_(ThreadCount(size, options.threads)),
        piece_(PieceSize(size, threads_, options.piece_bytes)),
        pieces_((size + piece_ - 1) / piece_),
        fov_(fov),
        limit_(static_cast<std::int64_t>(std::min<std::uint64_t>(limit, INT64_MAX))),
        results_(pieces_) {
    threads_ = static_cast<unsigned>(
        std::min<std::uint64_t>(threads_, std::max<std::uint64_t>(pieces_, 1)));
    window_ = 2 * threads_ + 2;
  }
  ParallelScan(const ParallelScan&) = delete;
  ParallelScan& operator=(const ParallelScan&) = delete;
  ~ParallelScan() { Stop(); }

  ScanResult Run(TStarList& list, ProgressReporter& progress) {
    for (unsigned t = 0; t < threads_; ++t) workers_.emplace_back([this] { Work(); });
    ScanResult result{ScanResult::Outcome::Completed, 0};
    for (std::uint64_t i = 0; i < pieces_; ++i) {
      PieceResult piece;
      {
        std::unique_lock lock(mutex_);
        piece_done_.wait(lock, [&] { return results_[i].done; });
        piece = std::move(results_[i]);
      }
      if (piece.error) {
        Stop();
        std::rethrow_exception(piece.error);
      }
      const std::int64_t room = limit_ - result.count;
      if (piece.kept > room) {
        TakeFirst(piece.chunks, room);
        list.AppendChunks(std::move(piece.chunks));
        result.count += room;
        result.outcome = ScanResult::Outcome::OutOfMemory;
        Stop();
        return result;
      }
      list.AppendChunks(std::move(piece.chunks));
      result.count += piece.kept;
      {
        std::lock_guard lock(mutex_);
        merged_ = i + 1;
      }
      merged_count_.store(result.count, std::memory_order_relaxed);
      window_open_.notify_all();
      if (piece.hit_end_char) break;
      progress.Reached(std::min(size_, (i + 1) * piece_));
    }
    Stop();
    progress.Finished(size_);
    return result;
  }

 private:
  void Work() {
    const auto buf = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBlock);
    for (;;) {
      const std::uint64_t i = next_.fetch_add(1);
      if (i >= pieces_) return;
      {
        std::unique_lock lock(mutex_);
        window_open_.wait(lock, [&] { return cancel_ || i < merged_ + window_; });
        if (cancel_) return;
      }
      PieceResult result;
      try {
        ScanPiece(i, buf.get(), result);
      } catch (...) {
        result.error = std::current_exception();
      }
      {
        std::lock_guard lock(mutex_);
        result.done = true;
        results_[i] = std::move(result);
      }
      piece_done_.notify_all();
    }
  }

  void ScanPiece(std::uint64_t i, std::uint8_t* buf, PieceResult& out) {
    const std::uint64_t begin = LineStartFrom(fd_, i * piece_, size_, path_);
    const std::uint64_t end = LineStartFrom(fd_, std::min(size_, (i + 1) * piece_), size_, path_);
    CatalogLineSplitter splitter;
    PieceSelector select(fov_, out);
    std::uint64_t pos = begin;
    while (pos < end && !cancel_.load(std::memory_order_relaxed)) {
      select.StopAfter(limit_ - merged_count_.load(std::memory_order_relaxed));
      if (select.Stopped()) break;
      const std::size_t n =
          PRead(fd_, buf, std::min<std::uint64_t>(kReadBlock, end - pos), pos, path_);
      if (n == 0) break;  // the file shrank
      pos += n;
      if (!splitter.Feed(std::string_view(reinterpret_cast<const char*>(buf), n), select)) {
        out.hit_end_char = true;
        break;
      }
    }
    if (!out.hit_end_char) splitter.Finish(select);
    select.Trim();
  }

  // Keeps the first `n` stars of `chunks`.
  static void TakeFirst(std::vector<TStarList::Chunk>& chunks, std::int64_t n) {
    std::size_t keep = 0;
    for (auto& chunk : chunks) {
      const auto size = static_cast<std::int64_t>(chunk.size());
      if (n >= size) {
        n -= size;
        ++keep;
        continue;
      }
      chunk.erase(chunk.begin() + n, chunk.end());
      if (n > 0) ++keep;
      break;
    }
    chunks.resize(keep);
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      cancel_ = true;
    }
    window_open_.notify_all();
    for (auto& worker : workers_) worker.join();
    workers_.clear();
  }

  static unsigned ThreadCount(std::uint64_t size, unsigned wanted) {
    if (wanted > 0) return wanted;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::clamp<std::uint64_t>(size / kBytesPerThread, 1, cores));
  }
  // Small pieces keep every thread busy to the end on a small file; large ones cost fewer
  // boundary look-ups and merges.
  static std::uint64_t PieceSize(std::uint64_t size, unsigned threads, std::size_t wanted) {
    if (wanted > 0) return wanted;
    return std::clamp<std::uint64_t>(size / (4 * std::uint64_t{threads}), 256u << 10, 4u << 20);
  }

  const int fd_;
  const std::string path_;
  const std::uint64_t size_;
  unsigned threads_;
  const std::uint64_t piece_;
  const std::uint64_t pieces_;
  const FieldOfView fov_;
  const std::int64_t limit_;  // stars that fit before the memory test fails
  std::uint64_t window_ = 4;  // pieces a worker may run ahead of the merge

  std::mutex mutex_;
  std::condition_variable piece_done_;
  std::condition_variable window_open_;
  std::vector<PieceResult> results_;  // guarded by mutex_ until done
  std::uint64_t merged_ = 0;          // guarded by mutex_
  std::atomic<bool> cancel_{false};
  std::atomic<std::uint64_t> next_{0};
  std::atomic<std::int64_t> merged_count_{0};
  std::vector<std::thread> workers_;
};

}  // namespace

ScanResult ScanCatalogSource(ByteSource& source, const FieldOfView& fov, TStarList& list,
                             const MemoryBudget& budget, const ScanProgress& progress,
                             std::uint64_t total_bytes) {
  ProgressReporter reporter(progress, total_bytes);
  std::uint64_t done = 0;
  // Count the bytes as they pass.
  class Counting final : public ByteSource {
   public:
    Counting(ByteSource& inner, std::uint64_t& done) : inner_(inner), done_(done) {}
    std::size_t Read(std::uint8_t* buf, std::size_t max) override {
      const std::size_t n = inner_.Read(buf, max);
      done_ += n;
      return n;
    }

   private:
    ByteSource& inner_;
    std::uint64_t& done_;
  } counting(source, done);
  return ScanSequential(counting, fov, list, budget, reporter, [&] { return done; });
}

ScanResult ScanCatalogStars(TCatalogFile& file, const FieldOfView& fov, TStarList& list,
                            const MemoryBudget& budget, const ScanProgress& progress,
                            const ScanOptions& options) {
  RequireHeader(list);
  const std::uint64_t size = file.Size();
  ProgressReporter reporter(progress, size);
  if (file.IsGzip()) {
    GzipSource source(std::make_unique<FileSource>(file.Fd(), 0, file.Path()), file.Path());
    return ScanSequential(source, fov, list, budget, reporter,
                          [&] { return source.CompressedBytesRead(); });
  }
  const std::uint64_t limit = budget.RecordsThatFit(list.RecordsHeld());
  ParallelScan scan(file, size, fov, limit, options);
  return scan.Run(list, reporter);
}

}  // namespace slx
