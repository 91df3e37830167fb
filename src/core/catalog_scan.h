// The catalogue scan: every line of the catalogue, from its first, through the keep rule, the
// stars kept appended to the list in catalogue order, with the memory test before each.
#pragma once

#include "core/byte_source.h"
#include "core/catalog_file.h"
#include "core/memory_budget.h"
#include "core/scan_options.h"
#include "core/sky_state.h"
#include "core/star_list.h"

namespace slx {

// Scans `file` from its first line into `list`, which must hold a header (HeaderOnly or
// Building; std::logic_error otherwise). Before each kept star the budget is tested exactly as
// RoomForStar does with what the list holds, the budget lowered to what may still be mapped
// under ulimit -v or -d (MemoryBudget::Within); the scan stops at the first kept star that fails
// it, and so does a mapping refused all the same (std::bad_alloc). On OutOfMemory the list keeps
// the header and the stars appended before the stop: the caller frees it. Throws IoError on a read
// error (the list then holds what was appended before the failing part; the caller frees it too). A
// file that changes size while it is scanned (a read comes back short, or the size at the end is
// not the size at the start) is a read error, IoError(EIO). A file whose size says 0 is read to its
// end as a stream (files of /proc). Blocks until done; a plain file is selected in parallel threads
// (as many as the usable CPUs allow, the calling thread alone when none can be started), the result
// being identical to a line-by-line scan, and the work bounded by a small multiple of the file's
// size whatever its bytes are. A gzip file is inflated on the calling thread while the others
// select, and inflated in parallel from the access points that its first complete scan left on
// `file` (gzip_scan.h).
ScanResult ScanCatalogStars(OpenedCatalog& file, const FieldOfView& fov, TStarList& list,
                            const MemoryBudget& budget, const ScanProgress& progress = {},
                            const ScanOptions& options = {});

// The line-by-line scan of any byte source, in the calling thread (tests, gzip, pipes).
ScanResult ScanCatalogSource(ByteSource& source, const FieldOfView& fov, TStarList& list,
                             const MemoryBudget& budget, const SourceScanOptions& options = {});

}  // namespace slx
