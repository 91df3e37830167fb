// The anaglyph's stars: a red image at the star's place and a green one shifted by its parallax.
#pragma once

#include <string_view>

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

// The same picture from stars projected once for the view (on rows 0..GetMaxY()), drawn in bands
// of rows in parallel: what the view calls at each "+" and "-".
void DrawAnaglyph(TGraph& graph, const ProjectedSky& sky, double depth);

// The same picture drawn one star at a time through TGraph::PieSlice on the calling thread: the
// drawing the banded one must equal, kept for the tests and the benchmarks to hold it against.
void DrawAnaglyphStarByStar(TGraph& graph, const TStarList& stars, const FieldOfView& fov,
                            double scale, double depth);

}  // namespace slx
