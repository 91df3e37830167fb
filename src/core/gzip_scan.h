// The scan of a gzip-compressed catalogue. The first scan inflates on the calling thread while
// worker threads select the stars of the pieces already inflated, and records access points on
// the way; a later scan of the same, unchanged file inflates from those points in parallel.
#pragma once

#include "core/catalog_file.h"
#include "core/memory_budget.h"
#include "core/scan_options.h"
#include "core/sky_state.h"
#include "core/star_list.h"

namespace slx {

// Text between two access points: about 54 KiB of points per 4 MiB of text with ISA-L (5 MiB
// for the full TYCHO catalogue's 373 MB).
inline constexpr std::uint64_t kAccessPointSpacing = std::uint64_t{4} << 20;

// ScanCatalogStars for a gzip file, with the same contract. Uses the file's access points when
// they were made from this file as it is now (see GzipAccessPoints), drops them when not, and gives
// the file new ones when it read the whole text (every member's CRC checked) and the file did not
// change.
ScanResult ScanGzipCatalog(OpenedCatalog& file, const FieldOfView& fov, TStarList& list,
                           const MemoryBudget& budget, const ScanProgress& progress,
                           const ScanOptions& options);

}  // namespace slx
