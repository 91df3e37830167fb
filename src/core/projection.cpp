/*
 * Fits the sky ranges to the screen and tells whether the result is drawable.
 */
#include "core/projection.h"

#include <cmath>

namespace slx {

double SkyScale(int maxX, int maxY, const FieldOfView& fov) {
  const double ratio_x = (static_cast<double>(maxX) + 1) / (fov.RAMax - fov.RAMin);
  const double ratio_y = (static_cast<double>(maxY) + 1) / (fov.DecMax - fov.DecMin);
  return ratio_x < ratio_y ? ratio_x : ratio_y;
}

bool ViewDrawable(const FieldOfView& fov, double scale) {
  // Increasing but tiny ranges can still overflow the scale to infinity; NaN bounds fail the
  // comparisons.
  return fov.RAMax > fov.RAMin && fov.DecMax > fov.DecMin && std::isfinite(scale) && scale > 0;
}

}  // namespace slx
