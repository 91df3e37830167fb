// The panel of a view: what the pointer is over, or where the view looks, for the presenter to
// show beside the picture. The stars' discs are indexed at the first question (after the first
// frame) and kept with the view's projection for the next openings.
#pragma once

#include <optional>
#include <vector>

#include "core/sky_state.h"
#include "gfx/glasses.h"
#include "gfx/presenter.h"
#include "sky/projected_sky_cache.h"

namespace slx {

class ViewPanel {
 public:
  // The view of `state` at `scale` on a screen of 0..max_x, 0..max_y; `depth` is the anaglyph's
  // depth factor (read at each question: it changes with "+" and "-"), null for the flat map; the
  // index of the discs comes from `skies`. All must outlive the panel, unchanged but for the
  // depth.
  ViewPanel(const SkyState& state, ProjectedSkyCache& skies, double scale, int max_x, int max_y,
            const double* depth, TGlasses glasses);

  TPanel At(std::optional<TPixel> pointer);
  // A source for TGraph::SetPanel; the panel must outlive the graph session.
  TPanelSource Source() {
    return [this](std::optional<TPixel> pointer) { return At(pointer); };
  }

 private:
  const SkyState& state_;
  ProjectedSkyCache& skies_;
  double scale_;
  int max_x_;
  int max_y_;
  const double* depth_;
  TGlasses glasses_;
  std::vector<TPanelTick> ra_ticks_;  // the scale, the same for the whole view
  std::vector<TPanelTick> dec_ticks_;
};

// The glasses the presenters show the anaglyph for (SIDERALUX_GLASSES).
TGlasses GlassesInUse();

}  // namespace slx
