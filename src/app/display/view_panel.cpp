/*
 * Answers what to show beside a view, the star under the pointer or else the field, joining axis
 * ticks worked out once in the constructor with a star index asked of the shared cache at each
 * call.
 */
#include "app/display/view_panel.h"

#include "gfx/presenters.h"
#include "sky/sky_panel.h"
#include "sky/sky_ticks.h"

namespace slx {

ViewPanel::ViewPanel(const SkyState& state, ProjectedSkyCache& skies, double scale, int max_x,
                     int max_y, const double* depth, TGlasses glasses)
    : state_(state),
      skies_(skies),
      scale_(scale),
      max_x_(max_x),
      max_y_(max_y),
      depth_(depth),
      glasses_(glasses) {
  for (const SkyTick& tick : RATicks(state.View, scale, max_x))
    ra_ticks_.push_back({tick.Pixel, tick.Label});
  for (const SkyTick& tick : DecTicks(state.View, scale, max_y))
    dec_ticks_.push_back({tick.Pixel, tick.Label});
}

TPanel ViewPanel::At(std::optional<TPixel> pointer) {
  const StarFinder& finder = skies_.Finder(state_.StarList, state_.View, scale_, max_x_, max_y_);
  // Read through the pointer at each call, so a changed factor shows; the flat map's null gives no
  // depth.
  const std::optional<double> depth =
      depth_ != nullptr ? std::optional<double>(*depth_) : std::nullopt;
  std::optional<FoundStar> found;
  if (pointer) found = finder.At(pointer->x, pointer->y, depth, pointer->Reach);
  TPanel panel =
      found ? StarPanel(*found, depth) : FieldPanel(state_.View, finder.Drawn(), depth, glasses_);
  panel.RATicks = ra_ticks_;
  panel.DecTicks = dec_ticks_;
  return panel;
}

TGlasses GlassesInUse() {
  // A setting that ParseGlasses does not accept falls back to red and green.
  return ParseGlasses(TGraphConfig::FromEnvironment().Glasses).value_or(TGlasses::RedGreen);
}

}  // namespace slx
