#include "core/gzip_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/catalog_lines.h"
#include "core/io_error.h"
#include "core/ordered_pieces.h"
#include "core/piece_stars.h"
#include "core/progress_steps.h"
#include "core/star_selection.h"
#include "core/worker_pool.h"

namespace slx {
namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;  // text per piece of the first scan
// What the last line of a piece may need of the text after it: its kept part and a line end.
constexpr std::size_t kTail = kWholeLineLength + 1;
constexpr std::size_t kFeedBlock = std::size_t{64} << 10;
constexpr std::size_t kInflateBlock = std::size_t{256} << 10;
// Pieces of the first scan inflated ahead of the merge at most: selecting a piece takes about
// twice as long as inflating it, so a few threads keep up, and the buffers stay few.
constexpr std::uint64_t kFirstScanAhead = 8;
// Threads of the first scan at most, the inflating one included: more would only wait for it.
constexpr unsigned kFirstScanThreads = 3;

struct FileIdentity {
  std::uint64_t Size = 0;
  std::int64_t ModifiedNs = 0;
  std::int64_t ChangedNs = 0;
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileIdentity IdentityOf(const OpenedCatalog& file) {
  struct stat st {};
  if (::fstat(file.Fd(), &st) != 0) ThrowIoError(errno, file.Path(), "cannot stat");
  return {static_cast<std::uint64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim),
          static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

FileIdentity IdentityOf(const GzipAccessPoints& points) {
  return {points.FileSize, points.ModifiedNs, points.ChangedNs, points.Device, points.Inode};
}

[[noreturn]] void ThrowChanged(const std::string& path) {
  IoError e(EIO, path, "the file changed while it was read: " + path);
  e.Changed = true;
  throw e;
}

// A piece's text in spans, then what follows it.
class PieceText {
 public:
  virtual ~PieceText() = default;
  // The next span of the piece; empty at its end.
  virtual std::span<const std::uint8_t> Next() = 0;
  // Up to kTail bytes of the text after the piece; empty at the text's end.
  virtual std::span<const std::uint8_t> Tail() = 0;
};

// A piece held in memory with its tail behind it (the first scan).
class HeldPiece final : public PieceText {
 public:
  HeldPiece(const std::uint8_t* text, std::size_t len, std::size_t tail)
      : text_(text), len_(len), tail_(tail) {}
  std::span<const std::uint8_t> Next() override {
    if (given_) return {};
    given_ = true;
    return {text_, len_};
  }
  std::span<const std::uint8_t> Tail() override { return {text_ + len_, tail_}; }

 private:
  const std::uint8_t* text_;
  std::size_t len_;
  std::size_t tail_;
  bool given_ = false;
};

// A piece inflated from an access point as it is read (the later scans).
class InflatedPiece final : public PieceText {
 public:
  InflatedPiece(GzipSource& source, std::uint64_t len, std::uint8_t* buf, const std::string& path)
      : source_(source), left_(len), buf_(buf), path_(path) {}
  std::span<const std::uint8_t> Next() override {
    if (left_ == 0) return {};
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, kInflateBlock));
    const std::size_t n = source_.Read(buf_, want);
    if (n != want) ThrowChanged(path_);  // the points promised more text
    left_ -= n;
    return {buf_, n};
  }
  std::span<const std::uint8_t> Tail() override { return {buf_, source_.Read(buf_, kTail)}; }

 private:
  GzipSource& source_;
  std::uint64_t left_;
  std::uint8_t* buf_;  // kInflateBlock bytes
  const std::string& path_;
};

// The lines that start inside a piece, through the keep rule: from its first line start on (a
// position after an LF, or after a CR not followed by an LF; `before` is the byte before the
// piece), and its last line on into the tail, as far as its kept part goes. The result is that of
// the line-by-line scan for these lines.
template <typename Cancelled>
void ScanPiece(PieceText& text, std::uint8_t before, bool first, const FieldOfView& fov,
               std::int64_t limit, const std::atomic<std::int64_t>& merged_count,
               const Cancelled& cancelled, TStarList::Chunk& scratch, PieceResult& out,
               const KeptLines* lines) {
  CatalogLineSplitter splitter;
  PieceSelector select(fov, out, scratch, lines);
  bool started = first || before == '\n';
  bool after_cr = !first && before == '\r';
  bool fed = false;
  std::uint8_t last = 0;
  for (std::span<const std::uint8_t> span = text.Next(); !span.empty(); span = text.Next()) {
    const char* p = reinterpret_cast<const char*>(span.data());
    const char* const end = p + span.size();
    if (!started) {
      if (after_cr) {
        after_cr = false;
        started = true;
        if (*p == '\n') ++p;
      } else {
        const char* const q = FindLineBreak(p, end);
        if (q == end) continue;
        if (*q == kEndOfFileChar) {
          out.EndCharBeforeLines = true;
          return;
        }
        if (*q == '\r' && q + 1 == end) {  // the next span's first byte decides
          after_cr = true;
          continue;
        }
        p = *q == '\r' && q[1] == '\n' ? q + 2 : q + 1;
        started = true;
      }
    }
    while (p < end) {
      if (cancelled()) return;
      select.StopAfter(limit - merged_count.load(std::memory_order_relaxed));
      if (select.Stopped()) {
        select.Finish();
        return;
      }
      const auto n = std::min<std::size_t>(kFeedBlock, static_cast<std::size_t>(end - p));
      fed = true;
      last = static_cast<std::uint8_t>(p[n - 1]);
      if (!splitter.Feed(std::string_view(p, n), select)) {
        out.HitEndChar = true;
        select.Finish();
        return;
      }
      p += n;
    }
  }
  if (!fed) return;  // no line starts here
  if (!IsLineEnd(last)) {
    const std::span<const std::uint8_t> tail = text.Tail();
    if (!tail.empty()) {
      const char* const t = reinterpret_cast<const char*>(tail.data());
      const char* const stop = FindLineBreak(t, t + tail.size());
      const std::size_t take =
          stop == t + tail.size() ? tail.size() : static_cast<std::size_t>(stop - t) + 1;
      if (!splitter.Feed(std::string_view(t, take), select)) out.HitEndChar = true;
    }
  }
  if (!out.HitEndChar) splitter.Finish(select);
  select.Finish();
}

// The pieces of one scan, selected by the workers and the calling thread, merged in order by the
// calling thread. Pieces are either inflated by the calling thread (the first scan) or each
// inflated from its access point by whoever selects it (later scans).
class GzipScan {
 public:
  GzipScan(const OpenedCatalog& file, const FieldOfView& fov, std::uint64_t limit,
           const ScanOptions& options, const ScanProgress& progress, std::uint64_t file_size)
      : fd_(file.Fd()),
        path_(file.Path()),
        fov_(fov),
        limit_(static_cast<std::int64_t>(std::min<std::uint64_t>(limit, INT64_MAX))),
        options_(options),
        threads_(options.Threads > 0 ? options.Threads : UsableCpuCount()),
        piece_(options.PieceBytes > 0 ? options.PieceBytes : kPiece),
        points_every_(std::max<std::uint64_t>(
            1, (options.AccessPointBytes > 0 ? options.AccessPointBytes : kAccessPointSpacing) /
                   piece_)),
        progress_(progress, file_size),
        pieces_(
            std::max(2u, 2 * threads_ + 2),
            [this](std::uint64_t i, Slot& slot, PieceLocal& local) { Select(i, slot, local); }) {}
  GzipScan(const GzipScan&) = delete;
  GzipScan& operator=(const GzipScan&) = delete;

  // Inflates the file on this thread; `points` gets the access points when the whole text was
  // read.
  ScanResult FirstScan(TStarList& list, std::unique_ptr<GzipAccessPoints>& points) {
    GzipSource source(std::make_unique<FileSource>(fd_, 0, path_), path_, options_.FirstInflater);
    auto made = std::make_unique<GzipAccessPoints>();
    made->Points.push_back(source.Mark());
    made->Before.push_back('\n');
    const unsigned threads = std::min(threads_, kFirstScanThreads);
    if (threads > 1) pieces_.StartWorkers(threads - 1);
    const std::uint64_t ahead = std::min<std::uint64_t>(pieces_.Ring(), kFirstScanAhead);
    ScanResult result{ScanResult::Outcome::Completed, 0};
    std::uint64_t produced = 0;
    std::uint8_t last = '\n';
    for (bool text_end = false; !text_end;) {
      if (StopAsked()) return Stopped(result);
      while (produced - pieces_.Used() >= ahead)
        if (!MergeNext(list, result)) return Ended(result);
      Slot& slot = pieces_.SlotOf(produced);
      if (slot.Text.empty()) {
        if (spare_.empty()) {
          slot.Text.resize(piece_ + kTail);
        } else {
          slot.Text = std::move(spare_.back());
          spare_.pop_back();
        }
      }
      const std::size_t n = source.Read(slot.Text.data(), piece_);
      text_end = n < piece_;
      if (produced > 0) {
        Slot& previous = pieces_.SlotOf(produced - 1);
        previous.Tail = std::min(n, kTail);
        std::memcpy(previous.Text.data() + previous.Len, slot.Text.data(), previous.Tail);
        pieces_.Publish(produced);
      }
      if (n == 0) break;
      slot.Len = n;
      slot.Tail = 0;
      slot.Before = last;
      slot.First = produced == 0;
      last = slot.Text[n - 1];
      ++produced;
      if (!text_end && produced % points_every_ == 0) {
        made->Points.push_back(source.Mark());
        made->Before.push_back(last);
      }
      progress_.Reached(source.CompressedBytesRead());
    }
    pieces_.Publish(produced);
    pieces_.Finish();
    made->TextSize = source.TextOffset();
    while (pieces_.Used() < produced)
      if (!MergeNext(list, result)) return Ended(result);
    pieces_.Stop();
    points = std::move(made);
    progress_.Finished();
    return result;
  }

  // Inflates from the access points, every piece on its own.
  ScanResult LaterScan(const GzipAccessPoints& points, TStarList& list) {
    points_ = &points;
    const std::uint64_t count = points.Points.size();
    pieces_.Publish(count);
    pieces_.Finish();
    // A worker for every CPU: this thread mostly waits to merge, and inflates only a piece that
    // none of them has taken yet.
    if (threads_ > 1) pieces_.StartWorkers(threads_);
    ScanResult result{ScanResult::Outcome::Completed, 0};
    while (pieces_.Used() < count) {
      if (!MergeNext(list, result)) return Ended(result);
      if (pieces_.Used() < count)
        progress_.Reached(points.Points[pieces_.Used()].CompressedOffset());
    }
    pieces_.Stop();
    progress_.Finished();
    return result;
  }

 private:
  struct Slot {
    std::vector<std::uint8_t> Text;  // the first scan's piece, its tail behind it
    std::size_t Len = 0;
    std::size_t Tail = 0;
    std::uint8_t Before = '\n';
    bool First = false;
    PieceResult Result;
  };
  // What a thread keeps from piece to piece: the inflated text of a later scan's piece, the
  // stars being collected.
  struct PieceLocal {
    std::vector<std::uint8_t> Buf;
    TStarList::Chunk Scratch;
  };

  bool StopAsked() const { return options_.Stop && options_.Stop(); }

  ScanResult Stopped(ScanResult result) {
    pieces_.Stop();
    result.Outcome = ScanResult::Outcome::Stopped;
    return result;
  }
  ScanResult Ended(ScanResult result) {
    pieces_.Stop();
    if (stopped_) result.Outcome = ScanResult::Outcome::Stopped;
    return result;
  }

  void Select(std::uint64_t i, Slot& slot, PieceLocal& local) {
    const auto cancelled = [this] { return pieces_.Cancelled(); };
    if (points_ == nullptr) {
      HeldPiece piece(slot.Text.data(), slot.Len, slot.Tail);
      ScanPiece(piece, slot.Before, slot.First, fov_, limit_, merged_count_, cancelled,
                local.Scratch, slot.Result, options_.Lines);
      return;
    }
    const InflatePoint& point = points_->Points[i];
    const std::uint64_t end =
        i + 1 < points_->Points.size() ? points_->Points[i + 1].TextOffset() : points_->TextSize;
    if (local.Buf.empty()) local.Buf.resize(kInflateBlock);
    GzipSource source(std::make_unique<FileSource>(fd_, point.CompressedOffset(), path_), point,
                      path_);
    InflatedPiece piece(source, end - point.TextOffset(), local.Buf.data(), path_);
    ScanPiece(piece, points_->Before[i], i == 0, fov_, limit_, merged_count_, cancelled,
              local.Scratch, slot.Result, options_.Lines);
  }

  // Waits for the next piece, selecting it here when no worker took it, and appends its stars;
  // false when the scan ends with it (a Ctrl-Z, the memory stop, a stop request).
  bool MergeNext(TStarList& list, ScanResult& result) {
    Slot* const slot = pieces_.Next(options_.Stop);
    if (!slot) {
      stopped_ = true;
      return false;
    }
    PieceResult piece = std::move(slot->Result);
    slot->Result = PieceResult();
    if (!slot->Text.empty()) spare_.push_back(std::move(slot->Text));  // for the next piece
    pieces_.Done();
    if (piece.EndCharBeforeLines) return false;
    if (!AppendPiece(piece, limit_, list, result, options_.Lines)) return false;
    merged_count_.store(result.Count, std::memory_order_relaxed);
    if (options_.Appended) options_.Appended(list);
    return !piece.HitEndChar;
  }

  const int fd_;
  const std::string path_;
  const FieldOfView fov_;
  const std::int64_t limit_;  // stars that fit before the memory test fails
  const ScanOptions& options_;
  const unsigned threads_;
  const std::size_t piece_;           // text per piece of the first scan
  const std::uint64_t points_every_;  // pieces between two access points
  ProgressSteps progress_;
  const GzipAccessPoints* points_ = nullptr;  // set for a later scan
  bool stopped_ = false;
  std::atomic<std::int64_t> merged_count_{0};
  std::vector<std::vector<std::uint8_t>> spare_;  // piece buffers merged, to be filled again
  // Last: its threads are joined before the members above go. Pieces in flight at most:
  // 2 * threads + 2.
  OrderedPieces<Slot, PieceLocal> pieces_;
};

}  // namespace

ScanResult ScanGzipCatalog(OpenedCatalog& file, const FieldOfView& fov, TStarList& list,
                           const MemoryBudget& budget, const ScanProgress& progress,
                           const ScanOptions& options) {
  const FileIdentity before = IdentityOf(file);
  if (const GzipAccessPoints* points = file.AccessPoints(); points && IdentityOf(*points) != before)
    file.SetAccessPoints(nullptr);  // not the file they were made from
  const std::uint64_t limit = budget.RecordsThatFit(list.RecordsHeld());
  GzipScan scan(file, fov, limit, options, progress, before.Size);
  if (const GzipAccessPoints* points = file.AccessPoints()) {
    const ScanResult result = scan.LaterScan(*points, list);
    if (result.Outcome == ScanResult::Outcome::Completed && IdentityOf(file) != before)
      ThrowChanged(file.Path());
    return result;
  }
  std::unique_ptr<GzipAccessPoints> points;
  const ScanResult result = scan.FirstScan(list, points);
  if (result.Outcome != ScanResult::Outcome::Completed) return result;
  if (IdentityOf(file) != before) ThrowChanged(file.Path());
  if (points) {
    points->FileSize = before.Size;
    points->ModifiedNs = before.ModifiedNs;
    points->ChangedNs = before.ChangedNs;
    points->Device = before.Device;
    points->Inode = before.Inode;
    file.SetAccessPoints(std::move(points));
  }
  return result;
}

}  // namespace slx
