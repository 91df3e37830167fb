/*
 * Resamples an indexed picture by a vote within each target pixel's block. The source columns are
 * assigned to target columns once, up front. Each target row then tallies its source rows into one
 * colour histogram per target column and writes the winners. The histograms are reused from row to
 * row, so they have to be cleared before each tally.
 */
#include "gfx/reduce.h"

#include <algorithm>
#include <array>
#include <vector>

namespace slx {
namespace {

// First source index of target cell i when n source cells map onto m target cells.
int BlockStart(int i, int n, int m) { return static_cast<int>(static_cast<long long>(i) * n / m); }

}  // namespace

TIndexImage ReduceKeepingStars(const TIndexView& source, int width, int height) {
  TIndexImage out(std::max(width, 0), std::max(height, 0));
  out.Palette = source.Palette;
  // Past this point neither target size is zero, so BlockStart can divide by it.
  if (out.Width == 0 || out.Height == 0 || source.Width <= 0 || source.Height <= 0) return out;

  // Brightness decides ties: the sum of the channels weighted as the eye sees them.
  std::array<int, kColorCount> brightness{};
  for (int c = 0; c < kColorCount; ++c) {
    const TRgb rgb = source.Palette[static_cast<std::size_t>(c)];
    brightness[static_cast<std::size_t>(c)] = 299 * rgb.R + 587 * rgb.G + 114 * rgb.B;
  }

  std::vector<std::array<int, kColorCount>> counts(static_cast<std::size_t>(out.Width));
  std::vector<int> column_cell(static_cast<std::size_t>(source.Width));
  for (int ox = 0; ox < out.Width; ++ox) {
    const int x0 = BlockStart(ox, source.Width, out.Width);
    // A block ends where the next begins, so 10 columns onto 4 split into 0-1, 2-4, 5-6 and 7-9.
    // The max keeps a block one column wide when enlarging makes both starts equal.
    const int x1 = std::max(x0 + 1, BlockStart(ox + 1, source.Width, out.Width));
    for (int x = x0; x < x1 && x < source.Width; ++x) column_cell[static_cast<std::size_t>(x)] = ox;
  }
  // When enlarging, a target column may own no source column of its own: it looks up one.
  std::vector<int> column_source(static_cast<std::size_t>(out.Width));
  for (int ox = 0; ox < out.Width; ++ox)
    column_source[static_cast<std::size_t>(ox)] = BlockStart(ox, source.Width, out.Width);
  const bool enlarging_x = out.Width > source.Width;

  for (int oy = 0; oy < out.Height; ++oy) {
    const int y0 = BlockStart(oy, source.Height, out.Height);
    const int y1 = std::max(y0 + 1, BlockStart(oy + 1, source.Height, out.Height));
    for (auto& cell : counts) cell.fill(0);
    for (int y = y0; y < y1 && y < source.Height; ++y) {
      const std::uint8_t* row = source.Pixels.data() + static_cast<std::size_t>(y) * source.Width;
      if (enlarging_x) {
        for (int ox = 0; ox < out.Width; ++ox)
          ++counts[static_cast<std::size_t>(ox)]
                  [row[column_source[static_cast<std::size_t>(ox)]] & kMaxColor];
      } else {
        for (int x = 0; x < source.Width; ++x)
          ++counts[static_cast<std::size_t>(column_cell[static_cast<std::size_t>(x)])]
                  [row[x] & kMaxColor];
      }
    }
    for (int ox = 0; ox < out.Width; ++ox) {
      const auto& cell = counts[static_cast<std::size_t>(ox)];
      int best = Black;
      for (int c = 1; c < kColorCount; ++c) {
        const auto uc = static_cast<std::size_t>(c);
        if (cell[uc] == 0) continue;
        const auto ub = static_cast<std::size_t>(best);
        // The first colour found displaces black whatever black's count: 62 black pixels, one pure
        // red and one white end as white, 255000 against 76245. If brightness ties too, the lower
        // index stays.
        if (best == Black || cell[uc] > cell[ub] ||
            (cell[uc] == cell[ub] && brightness[uc] > brightness[ub]))
          best = c;
      }
      out.Set(ox, oy, static_cast<std::uint8_t>(best));
    }
  }
  return out;
}

}  // namespace slx
