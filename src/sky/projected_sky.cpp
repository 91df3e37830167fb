#include "sky/projected_sky.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "core/projection.h"
#include "core/worker_pool.h"

namespace slx {
namespace {

// One band a thread: a disc across a band edge is drawn twice, in part, the slow way, and at two
// bands a thread that cost more than the finer sharing won back, even on a busy machine. More
// pieces of the list than threads, so a thread held up by another program holds the projection
// up by a small share only.
constexpr unsigned kBandsPerThread = 1;
constexpr unsigned kPiecesPerThread = 4;
constexpr std::size_t kMaxBands = std::size_t{kMaxSharedThreads} * kBandsPerThread;

// The rows a disc covers, clipped to the screen's rows 0..max_y.
struct RowSpan {
  int Top;
  int Bottom;
};

RowSpan RowsOf(const ProjectedStar& star, int max_y) {
  return {std::max(star.y - star.R, 0), std::min(star.y + star.R, max_y)};
}

// Consecutive chunks of the list, projected on one thread in list order twice: once to count the
// discs each row takes, once to put them into their bands. Projecting again costs less than
// keeping a copy in list order to sort from: the copy's fresh pages and the extra passes over it
// take longer than the few roundings of a star.
struct Piece {
  std::size_t FirstChunk = 0;
  std::size_t EndChunk = 0;
  // Discs starting on each row, and discs covering it as differences from the row above (entry
  // max_y + 1 closes the last row).
  std::vector<std::int64_t> Starts;
  std::vector<std::int64_t> CoverSteps;
  std::vector<std::size_t> BandAt;  // per band, where this piece's next star goes
};

// Room for the piece's counts, made on the calling thread: a task must not throw, and only
// allocating can.
void PreparePiece(Piece& piece, int max_y) {
  const auto rows = static_cast<std::size_t>(max_y) + 1;
  piece.Starts.assign(rows, 0);
  piece.CoverSteps.assign(rows + 1, 0);
}

// Calls take(star) for every star of the piece with a disc reaching rows 0..max_y, in list order.
template <typename Take>
void ForEachProjected(const Piece& piece, const std::vector<TStarList::Chunk>& chunks,
                      const FieldOfView& fov, double scale, int max_y, Take&& take) {
  for (std::size_t c = piece.FirstChunk; c < piece.EndChunk; ++c) {
    for (const TStar& star : chunks[c]) {
      const std::optional<std::int32_t> x = Round((fov.RAMax - star.RA) * scale);
      if (!x) continue;
      const auto yr = projection_detail::ProjectRowAndRadius(star, fov, scale, max_y);
      if (!yr) continue;
      const ProjectedStar projected{*x, yr->y, yr->R, star.Parallax};
      if (projected.y + projected.R < 0 || projected.y - projected.R > max_y) continue;
      take(projected);
    }
  }
}

// Cuts rows 0..max_y into at most `wanted` bands of about equal drawing work; band_of[row] is the
// band of each row.
std::vector<ProjectedSky::Band> CutBands(const std::vector<Piece>& pieces, int max_y,
                                         std::size_t wanted, std::vector<std::size_t>& band_of) {
  const auto rows = static_cast<std::size_t>(max_y) + 1;
  std::vector<std::int64_t> weight(rows, 0);
  std::int64_t total = 0;
  std::int64_t cover = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    std::int64_t step = 0;
    std::int64_t starts = 0;
    for (const Piece& piece : pieces) {
      step += piece.CoverSteps[row];
      starts += piece.Starts[row];
    }
    cover += step;
    // A disc costs about one row for finding and clipping it, then one span per row.
    weight[row] = cover + starts + 1;
    total += weight[row];
  }
  wanted = std::clamp<std::size_t>(wanted, 1, rows);
  std::vector<ProjectedSky::Band> bands;
  band_of.assign(rows, 0);
  std::int64_t done = 0;
  int first = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    done += weight[row];
    band_of[row] = bands.size();
    const bool last_row = row + 1 == rows;
    const auto cut = static_cast<std::int64_t>(static_cast<double>(total) *
                                               static_cast<double>(bands.size() + 1) /
                                               static_cast<double>(wanted));
    if (last_row || (done >= cut && bands.size() + 1 < wanted)) {
      ProjectedSky::Band band;
      band.FirstRow = first;
      band.LastRow = static_cast<int>(row);
      bands.push_back(band);
      first = static_cast<int>(row) + 1;
    }
  }
  return bands;
}

// Room for `count` stars, left unset (every one is written on the threads). Small pages: asked
// for pages of 2 MiB, the system may first compact memory to find them, and a view's opening
// then waited up to 15 ms for 16 MB instead of 2 to 4 ms; the projection is kept from one
// opening to the next, so only the first opening after a read pays for fresh pages at all.
ProjectedStar* AllocateStars(std::size_t count) {
  if (count > SIZE_MAX / sizeof(ProjectedStar)) throw std::bad_alloc();
  void* const memory = std::malloc(std::max<std::size_t>(count * sizeof(ProjectedStar), 1));
  if (memory == nullptr) throw std::bad_alloc();
  return static_cast<ProjectedStar*>(memory);
}

}  // namespace

void ProjectedSky::FreeStorage::operator()(ProjectedStar* stars) const { std::free(stars); }

ProjectedSky::ProjectedSky(const TStarList& stars, const FieldOfView& fov, double scale, int max_y,
                           unsigned threads)
    : drawable_(ViewDrawable(fov, scale) && max_y >= 0),
      stars_(&stars),
      fov_(fov),
      scale_(scale),
      list_size_(stars.Size()),
      threads_(threads == 0 ? SharedThreads() : std::min(threads, kMaxSharedThreads)) {
  if (!drawable_) return;
  try {
    Build(stars, fov, scale, max_y);
  } catch (const std::bad_alloc&) {
    // No room for the copy: the view draws star by star from the list instead.
    bands_.clear();
    storage_.reset();
    complete_ = false;
  }
}

void ProjectedSky::Build(const TStarList& stars, const FieldOfView& fov, double scale, int max_y) {
  const std::vector<TStarList::Chunk>& chunks = stars.Chunks();
  const std::size_t piece_count = std::max<std::size_t>(
      std::min<std::size_t>(std::size_t{threads_} * (threads_ > 1 ? kPiecesPerThread : 1),
                            chunks.size()),
      1);
  std::vector<Piece> pieces(piece_count);
  for (std::size_t p = 0; p < piece_count; ++p) {
    pieces[p].FirstChunk = chunks.size() * p / piece_count;
    pieces[p].EndChunk = chunks.size() * (p + 1) / piece_count;
    PreparePiece(pieces[p], max_y);
  }
  RunParallel(piece_count, threads_, [&](std::size_t p) {
    Piece& piece = pieces[p];
    ForEachProjected(piece, chunks, fov, scale, max_y, [&](const ProjectedStar& star) {
      const RowSpan span = RowsOf(star, max_y);
      ++piece.Starts[static_cast<std::size_t>(span.Top)];
      ++piece.CoverSteps[static_cast<std::size_t>(span.Top)];
      --piece.CoverSteps[static_cast<std::size_t>(span.Bottom) + 1];
    });
  });

  std::vector<std::size_t> band_of;
  bands_ = CutBands(pieces, max_y, std::size_t{threads_} * (threads_ > 1 ? kBandsPerThread : 1),
                    band_of);

  // A piece's discs reaching a band: those covering its first row and those starting below it.
  // Each piece's go after those of the pieces before it, so every band keeps list order.
  std::vector<std::size_t> band_sizes(bands_.size(), 0);
  for (Piece& piece : pieces) {
    piece.BandAt.assign(bands_.size(), 0);
    std::int64_t cover = 0;
    for (std::size_t b = 0; b < bands_.size(); ++b) {
      std::int64_t count = 0;
      for (int row = bands_[b].FirstRow; row <= bands_[b].LastRow; ++row) {
        const auto at = static_cast<std::size_t>(row);
        cover += piece.CoverSteps[at];
        count += row == bands_[b].FirstRow ? cover : piece.Starts[at];
      }
      piece.BandAt[b] = band_sizes[b];
      band_sizes[b] += static_cast<std::size_t>(count);
    }
  }
  std::size_t total = 0;
  for (const std::size_t size : band_sizes) total += size;
  storage_.reset(AllocateStars(total));
  std::vector<ProjectedStar*> band_stars(bands_.size());
  for (std::size_t b = 0, at = 0; b < bands_.size(); at += band_sizes[b], ++b) {
    band_stars[b] = storage_.get() + at;
    bands_[b].Stars = {band_stars[b], band_sizes[b]};
  }
  RunParallel(piece_count, threads_, [&](std::size_t p) {
    const Piece& piece = pieces[p];
    // Where each band's next star goes, on the stack: through the vector every store would be
    // followed by a load of the next place.
    std::array<ProjectedStar*, kMaxBands> next{};
    for (std::size_t b = 0; b < bands_.size(); ++b) next[b] = band_stars[b] + piece.BandAt[b];
    ForEachProjected(piece, chunks, fov, scale, max_y, [&](const ProjectedStar& star) {
      const RowSpan span = RowsOf(star, max_y);
      const std::size_t last = band_of[static_cast<std::size_t>(span.Bottom)];
      for (std::size_t b = band_of[static_cast<std::size_t>(span.Top)]; b <= last; ++b)
        *next[b]++ = star;
    });
  });
}

void ProjectedSky::ForEachBand(const std::function<void(const Band&)>& draw) const {
  RunParallel(bands_.size(), threads_, [&](std::size_t b) { draw(bands_[b]); });
}

}  // namespace slx
