// The flat sky map's stars: one disc per star at its projected place.
#pragma once

#include <string_view>

#include "core/sky_state.h"
#include "core/star_list.h"
#include "gfx/graph.h"
#include "sky/projected_sky.h"

namespace slx {

inline constexpr std::string_view kSkyMapPrompt = "Pro pokracovani stiskni libovolnou klavesu...";

// Draws every star of `stars`, in list order, as PieSlice(x, y, 0, 360, r) with the graph's
// current colour and fill. Draws nothing when the field cannot be projected at `scale` (an empty
// or reversed range, a scale that is not finite), and skips a star whose place or radius does not
// fit a screen coordinate. Projects the stars once and draws bands of rows in parallel.
void DrawSkyMap(TGraph& graph, const TStarList& stars, const FieldOfView& fov, double scale);

// The same picture from stars projected already (on rows 0..GetMaxY()).
void DrawSkyMap(TGraph& graph, const ProjectedSky& sky);

// The same picture drawn one star at a time through TGraph::PieSlice on the calling thread: the
// drawing the banded one must equal, kept for the tests and the benchmarks to hold it against.
void DrawSkyMapStarByStar(TGraph& graph, const TStarList& stars, const FieldOfView& fov,
                          double scale);

}  // namespace slx
