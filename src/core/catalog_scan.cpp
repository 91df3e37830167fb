#include "core/catalog_scan.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/catalog_lines.h"
#include "core/gzip_scan.h"
#include "core/io_error.h"
#include "core/ordered_pieces.h"
#include "core/piece_stars.h"
#include "core/progress_steps.h"
#include "core/star_selection.h"
#include "core/worker_pool.h"

namespace slx {
namespace {

// Large enough to make the read calls cheap, small enough to stay in a core's cache.
constexpr std::size_t kReadBlock = 64u << 10;
// The parallel scan's pread blocks: a quarter of the calls of 64 KiB measured faster on one and
// two cores, and still well inside a core's L2.
constexpr std::size_t kPieceReadBlock = 256u << 10;
// Text per thread below which another thread costs more to start than it saves.
constexpr std::uint64_t kBytesPerThread = 6u << 20;
// Threads for a file that is not in the page cache. One thread selects 4-5 GB of text a second,
// so four outrun the disk; every further thread reading its own place of the file makes the
// kernel's read-ahead see scattered small reads instead of a few streams, and the disk delivers
// less (a cold file measured about 1.8x a cold `cat` with a thread per CPU, 1.15x with four).
constexpr unsigned kColdFileThreads = 4;
void RequireHeader(const TStarList& list) {
  if (!list.HasHeader()) throw std::logic_error("catalogue scan into a list without a header");
}

bool StopAsked(const StopCheck& stop) { return stop && stop(); }

// The line-by-line scan: the memory test before each kept star is RoomForStar's own.
template <typename DoneBytes>
ScanResult ScanSequential(ByteSource& source, const FieldOfView& fov, TStarList& list,
                          const MemoryBudget& budget, ProgressSteps& progress,
                          const StopCheck& stop, DoneBytes&& done_bytes,
                          const std::function<void(std::string_view, const TStar&)>& kept) {
  RequireHeader(list);
  std::vector<std::uint8_t> buf(kReadBlock);
  CatalogLineSplitter splitter;
  ScanResult result{ScanResult::Outcome::Completed, 0};
  bool stopped = false;
  auto on_line = [&](std::string_view line) {
    if (stopped) return;
    std::optional<TStar> star = SelectStar(ViewerLine(line), fov);
    if (!star) return;
    if (budget.FreeWith(list.RecordsHeld()) < kRoomNeeded) {
      stopped = true;
      result.Outcome = ScanResult::Outcome::OutOfMemory;
      return;
    }
    if (kept) {
      const TStar copy = *star;  // a scanned star: no reserved bytes to copy
      list.AppendStar(std::move(*star));
      kept(line, copy);
    } else {
      list.AppendStar(std::move(*star));
    }
    ++result.Count;
  };
  try {
    for (;;) {
      if (StopAsked(stop)) {
        result.Outcome = ScanResult::Outcome::Stopped;
        return result;
      }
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
  } catch (const OperationStopped&) {
    result.Outcome = ScanResult::Outcome::Stopped;
    return result;
  }
  if (!stopped) progress.Finished(done_bytes());
  return result;
}

// ---- The parallel scan of a plain file

class ParallelScan {
 public:
  ParallelScan(const OpenedCatalog& file, std::uint64_t size, const FieldOfView& fov,
               std::uint64_t limit, const ScanOptions& options)
      : fd_(file.Fd()),
        path_(file.Path()),
        size_(size),
        cold_(options.Threads == 0 && ColdFile(file.Fd(), size)),
        piece_(
            PieceSize(size, ThreadCount(size, options.Threads, cold_), options.PieceBytes, cold_)),
        count_((size + piece_ - 1) / piece_),
        threads_(static_cast<unsigned>(std::min<std::uint64_t>(
            ThreadCount(size, options.Threads, cold_), std::max<std::uint64_t>(count_, 1)))),
        fov_(fov),
        limit_(static_cast<std::int64_t>(std::min<std::uint64_t>(limit, INT64_MAX))),
        stop_(options.Stop),
        lines_(options.Lines),
        appended_(options.Appended),
        pieces_(2 * std::size_t{threads_} + 2,
                [this](std::uint64_t i, PieceResult& out, PieceLocal& local) {
                  ScanLinesOfPiece(i, local.Buf.get(), local.Scratch, out);
                }) {}
  ParallelScan(const ParallelScan&) = delete;
  ParallelScan& operator=(const ParallelScan&) = delete;

  ScanResult Run(TStarList& list, ProgressSteps& progress) {
    pieces_.Publish(count_);
    pieces_.Finish();
    // One thread: the calling one does it all, as it does when no worker can be started.
    if (threads_ > 1) pieces_.StartWorkers(threads_);
    ScanResult result{ScanResult::Outcome::Completed, 0};
    for (std::uint64_t i = 0; i < count_; ++i) {
      PieceResult* const piece = pieces_.Next(stop_);
      if (!piece) return Stopped(result);
      if (piece->EndCharBeforeLines) break;
      if (!AppendPiece(*piece, limit_, list, result, lines_)) {
        pieces_.Stop();
        return result;
      }
      const bool end_char = piece->HitEndChar;
      *piece = PieceResult();
      merged_count_.store(result.Count, std::memory_order_relaxed);
      pieces_.Done();
      if (appended_) appended_(list);
      if (end_char) break;
      progress.Reached(std::min(size_, (i + 1) * piece_));
    }
    pieces_.Stop();
    progress.Finished(size_);
    return result;
  }

 private:
  // What a thread keeps from piece to piece.
  struct PieceLocal {
    PieceLocal() : Buf(std::make_unique_for_overwrite<std::uint8_t[]>(kPieceReadBlock)) {}
    std::unique_ptr<std::uint8_t[]> Buf;
    TStarList::Chunk Scratch;
  };

  ScanResult Stopped(ScanResult result) {
    pieces_.Stop();
    result.Outcome = ScanResult::Outcome::Stopped;
    return result;
  }

  // The first line start in [lo, hi), or hi when the piece holds none. A position starts a line
  // when the byte before it is an LF, or a CR not followed by an LF. Reads [lo - 1, hi] at
  // most. Sets `end_char` when a Ctrl-Z comes before that line start.
  std::uint64_t FirstLineStart(std::uint64_t lo, std::uint64_t hi, std::uint8_t* buf,
                               bool& end_char) const {
    if (lo == 0) return 0;
    std::size_t capacity = 1024;  // lines are short: nearly always one small read
    std::uint64_t pos = lo - 1;
    bool after_cr = false;  // the previous read ended with a CR
    while (pos < hi) {
      // One byte past the piece, for an LF after a CR at its end.
      const std::size_t n = static_cast<std::size_t>(
          std::min<std::uint64_t>(capacity, std::min(hi + 1, size_) - pos));
      PReadExact(fd_, buf, n, pos, path_);
      if (after_cr) return buf[0] == '\n' ? pos + 1 : pos;
      const char* const begin = reinterpret_cast<const char*>(buf);
      const char* const end = begin + n;
      for (const char* q = FindLineBreak(begin, end); q != end; q = FindLineBreak(q + 1, end)) {
        const std::uint64_t at = pos + static_cast<std::uint64_t>(q - begin);
        if (at >= hi) return hi;  // the peeked byte past the piece
        if (*q == kEndOfFileChar) {
          end_char = end_char || at >= lo;
          continue;
        }
        if (*q == '\n') return std::min(at + 1, hi);
        if (q + 1 == end) {  // a CR at the end of what was read: the next byte decides
          after_cr = true;
          break;
        }
        return std::min(q[1] == '\n' ? at + 2 : at + 1, hi);
      }
      pos += n;
      capacity = kPieceReadBlock;  // a long line: read on in large blocks
    }
    return hi;
  }

  void ScanLinesOfPiece(std::uint64_t i, std::uint8_t* buf, TStarList::Chunk& scratch,
                        PieceResult& out) {
    const std::uint64_t lo = i * piece_;
    const std::uint64_t hi = std::min(size_, lo + piece_);
    const std::uint64_t begin = FirstLineStart(lo, hi, buf, out.EndCharBeforeLines);
    if (begin == hi) {
      // No line starts here: every byte belongs to a line from before, and a Ctrl-Z among them
      // ends the text inside that line.
      return;
    }
    CatalogLineSplitter splitter;
    PieceSelector select(fov_, out, scratch, lines_);
    std::uint64_t pos = begin;
    std::uint8_t last = '\n';
    while (pos < hi && !pieces_.Cancelled()) {
      select.StopAfter(limit_ - merged_count_.load(std::memory_order_relaxed));
      if (select.Stopped()) break;
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(kPieceReadBlock, hi - pos));
      PReadExact(fd_, buf, n, pos, path_);
      pos += n;
      last = buf[n - 1];
      if (!splitter.Feed(std::string_view(reinterpret_cast<const char*>(buf), n), select)) {
        out.HitEndChar = true;
        break;
      }
    }
    if (!out.HitEndChar && pos == hi && !IsLineEnd(last) && hi < size_) {
      // The last line runs on past the piece: up to its end, or as far as its kept part goes.
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(kWholeLineLength + 1, size_ - hi));
      PReadExact(fd_, buf, n, hi, path_);
      const char* const text = reinterpret_cast<const char*>(buf);
      const char* const stop = FindLineBreak(text, text + n);
      const std::size_t take = stop == text + n ? n : static_cast<std::size_t>(stop - text) + 1;
      if (!splitter.Feed(std::string_view(text, take), select)) out.HitEndChar = true;
    }
    if (!out.HitEndChar) splitter.Finish(select);
    select.Finish();
  }

  static unsigned ThreadCount(std::uint64_t size, unsigned wanted, bool cold) {
    if (wanted > 0) return wanted;
    const auto threads = static_cast<unsigned>(
        std::clamp<std::uint64_t>(size / kBytesPerThread, 1, UsableCpuCount()));
    return cold ? std::min(threads, kColdFileThreads) : threads;
  }
  // A page missing from the cache at the start, the middle or the end: the file is read from
  // the disk, most likely all of it.
  static bool ColdFile(int fd, std::uint64_t size) {
    return !PageCached(fd, 0) || !PageCached(fd, size / 2) || !PageCached(fd, size - 1);
  }
  // Small pieces keep every thread busy to the end on a small file; large ones cost fewer
  // boundary look-ups and merges, and fewer of their stars are copied out of a last, partly
  // filled chunk (16 MiB measured a few per cent faster than 4 MiB on one and two cores). A cold
  // file keeps 4 MiB: its few threads then read near one another and the disk streams.
  static std::uint64_t PieceSize(std::uint64_t size, unsigned threads, std::size_t wanted,
                                 bool cold) {
    if (wanted > 0) return wanted;
    const std::uint64_t most = cold ? 4u << 20 : 16u << 20;
    return std::clamp<std::uint64_t>(size / (4 * std::uint64_t{threads}), 256u << 10, most);
  }

  const int fd_;
  const std::string path_;
  const std::uint64_t size_;
  const bool cold_;
  const std::uint64_t piece_;
  const std::uint64_t count_;  // pieces
  const unsigned threads_;
  const FieldOfView fov_;
  const std::int64_t limit_;  // stars that fit before the memory test fails
  const StopCheck& stop_;
  KeptLines* const lines_;
  const std::function<void(TStarList&)>& appended_;
  std::atomic<std::int64_t> merged_count_{0};
  // Last: its threads are joined before the members above go. A piece may be scanned 2 * threads
  // + 2 pieces ahead of the merge at most.
  OrderedPieces<PieceResult, PieceLocal> pieces_;
};

}  // namespace

ScanResult ScanCatalogSource(ByteSource& source, const FieldOfView& fov, TStarList& list,
                             const MemoryBudget& budget, const SourceScanOptions& options) {
  ProgressSteps reporter(options.Progress, options.TotalBytes);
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
  return ScanSequential(
      counting, fov, list, budget, reporter, options.Stop,
      [&] { return options.Done ? options.Done() : done; }, options.Kept);
}

ScanResult ScanCatalogStars(OpenedCatalog& file, const FieldOfView& fov, TStarList& list,
                            const MemoryBudget& given, const ScanProgress& progress,
                            const ScanOptions& options) {
  RequireHeader(list);
  const std::uint64_t size = file.Size();
  ProgressSteps reporter(progress, size);
  // Under ulimit -v or -d the memory test counts what may still be mapped, not only the budget.
  const MemoryBudget budget = given.Within(MappableBytes(), list.RecordsHeld());
  ScanResult result{};
  try {
    if (file.IsGzip()) {
      result = ScanGzipCatalog(file, fov, list, budget, progress, options);
    } else if (size == 0) {
      // Nothing to split by: a file of /proc says 0 and holds text all the same.
      FileSource source(file.Fd(), 0, file.Path());
      SourceScanOptions line_by_line;
      line_by_line.Progress = progress;
      line_by_line.Stop = options.Stop;
      if (options.Lines)
        line_by_line.Kept = [&options](std::string_view line, const TStar& star) {
          options.Lines->Kept(line, star);
        };
      result = ScanCatalogSource(source, fov, list, budget, line_by_line);
    } else {
      const std::uint64_t limit = budget.RecordsThatFit(list.RecordsHeld());
      ParallelScan scan(file, size, fov, limit, options);
      result = scan.Run(list, reporter);
    }
  } catch (const std::bad_alloc&) {
    // Memory ran out all the same (a mapping refused): the memory stop, not the end of the run.
    return {ScanResult::Outcome::OutOfMemory, static_cast<std::int64_t>(list.Size())};
  }
  // Appended to or cut while it was read: the count would say nothing.
  if (result.Outcome == ScanResult::Outcome::Completed && file.Size() != size)
    ThrowChangedSize(file.Path());
  return result;
}

}  // namespace slx
