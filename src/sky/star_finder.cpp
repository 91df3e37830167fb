#include "sky/star_finder.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/projection.h"
#include "core/worker_pool.h"

namespace slx {
namespace {

// More pieces of the list than threads, so that a thread held up by another program holds the
// index up by a small share only.
constexpr unsigned kPiecesPerThread = 4;

struct Best {
  const void* Found = nullptr;
  bool Inside = false;
  double Edge = 0;          // pixels from the disc's edge, when not inside
  std::uint64_t Order = 0;  // drawing order: later covers earlier
  bool Green = false;
  int x = 0;
  int y = 0;
  int R = 0;
};

// Whether a disc at (cx, cy) of radius r is a better answer for the pointer at (px, py) than
// `best`, by the rule of StarFinder::At; `best` is updated when it is.
void Consider(Best& best, const void* found, std::int64_t cx, int cy, int r, int px, int py,
              int reach, std::uint64_t order, bool green) {
  const std::int64_t dx = px - cx;
  const std::int64_t dy = py - cy;
  const std::int64_t d2 = dx * dx + dy * dy;
  const bool inside = d2 <= std::int64_t{r} * r + r;
  double edge = 0;
  if (!inside) {
    edge = std::sqrt(static_cast<double>(d2)) - r;
    if (edge > reach) return;
  }
  bool better = false;
  if (best.Found == nullptr) {
    better = true;
  } else if (inside != best.Inside) {
    better = inside;
  } else if (inside || edge == best.Edge) {
    better = order > best.Order;
  } else {
    better = edge < best.Edge;
  }
  if (!better) return;
  best = {found, inside, edge, order, green, static_cast<int>(cx), cy, r};
}

}  // namespace

StarFinder::StarFinder(const TStarList& stars, const FieldOfView& fov, double scale, int max_x,
                       int max_y, unsigned threads)
    : stars_(stars), max_x_(max_x), max_y_(max_y) {
  cols_ = std::max(max_x / kCell + 1, 1);
  rows_ = std::max(max_y / kCell + 1, 1);
  const std::size_t cells = static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_);
  cell_starts_.assign(cells + 1, 0);
  const std::vector<TStarList::Chunk>& chunks = stars.Chunks();
  std::size_t order = 0;
  for (const TStarList::Chunk& chunk : chunks) {
    chunk_starts_.push_back(order);
    order += chunk.size();
  }
  if (!ViewDrawable(fov, scale) || max_x < 0 || max_y < 0 || chunks.empty()) return;
  threads = threads == 0 ? SharedThreads() : std::min(threads, kMaxSharedThreads);

  // Consecutive chunks of the list, each projected on one thread twice: once to count the discs
  // of each cell, once to put them in their place. Projecting again costs less than keeping a
  // copy in list order to sort from.
  struct Piece {
    std::size_t FirstChunk = 0;
    std::size_t EndChunk = 0;
    std::vector<std::uint32_t> Next;  // per cell: its discs here, then where the next one goes
    std::size_t Drawn = 0;
    int MaxR = 0;
  };
  const std::size_t piece_count = std::clamp<std::size_t>(
      std::size_t{threads} * (threads > 1 ? kPiecesPerThread : 1), 1, chunks.size());
  std::vector<Piece> pieces(piece_count);
  for (std::size_t p = 0; p < piece_count; ++p) {
    pieces[p].FirstChunk = chunks.size() * p / piece_count;
    pieces[p].EndChunk = chunks.size() * (p + 1) / piece_count;
    pieces[p].Next.assign(cells, 0);  // here: a task must not throw
  }
  // Every star with a row and a radius counts, wherever its x: the anaglyph's green image of a
  // star whose red one is off the screen may be on it.
  const auto for_each_disc = [&](const Piece& piece, auto&& take) {
    for (std::size_t c = piece.FirstChunk; c < piece.EndChunk; ++c) {
      auto at = static_cast<std::uint32_t>(chunk_starts_[c]);
      for (const TStar& star : chunks[c]) {
        const std::uint32_t place = at++;
        const std::optional<std::int32_t> x = Round((fov.RAMax - star.RA) * scale);
        if (!x) continue;
        const auto yr = projection_detail::ProjectRowAndRadius(star, fov, scale, max_y);
        if (!yr || yr->y + yr->R < 0 || yr->y - yr->R > max_y) continue;
        const Disc d{star.Parallax, *x, yr->y, yr->R, place};
        const int col = std::clamp(d.x / kCell, 0, cols_ - 1);
        const int row = std::clamp(d.y / kCell, 0, rows_ - 1);
        take(d, static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
                    static_cast<std::size_t>(col));
      }
    }
  };
  RunParallel(piece_count, threads, [&](std::size_t p) {
    Piece& piece = pieces[p];
    for_each_disc(piece, [&](const Disc& d, std::size_t cell) {
      ++piece.Next[cell];
      piece.MaxR = std::max<int>(piece.MaxR, d.R);
      if (projection_detail::FitsScreen(d.x) && d.x + d.R >= 0 && d.x - d.R <= max_x) ++piece.Drawn;
    });
  });
  // Each cell's discs piece after piece, so that they keep list order.
  std::uint32_t total = 0;
  for (std::size_t cell = 0; cell < cells; ++cell) {
    cell_starts_[cell] = total;
    for (Piece& piece : pieces) {
      const std::uint32_t count = piece.Next[cell];
      piece.Next[cell] = total;
      total += count;
    }
  }
  cell_starts_[cells] = total;
  for (const Piece& piece : pieces) {
    drawn_ += piece.Drawn;
    max_r_ = std::max(max_r_, piece.MaxR);
  }
  try {
    // Left unset: every disc is written on the threads.
    discs_ = std::make_unique_for_overwrite<Disc[]>(total);
  } catch (const std::bad_alloc&) {
    // No index: nothing is named, the field's count still stands.
    std::fill(cell_starts_.begin(), cell_starts_.end(), 0);
    return;
  }
  disc_count_ = total;
  RunParallel(piece_count, threads, [&](std::size_t p) {
    Piece& piece = pieces[p];
    for_each_disc(piece, [&](const Disc& d, std::size_t cell) { discs_[piece.Next[cell]++] = d; });
  });
}

const TStar* StarFinder::StarAt(std::uint32_t order) const {
  const auto it = std::upper_bound(chunk_starts_.begin(), chunk_starts_.end(), order);
  const auto chunk = static_cast<std::size_t>(it - chunk_starts_.begin()) - 1;
  return &stars_.Chunks()[chunk][order - chunk_starts_[chunk]];
}

std::optional<FoundStar> StarFinder::At(int x, int y, std::optional<double> depth,
                                        int reach) const {
  if (disc_count_ == 0 || x < 0 || y < 0 || x > max_x_ || y > max_y_) return std::nullopt;
  reach = std::max(reach, kReach);
  const int around = max_r_ + reach + 1;
  const int first_row = std::clamp((y - around) / kCell, 0, rows_ - 1);
  const int last_row = std::clamp((y + around) / kCell, 0, rows_ - 1);
  const int first_col = std::clamp((x - around) / kCell, 0, cols_ - 1);
  const int last_col = std::clamp((x + around) / kCell, 0, cols_ - 1);
  const auto begin = [&](int row, int col) {
    return cell_starts_[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
                        static_cast<std::size_t>(col)];
  };
  Best best;
  const bool anaglyph = depth.has_value();
  for (int row = first_row; row <= last_row; ++row) {
    // The red images (the flat map's discs) from the cells around the pointer.
    // Row-major: the cell after the last column is the next row's first (or the end).
    const std::uint32_t red_end = begin(row, last_col + 1);
    for (std::uint32_t i = begin(row, first_col); i < red_end; ++i) {
      const Disc& d = discs_[i];
      if (!projection_detail::FitsScreen(d.x)) continue;
      const std::uint64_t order = anaglyph ? 2 * std::uint64_t{d.Order} : d.Order;
      Consider(best, &d, d.x, d.y, d.R, x, y, reach, order, false);
    }
    if (!anaglyph) continue;
    // The green images move with the depth: every cell of the rows, since a green image may lie
    // anywhere along them.
    const std::uint32_t row_end = begin(row + 1, 0);
    for (std::uint32_t i = begin(row, 0); i < row_end; ++i) {
      const Disc& d = discs_[i];
      const std::optional<std::int32_t> offset = Round(*depth * d.Parallax);
      if (!offset) continue;
      const std::int64_t xg = std::int64_t{*offset} + d.x;
      if (!projection_detail::FitsScreen(xg) || xg + d.R + reach < x || xg - d.R - reach > x)
        continue;
      Consider(best, &d, xg, d.y, d.R, x, y, reach, 2 * std::uint64_t{d.Order} + 1, true);
    }
  }
  if (best.Found == nullptr) return std::nullopt;
  const Disc& d = *static_cast<const Disc*>(best.Found);
  return FoundStar{StarAt(d.Order), best.Green, best.x, best.y, best.R};
}

}  // namespace slx
