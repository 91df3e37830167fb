#include "sky/anaglyph.h"

#include <cstddef>
#include <cstdint>
#include <new>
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
  return ScreenDisc{*xg, red->y, red->R};
}

struct StarImages {
  std::optional<ScreenDisc> Red;
  std::optional<ScreenDisc> Green;
};

// What the star-by-star drawing leaves behind once it has drawn a star: green outlines and fill.
void LeaveGreen(TGraph& graph) {
  TFillPattern pattern{};
  graph.SetColor(Green);
  graph.GetFillPattern(pattern);
  graph.SetFillPattern(pattern, Green);
}

}  // namespace

void DrawAnaglyphStarByStar(TGraph& graph, const TStarList& stars, const FieldOfView& fov,
                            double scale, double depth) {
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
      if (star.Red) graph.PieSlice(star.Red->x, star.Red->y, 0, 360, star.Red->R);
      LeaveGreen(graph);
      if (star.Green) graph.PieSlice(star.Green->x, star.Green->y, 0, 360, star.Green->R);
    }
  }
}

void DrawAnaglyph(TGraph& graph, const TStarList& stars, const FieldOfView& fov, double scale,
                  double depth) {
  DrawAnaglyph(graph, ProjectedSky(stars, fov, scale, graph.GetMaxY()), depth);
}

HiddenRedImages::HiddenRedImages(const ProjectedSky& sky, bool alone) {
  if (!sky.Complete() || !sky.Drawable()) return;
  const std::vector<ProjectedSky::Band>& bands = sky.Bands();
  try {
    bits_.resize(bands.size());
    for (std::size_t b = 0; b < bands.size(); ++b)
      bits_[b].assign((bands[b].Stars.size() + 63) / 64, 0);
  } catch (const std::bad_alloc&) {
    bits_.clear();
    return;
  }
  const auto find = [&](const ProjectedSky::Band& band) {
    std::vector<std::uint64_t>& bits = bits_[static_cast<std::size_t>(&band - bands.data())];
    TReverseDiscPainter cover(band.FirstRow, band.LastRow);
    for (std::size_t i = band.Stars.size(); i-- > 0;) {
      const ProjectedStar& star = band.Stars[i];
      if (projection_detail::FitsScreen(star.x) && !cover.Mark(star.x, star.y, star.R))
        bits[i / 64] |= std::uint64_t{1} << (i % 64);
    }
  };
  if (alone) {
    for (const ProjectedSky::Band& band : bands) find(band);
  } else {
    sky.ForEachBand(find);
  }
}

void DrawAnaglyph(TGraph& graph, const ProjectedSky& sky, double depth,
                  const HiddenRedImages& hidden) {
  if (!sky.Complete())
    return DrawAnaglyphStarByStar(graph, *sky.List(), sky.Field(), sky.Scale(), depth);
  if (!sky.Drawable() || sky.ListSize() == 0) return;
  TFrameBuffer* const canvas = graph.Canvas();
  // Outside graphics mode nothing can be drawn; setting the colours fails as drawing would.
  if (canvas != nullptr) {
    TFill red = graph.Fill();
    red.Color = Red;
    TFill green = graph.Fill();
    green.Color = Green;
    const TReverseDiscPainter::TInk red_ink(red, Red);
    const TReverseDiscPainter::TInk green_ink(green, Green);
    const ProjectedSky::Band* const first_band = sky.Bands().data();
    sky.ForEachBand([&](const ProjectedSky::Band& band) {
      // From the last image to the first, each pixel painted once: a star's green image is drawn
      // after its red one, so it comes first here.
      const auto band_index = static_cast<std::size_t>(&band - first_band);
      TReverseDiscPainter painter(*canvas, band.FirstRow, band.LastRow);
      for (std::size_t i = band.Stars.size(); i-- > 0 && !painter.Covered();) {
        const ProjectedStar& star = band.Stars[i];
        if (const std::optional<std::int32_t> offset = Round(depth * star.Parallax)) {
          const std::int64_t x = std::int64_t{*offset} + star.x;
          if (projection_detail::FitsScreen(x))
            painter.Paint(static_cast<int>(x), star.y, star.R, green_ink);
        }
        if (projection_detail::FitsScreen(star.x) && !hidden.Hidden(band_index, i))
          painter.Paint(star.x, star.y, star.R, red_ink);
      }
    });
  }
  LeaveGreen(graph);
}

}  // namespace slx
