// The anaglyph's stars: a red image at the star's place and a green one shifted by its parallax.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/sky_state.h"
#include "core/star_list.h"
#include "gfx/graph.h"
#include "sky/projected_sky.h"

namespace slx {

// Eight blanks between "konec" and "+,-".
inline constexpr std::string_view kAnaglyphCaption =
    "Esc = konec        +,- = upravit prostorovy vjem";

// "+" multiplies the depth factor by this, "-" divides by it.
inline constexpr double kDepthStep = 1.5;

// Draws both images of every star of `stars`, in list order: red with SetColor(4) and the user
// pattern in colour 4 at x, then green with SetColor(2) and the pattern in colour 2 at
// Round(depth * Parallax) + Round((RAMax - RA) * scale). Each image is skipped on its own when it
// does not fit a screen coordinate (a huge parallax or depth); nothing is drawn when the field
// cannot be projected at `scale`. Leaves the drawing colour and fill at green.
void DrawAnaglyph(TGraph& graph, const TStarList& stars, const FieldOfView& fov, double scale,
                  double depth);

// The red images that no picture of a view shows: each lies wholly under red images of stars
// after it, and red images stay where they are whatever the depth. Found once when the view opens
// (about half the work of a picture), so that every picture passes them over.
class HiddenRedImages {
 public:
  HiddenRedImages() = default;  // none known
  // Without the memory for the marks (a bit a star), none are known. The bands are looked at in
  // parallel on the shared task pool, or, with `alone`, one after the other on the calling thread
  // (which may then run beside a picture being drawn).
  explicit HiddenRedImages(const ProjectedSky& sky, bool alone = false);

  // Whether the red image of star `star` of band `band` of the sky it was found for is hidden.
  bool Hidden(std::size_t band, std::size_t star) const {
    return band < bits_.size() && ((bits_[band][star / 64] >> (star % 64)) & 1) != 0;
  }

 private:
  std::vector<std::vector<std::uint64_t>> bits_;  // per band, a bit per star
};

// The same picture from stars projected once for the view (on rows 0..GetMaxY()), drawn in bands
// of rows in parallel, from the last image to the first, each pixel painted once: what the view
// calls at each "+" and "-". `hidden` must have been found for `sky`, or be empty.
void DrawAnaglyph(TGraph& graph, const ProjectedSky& sky, double depth,
                  const HiddenRedImages& hidden = {});

// The same picture drawn one star at a time through TGraph::PieSlice on the calling thread: the
// drawing the banded one must equal, kept for the tests and the benchmarks to hold it against.
void DrawAnaglyphStarByStar(TGraph& graph, const TStarList& stars, const FieldOfView& fov,
                            double scale, double depth);

}  // namespace slx
