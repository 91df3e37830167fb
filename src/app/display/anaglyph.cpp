#include "app/display/anaglyph.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "core/projection.h"
#include "gfx/raster.h"

namespace slx {
namespace {

// The green image shares y and r with the red one; only when the red x is off the 16-bit range
// must they be found again (the green x may still be on it).
std::optional<ScreenDisc> GreenImage(const TStar& star, const std::optional<ScreenDisc>& red,
                                     const FieldOfView& fov, double scale, int max_y,
                                     double depth) {
  if (!red) return ProjectGreenStar(star, fov, scale, max_y, depth);
  const auto xg = GreenXFrom(red->x, star, depth);
  if (!xg) return std::nullopt;
  return ScreenDisc{*xg, red->y, red->r};
}

struct StarImages {
  std::optional<ScreenDisc> red;
  std::optional<ScreenDisc> green;
};

}  // namespace

void DrawAnaglyph(TGraph& graph, const TStarList& stars, const FieldOfView& fov, double scale,
                  double depth) {
  if (!ViewDrawable(fov, scale)) return;
  const int max_y = graph.GetMaxY();
  TFillPattern pattern{};
  std::vector<StarImages> images;
  images.reserve(TStarList::kChunkCapacity);
  for (const TStarList::Chunk& chunk : stars.Chunks()) {
    // All of a chunk's places first: the projections do not wait on the drawing.
    images.clear();
    for (const TStar& star : chunk) {
      const std::optional<ScreenDisc> red = ProjectStar(star, fov, scale, max_y);
      images.push_back({red, GreenImage(star, red, fov, scale, max_y, depth)});
    }
    for (const StarImages& star : images) {
      graph.SetColor(Red);
      graph.GetFillPattern(pattern);
      graph.SetFillPattern(pattern, Red);
      if (star.red) graph.PieSlice(star.red->x, star.red->y, 0, 360, star.red->r);
      graph.SetColor(Green);
      graph.GetFillPattern(pattern);
      graph.SetFillPattern(pattern, Green);
      if (star.green) graph.PieSlice(star.green->x, star.green->y, 0, 360, star.green->r);
    }
  }
}

}  // namespace slx
