#include "core/projection.h"

#include <cmath>
#include <limits>

namespace slx {
namespace {

bool FitsScreen(std::int64_t v) {
  return v >= std::numeric_limits<std::int16_t>::min() &&
         v <= std::numeric_limits<std::int16_t>::max();
}

struct RowAndRadius {
  std::int16_t y;
  std::int16_t r;
};

// y and r of a star's discs, shared by both images. A negative radius has no disc to draw.
std::optional<RowAndRadius> ProjectRowAndRadius(const TStar& star, const FieldOfView& fov,
                                                double scale, int maxY) {
  const auto dy = Round((star.Dec - fov.DecMin) * scale);
  const auto r = Round((fov.LimitMag + 1) - star.Magnitude);
  if (!dy || !r) return std::nullopt;
  const std::int64_t y = static_cast<std::int64_t>(maxY) - *dy;
  if (!FitsScreen(y) || !FitsScreen(*r) || *r < 0) return std::nullopt;
  return RowAndRadius{static_cast<std::int16_t>(y), static_cast<std::int16_t>(*r)};
}

}  // namespace

std::optional<std::int32_t> Round(double v) {
  // Exactly the values that round into 32 bits; NaN fails both tests.
  if (!(v > -2147483648.5 && v < 2147483647.5)) return std::nullopt;
  // Without a call to std::round: the views round a few million values per picture. Cutting off
  // the fraction is exact here, and so is the fraction left.
  const auto whole = static_cast<std::int64_t>(v);
  const double fraction = v - static_cast<double>(whole);
  return static_cast<std::int32_t>(whole + (fraction >= 0.5) - (fraction <= -0.5));
}

double SkyScale(int maxX, int maxY, const FieldOfView& fov) {
  const double ratio_x = (static_cast<double>(maxX) + 1) / (fov.RAMax - fov.RAMin);
  const double ratio_y = (static_cast<double>(maxY) + 1) / (fov.DecMax - fov.DecMin);
  return ratio_x < ratio_y ? ratio_x : ratio_y;
}

bool ViewDrawable(const FieldOfView& fov, double scale) {
  return fov.RAMax > fov.RAMin && fov.DecMax > fov.DecMin && std::isfinite(scale) && scale > 0;
}

std::optional<ScreenDisc> ProjectStar(const TStar& star, const FieldOfView& fov, double scale,
                                      int maxY) {
  const auto x = Round((fov.RAMax - star.RA) * scale);
  if (!x || !FitsScreen(*x)) return std::nullopt;
  const auto yr = ProjectRowAndRadius(star, fov, scale, maxY);
  if (!yr) return std::nullopt;
  return ScreenDisc{static_cast<std::int16_t>(*x), yr->y, yr->r};
}

std::optional<std::int16_t> GreenX(const TStar& star, const FieldOfView& fov, double scale,
                                   double depth) {
  const auto offset = Round(depth * star.Parallax);
  const auto x = Round((fov.RAMax - star.RA) * scale);
  if (!offset || !x) return std::nullopt;
  const std::int64_t sum = static_cast<std::int64_t>(*offset) + *x;
  if (!FitsScreen(sum)) return std::nullopt;
  return static_cast<std::int16_t>(sum);
}

std::optional<ScreenDisc> ProjectGreenStar(const TStar& star, const FieldOfView& fov, double scale,
                                           int maxY, double depth) {
  const auto xg = GreenX(star, fov, scale, depth);
  if (!xg) return std::nullopt;
  // Whether the red image's x fits does not matter: the two may lie on either side of a limit.
  const auto yr = ProjectRowAndRadius(star, fov, scale, maxY);
  if (!yr) return std::nullopt;
  return ScreenDisc{*xg, yr->y, yr->r};
}

}  // namespace slx
