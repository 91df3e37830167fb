// The catalogue scan: every line of the catalogue, from its first, through the keep rule, the
// stars kept appended to the list in catalogue order, with the memory test before each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/byte_source.h"
#include "core/catalog_file.h"
#include "core/memory_budget.h"
#include "core/sky_state.h"
#include "core/star_list.h"
#include "core/stop_check.h"

namespace slx {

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
  // The line of the next star kept (its line end removed).
  virtual void Kept(std::string_view line) = 0;
  // Moves the first `count` lines' values of `piece` (made by NewPiece) to the end of this one.
  virtual void Append(KeptLines& piece, std::int64_t count) = 0;
};

struct ScanOptions {
  unsigned Threads = 0;  // 0: one per 6 MiB of file, at most UsableCpuCount()
  // A plain file is split into pieces of this size; 0: a few pieces per thread, 256 KiB to 4 MiB.
  // The text of a gzip file likewise; 0: 1 MiB.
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
};

// Scans `file` from its first line into `list`, which must hold a header (HeaderOnly or
// Building; std::logic_error otherwise). Before each kept star the budget is tested exactly as
// RoomForStar does with what the list holds, the budget lowered to what may still be mapped
// under ulimit -v or -d (MemoryBudget::Within); the scan stops at the first kept star that fails
// it, and so does a mapping refused all the same (std::bad_alloc). On OutOfMemory the list keeps
// the header and the stars appended before the stop: the caller frees it. Throws IoError on a read error (the list then holds what was appended before
// the failing part; the caller frees it too). A file that changes size while it is scanned (a
// read comes back short, or the size at the end is not the size at the start) is a read error,
// IoError(EIO). A file whose size says 0 is read to its end as a stream (files of /proc).
// Blocks until done; a plain file is selected in parallel threads (as many as the usable CPUs
// allow, the calling thread alone when none can be started), the result being identical to a
// line-by-line scan, and the work bounded by a small multiple of the file's size whatever its
// bytes are. A gzip file is inflated on the calling thread while the others select, and inflated
// in parallel from the access points that its first complete scan left on `file` (gzip_scan.h).
ScanResult ScanCatalogStars(OpenedCatalog& file, const FieldOfView& fov, TStarList& list,
                            const MemoryBudget& budget, const ScanProgress& progress = {},
                            const ScanOptions& options = {});

// The line-by-line scan of any byte source, in the calling thread (tests, gzip, pipes).
// `total_bytes` is passed on to `progress` (which counts the bytes read from `source`); `stop` is
// asked before every read, and OperationStopped thrown by the source ends the scan the same way.
ScanResult ScanCatalogSource(ByteSource& source, const FieldOfView& fov, TStarList& list,
                             const MemoryBudget& budget, const ScanProgress& progress = {},
                             std::uint64_t total_bytes = 0, const StopCheck& stop = {});

// What a caller of the line-by-line scan may add: a look at the text of each kept line (once its
// star is appended), and its own count of the work done for the progress.
struct LineScanHooks {
  std::function<void(std::string_view line)> Kept;
  std::function<std::uint64_t()> Done;  // empty: the bytes read from the source
};

ScanResult ScanCatalogSource(ByteSource& source, const FieldOfView& fov, TStarList& list,
                             const MemoryBudget& budget, const ScanProgress& progress,
                             std::uint64_t total_bytes, const StopCheck& stop,
                             const LineScanHooks& hooks);

}  // namespace slx
