#include "sky/star_finder.h"

#include <algorithm>
#include <cmath>

#include "core/projection.h"

namespace slx {
namespace {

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
                       int max_y)
    : stars_(stars), max_x_(max_x), max_y_(max_y) {
  cols_ = std::max(max_x / kCell + 1, 1);
  rows_ = std::max(max_y / kCell + 1, 1);
  cell_starts_.assign(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_) + 1, 0);
  std::size_t order = 0;
  for (const TStarList::Chunk& chunk : stars.Chunks()) {
    chunk_starts_.push_back(order);
    order += chunk.size();
  }
  if (!ViewDrawable(fov, scale) || max_x < 0 || max_y < 0) return;
  auto cell_of = [&](const Disc& d) {
    const int col = std::clamp(d.x / kCell, 0, cols_ - 1);
    const int row = std::clamp(d.y / kCell, 0, rows_ - 1);
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
           static_cast<std::size_t>(col);
  };
  // Every star with a row and a radius counts, wherever its x: the anaglyph's green image of a
  // star whose red one is off the screen may be on it.
  std::vector<Disc> in_order;
  in_order.reserve(stars.Size());
  std::uint32_t index = 0;
  stars.ForEach([&](const TStar& star) {
    const std::uint32_t at = index++;
    const std::optional<std::int32_t> x = Round((fov.RAMax - star.RA) * scale);
    if (!x) return;
    const auto yr = projection_detail::ProjectRowAndRadius(star, fov, scale, max_y);
    if (!yr || yr->y + yr->R < 0 || yr->y - yr->R > max_y) return;
    const Disc d{star.Parallax, *x, yr->y, yr->R, at};
    in_order.push_back(d);
    ++cell_starts_[cell_of(d) + 1];
    max_r_ = std::max<int>(max_r_, d.R);
    if (projection_detail::FitsScreen(d.x) && d.x + d.R >= 0 && d.x - d.R <= max_x) ++drawn_;
  });
  for (std::size_t c = 1; c < cell_starts_.size(); ++c) cell_starts_[c] += cell_starts_[c - 1];
  discs_.resize(in_order.size());
  std::vector<std::uint32_t> next(cell_starts_.begin(), cell_starts_.end() - 1);
  for (const Disc& d : in_order) discs_[next[cell_of(d)]++] = d;
}

const TStar* StarFinder::StarAt(std::uint32_t order) const {
  const auto it = std::upper_bound(chunk_starts_.begin(), chunk_starts_.end(), order);
  const auto chunk = static_cast<std::size_t>(it - chunk_starts_.begin()) - 1;
  return &stars_.Chunks()[chunk][order - chunk_starts_[chunk]];
}

std::optional<FoundStar> StarFinder::At(int x, int y, std::optional<double> depth,
                                        int reach) const {
  if (discs_.empty() || x < 0 || y < 0 || x > max_x_ || y > max_y_) return std::nullopt;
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
