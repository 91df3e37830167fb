/*
 * Draws a star as a full-circle slice when ProjectStar gives it a disc; a view that is not
 * drawable leaves the graph untouched.
 */
#include "app/display/sky_map.h"

#include "core/projection.h"

namespace slx {

void DrawSkyMap(TGraph& graph, const TStarList& stars, const FieldOfView& fov, double scale) {
  if (!ViewDrawable(fov, scale)) return;
  const int max_y = graph.GetMaxY();
  stars.ForEach([&](const TStar& star) {
    if (const auto disc = ProjectStar(star, fov, scale, max_y))
      graph.PieSlice(disc->x, disc->y, 0, 360, disc->r);
  });
}

}  // namespace slx
