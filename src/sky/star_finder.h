// The star under the pointer: the discs of a view indexed once in a grid of cells, so that a
// pointer move is answered from the few cells around it instead of a walk through the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/sky_state.h"
#include "core/star_list.h"

namespace slx {

struct FoundStar {
  const TStar* Star = nullptr;  // in the list the finder was made for
  bool Green = false;           // the anaglyph's green image was pointed at, not the red one
  int x = 0;                    // the disc pointed at: its centre and radius
  int y = 0;
  int R = 0;
};

class StarFinder {
 public:
  // Pixels beyond a disc's edge that still point at it.
  static constexpr int kReach = 3;
  // Pixels a cell of the grid spans in each direction.
  static constexpr int kCell = 16;

  // The discs of `stars` as the views draw them on a screen of columns 0..max_x and rows
  // 0..max_y at `scale` (ProjectStar; nothing when the field cannot be projected), indexed on up
  // to `threads` threads of the shared pool (0: SharedThreads()). The list must outlive the
  // finder unchanged. Without the memory for the index it answers nothing, but still counts the
  // stars drawn.
  StarFinder(const TStarList& stars, const FieldOfView& fov, double scale, int max_x, int max_y,
             unsigned threads = 0);

  // The star whose disc is under pixel (x, y) (the one drawn last where discs overlap), else the
  // one whose disc edge is nearest within `reach` pixels (at least kReach; ties to the one drawn
  // later); nullopt when none is. With `depth` the anaglyph's images both count, drawn star by
  // star red then green at Round(depth * Parallax) to the red one's right; without it the flat
  // map's discs.
  std::optional<FoundStar> At(int x, int y, std::optional<double> depth = std::nullopt,
                              int reach = kReach) const;

  // Stars with a disc that reaches the screen (in the flat map; the red images in the anaglyph).
  std::size_t Drawn() const { return drawn_; }

 private:
  struct Disc {
    double Parallax;
    std::int32_t x;
    std::int16_t y;
    std::int16_t R;
    std::uint32_t Order;  // place in the list
  };
  const TStar* StarAt(std::uint32_t order) const;

  const TStarList& stars_;
  std::vector<std::size_t> chunk_starts_;  // list order of each chunk's first star
  int cols_ = 0;                           // cells across and down
  int rows_ = 0;
  int max_x_ = 0;
  int max_y_ = 0;
  int max_r_ = 0;                           // the largest radius of a disc held
  std::vector<std::uint32_t> cell_starts_;  // per cell (row-major), where its discs begin; +1 end
  std::unique_ptr<Disc[]> discs_;           // by cell of their centre, list order within each
  std::size_t disc_count_ = 0;
  std::size_t drawn_ = 0;
};

}  // namespace slx
