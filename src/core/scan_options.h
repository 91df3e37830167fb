// The words the catalogue scan engines share with their callers: the options of a scan, its
// result, its progress, and what a caller may keep of each kept line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/byte_source.h"
#include "core/stop_check.h"

namespace slx {

struct TStar;
class TStarList;

struct ScanResult {
  enum class Outcome {
    Completed,    // the whole catalogue was read
    OutOfMemory,  // a kept star found no room: the list holds the stars appended before it
    Stopped,      // the stop check said yes: the list holds what was appended so far
  } Outcome;
  std::int64_t Count;  // stars appended to the list by this scan
};

// Called from the calling thread, at most about every 4 MiB of the file and once at the end;
// bytes are those of the file on disk (compressed bytes for gzip).
using ScanProgress = std::function<void(std::uint64_t done_bytes, std::uint64_t total_bytes)>;

// What a caller keeps of the line of each kept star besides the star (the tools: its identifier
// and the catalogue's other values). The parallel engines give every piece a collector of its own,
// filled on the thread that scans the piece, and append the pieces' collectors to this one in list
// order on the calling thread, cut where the memory stop cuts the stars.
class KeptLines {
 public:
  virtual ~KeptLines() = default;
  // An empty collector of the same kind, for one piece (called on any thread).
  virtual std::unique_ptr<KeptLines> NewPiece() const = 0;
  // The line of the next star kept (its line end removed) and the star the scan made of it.
  virtual void Kept(std::string_view line, const TStar& star) = 0;
  // Moves the first `count` lines' values of `piece` (made by NewPiece) to the end of this one.
  virtual void Append(KeptLines& piece, std::int64_t count) = 0;
  // True: the collector keeps all it needs of each star, and the parallel engines append none
  // to the list (their memory test counts them all the same).
  virtual bool TakesStars() const { return false; }
};

struct ScanOptions {
  unsigned Threads = 0;  // 0: one per 6 MiB of file, at most UsableCpuCount()
  // A plain file is split into pieces of this size; 0: a few pieces per thread, 256 KiB to
  // 16 MiB. The text of a gzip file likewise; 0: 1 MiB.
  std::size_t PieceBytes = 0;
  // Asked between pieces and while the calling thread waits for one (a few times a second at
  // least); a yes ends the scan within a few milliseconds with Outcome::Stopped.
  StopCheck Stop;
  // The inflater of a gzip file's first scan (later scans resume with the one that made the
  // access points).
  Inflater FirstInflater = Inflater::Fast;
  // Text between two access points of a gzip file (rounded down to whole pieces); 0: 4 MiB.
  std::uint64_t AccessPointBytes = 0;
  // Given the line of every star the scan appends, in list order; null: nothing more is kept.
  KeptLines* Lines = nullptr;
  // The parallel engines call it on the calling thread after each piece's stars are appended;
  // it may take them out of the list (TStarList::TakeChunks), so that a caller who hands the
  // stars on holds only the pieces in flight. The memory test counts every star the scan
  // appended all the same. Stars it leaves, and those of the line-by-line scan, stay in the list.
  std::function<void(TStarList&)> Appended;
};

// The line-by-line scan of a byte source (ScanCatalogSource), on the calling thread.
struct SourceScanOptions {
  // Given the bytes read from the source so far (or what Done says) against TotalBytes.
  ScanProgress Progress;
  std::uint64_t TotalBytes = 0;
  // Asked before every read; OperationStopped thrown by the source ends the scan the same way.
  StopCheck Stop;
  // Given the text of each kept line and its star once the star is appended.
  std::function<void(std::string_view line, const TStar& star)> Kept;
  // The caller's own count of the work done, for the progress; empty: the bytes read.
  std::function<std::uint64_t()> Done;
};

}  // namespace slx
