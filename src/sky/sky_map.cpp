/*
 * Paints stars as filled discs, either band by band into the frame buffer or one PieSlice at a
 * time. The overload that takes a list projects it and passes the result to the overload that
 * takes a projection, which falls back to the star-by-star drawing when that projection is not
 * complete.
 */
#include "sky/sky_map.h"

#include "core/projection.h"
#include "gfx/raster.h"

namespace slx {

void DrawSkyMapStarByStar(TGraph& graph, const TStarList& stars, const FieldOfView& fov,
                          double scale) {
  if (!ViewDrawable(fov, scale)) return;
  const int max_y = graph.GetMaxY();
  stars.ForEach([&](const TStar& star) {
    if (const auto disc = ProjectStar(star, fov, scale, max_y))
      graph.PieSlice(disc->x, disc->y, 0, 360, disc->R);
  });
}

void DrawSkyMap(TGraph& graph, const TStarList& stars, const FieldOfView& fov, double scale) {
  DrawSkyMap(graph, ProjectedSky(stars, fov, scale, graph.GetMaxY()));
}

void DrawSkyMap(TGraph& graph, const ProjectedSky& sky) {
  // The fallback projects again from the list, field and scale the sky carries, so List() must not
  // be null here.
  if (!sky.Complete()) return DrawSkyMapStarByStar(graph, *sky.List(), sky.Field(), sky.Scale());
  TFrameBuffer* const canvas = graph.Canvas();
  if (canvas == nullptr) {
    // Outside graphics mode: the first disc fails as the star-by-star drawing would.
    for (const ProjectedSky::Band& band : sky.Bands())
      for (const ProjectedStar& star : band.Stars)
        if (projection_detail::FitsScreen(star.x))
          return graph.PieSlice(star.x, star.y, 0, 360, star.R);
    return;
  }
  const TReverseDiscPainter::TInk ink(graph.Fill(), static_cast<std::uint8_t>(graph.GetColor()));
  sky.ForEachBand([&](const ProjectedSky::Band& band) {
    // From the last star to the first, each pixel painted once.
    TReverseDiscPainter painter(*canvas, band.FirstRow, band.LastRow);
    // Later stars cover earlier ones, so once the band is covered the stars still to come would be
    // hidden, and the loop can stop.
    for (auto star = band.Stars.rbegin(); star != band.Stars.rend() && !painter.Covered(); ++star)
      if (projection_detail::FitsScreen(star->x)) painter.Paint(star->x, star->y, star->R, ink);
  });
}

}  // namespace slx
