#include "app/display/projected_sky.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "core/projection.h"
#include "core/worker_pool.h"

namespace slx {
namespace {

// More bands (and pieces of the list) than threads, so a thread held up by another program holds
// the picture up by a small share only; few enough that the stars across band edges (kept in
// both) stay few.
constexpr unsigned kBandsPerThread = 2;
constexpr unsigned kPiecesPerThread = 4;

// The rows a disc covers, clipped to the screen's rows 0..max_y.
struct RowSpan {
  int top;
  int bottom;
};

RowSpan RowsOf(const ProjectedStar& star, int max_y) {
  return {std::max(star.y - star.r, 0), std::min(star.y + star.r, max_y)};
}

// The stars of consecutive chunks of the list, projected in list order on one thread.
struct Piece {
  std::size_t first_chunk = 0;
  std::size_t end_chunk = 0;
  std::vector<ProjectedStar> stars;
  // How much drawing each row takes: discs starting there and discs covering it, as differences
  // from the row above (entry max_y + 1 closes the last row).
  std::vector<std::int64_t> starts;
  std::vector<std::int64_t> cover_steps;
  std::vector<std::size_t> band_counts;  // then, per band, where this piece's stars go
};

// Room for every star of the piece and its rows, made on the calling thread: a task must not
// throw, and only allocating can.
void PreparePiece(Piece& piece, const std::vector<TStarList::Chunk>& chunks, int max_y) {
  const auto rows = static_cast<std::size_t>(max_y) + 1;
  piece.starts.assign(rows, 0);
  piece.cover_steps.assign(rows + 1, 0);
  std::size_t count = 0;
  for (std::size_t c = piece.first_chunk; c < piece.end_chunk; ++c) count += chunks[c].size();
  piece.stars.reserve(count);
}

// Fills the piece prepared: push_back stays within the room reserved.
void ProjectPiece(Piece& piece, const std::vector<TStarList::Chunk>& chunks, const FieldOfView& fov,
                  double scale, int max_y) {
  for (std::size_t c = piece.first_chunk; c < piece.end_chunk; ++c) {
    for (const TStar& star : chunks[c]) {
      const std::optional<std::int32_t> x = Round((fov.RAMax - star.RA) * scale);
      if (!x) continue;
      const auto yr = projection_detail::ProjectRowAndRadius(star, fov, scale, max_y);
      if (!yr) continue;
      const ProjectedStar projected{*x, yr->y, yr->r, star.Parallax};
      if (projected.y + projected.r < 0 || projected.y - projected.r > max_y) continue;
      piece.stars.push_back(projected);
      const RowSpan span = RowsOf(projected, max_y);
      ++piece.starts[static_cast<std::size_t>(span.top)];
      ++piece.cover_steps[static_cast<std::size_t>(span.top)];
      --piece.cover_steps[static_cast<std::size_t>(span.bottom) + 1];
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
      step += piece.cover_steps[row];
      starts += piece.starts[row];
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
      band.first_row = first;
      band.last_row = static_cast<int>(row);
      bands.push_back(band);
      first = static_cast<int>(row) + 1;
    }
  }
  return bands;
}

}  // namespace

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
    storage_.clear();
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
    pieces[p].first_chunk = chunks.size() * p / piece_count;
    pieces[p].end_chunk = chunks.size() * (p + 1) / piece_count;
    PreparePiece(pieces[p], chunks, max_y);
  }
  RunParallel(piece_count, threads_,
              [&](std::size_t p) { ProjectPiece(pieces[p], chunks, fov, scale, max_y); });

  std::vector<std::size_t> band_of;
  bands_ = CutBands(pieces, max_y, std::size_t{threads_} * (threads_ > 1 ? kBandsPerThread : 1),
                    band_of);

  // Where each piece's stars go in each band: after those of the pieces before it, so every band
  // keeps list order.
  for (Piece& piece : pieces) piece.band_counts.assign(bands_.size(), 0);
  RunParallel(piece_count, threads_, [&](std::size_t p) {
    Piece& piece = pieces[p];
    for (const ProjectedStar& star : piece.stars) {
      const RowSpan span = RowsOf(star, max_y);
      for (std::size_t b = band_of[static_cast<std::size_t>(span.top)];
           b <= band_of[static_cast<std::size_t>(span.bottom)]; ++b)
        ++piece.band_counts[b];
    }
  });
  std::vector<std::size_t> band_sizes(bands_.size(), 0);
  for (Piece& piece : pieces) {
    for (std::size_t b = 0; b < bands_.size(); ++b) {
      const std::size_t count = piece.band_counts[b];
      piece.band_counts[b] = band_sizes[b];
      band_sizes[b] += count;
    }
  }
  // Left unset here: every element is written below, on the threads.
  storage_.reserve(bands_.size());
  std::vector<ProjectedStar*> band_stars(bands_.size());
  for (std::size_t b = 0; b < bands_.size(); ++b) {
    storage_.push_back(std::make_unique_for_overwrite<ProjectedStar[]>(band_sizes[b]));
    band_stars[b] = storage_.back().get();
    bands_[b].stars = {band_stars[b], band_sizes[b]};
  }
  RunParallel(piece_count, threads_, [&](std::size_t p) {
    Piece& piece = pieces[p];
    for (const ProjectedStar& star : piece.stars) {
      const RowSpan span = RowsOf(star, max_y);
      for (std::size_t b = band_of[static_cast<std::size_t>(span.top)];
           b <= band_of[static_cast<std::size_t>(span.bottom)]; ++b)
        band_stars[b][piece.band_counts[b]++] = star;
    }
  });
}

void ProjectedSky::ForEachBand(const std::function<void(const Band&)>& draw) const {
  RunParallel(bands_.size(), threads_, [&](std::size_t b) { draw(bands_[b]); });
}

}  // namespace slx
