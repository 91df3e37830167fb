// The projection of the field of view onto the screen, shared by the flat and the anaglyph
// views: one scale for both axes, right ascension growing to the left, declination upwards.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "core/sky_state.h"
#include "core/star_list.h"

namespace slx {

// The nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3); nullopt when `v` is not
// finite or the result lies outside the 32-bit range.
inline std::optional<std::int32_t> Round(double v);

// Pixels per degree: the smaller of (maxX + 1) / (RAMax - RAMin) and (maxY + 1) / (DecMax -
// DecMin), ratioY on a tie. Not finite, or not positive, for an empty or reversed range.
double SkyScale(int maxX, int maxY, const FieldOfView& fov);

// Whether the view draws stars at all: both ranges increasing and the scale finite and positive.
// Otherwise (a loaded file may hold anything) the view draws no star.
bool ViewDrawable(const FieldOfView& fov, double scale);

struct ScreenDisc {
  std::int16_t x;
  std::int16_t y;
  std::int16_t R;
};

// x = Round((RAMax - RA) * scale), y = maxY - Round((Dec - DecMin) * scale),
// r = Round((LimitMag + 1) - Magnitude). nullopt (the star is not drawn) when a value does not
// fit a 16-bit screen coordinate, or r is negative (a star fainter than LimitMag + 1.5, only
// possible from a loaded file). Does not test ViewDrawable.
inline std::optional<ScreenDisc> ProjectStar(const TStar& star, const FieldOfView& fov,
                                             double scale, int maxY);

// The green image's x: Round(depth * Parallax) + Round((RAMax - RA) * scale), the two rounded each
// by itself; nullopt when either does not round or the sum does not fit 16 bits.
inline std::optional<std::int16_t> GreenX(const TStar& star, const FieldOfView& fov, double scale,
                                          double depth);

// GreenX for a star whose red x, Round((RAMax - RA) * scale), is known already.
inline std::optional<std::int16_t> GreenXFrom(std::int32_t red_x, const TStar& star, double depth);

// The green image: the disc of ProjectStar moved to GreenX. nullopt when y or r is not drawable,
// or GreenX is nullopt (independently of whether the red x fits).
inline std::optional<ScreenDisc> ProjectGreenStar(const TStar& star, const FieldOfView& fov,
                                                  double scale, int maxY, double depth);

// Defined here so that the views' loops inline them: a picture projects millions of stars.

namespace projection_detail {

inline bool FitsScreen(std::int64_t v) {
  return v >= std::numeric_limits<std::int16_t>::min() &&
         v <= std::numeric_limits<std::int16_t>::max();
}

struct RowAndRadius {
  std::int16_t y;
  std::int16_t R;
};

// y and r of a star's discs, shared by both images. A negative radius has no disc to draw.
inline std::optional<RowAndRadius> ProjectRowAndRadius(const TStar& star, const FieldOfView& fov,
                                                       double scale, int maxY) {
  const auto dy = Round((star.Dec - fov.DecMin) * scale);
  const auto r = Round((fov.LimitMag + 1) - star.Magnitude);
  if (!dy || !r) return std::nullopt;
  const std::int64_t y = static_cast<std::int64_t>(maxY) - *dy;
  if (!FitsScreen(y) || !FitsScreen(*r) || *r < 0) return std::nullopt;
  return RowAndRadius{static_cast<std::int16_t>(y), static_cast<std::int16_t>(*r)};
}

}  // namespace projection_detail

inline std::optional<std::int32_t> Round(double v) {
  // Exactly the values that round into 32 bits; NaN fails both tests.
  if (!(v > -2147483648.5 && v < 2147483647.5)) return std::nullopt;
  // Without a call to std::round: cutting off the fraction is exact here, and so is the fraction
  // left.
  const auto whole = static_cast<std::int64_t>(v);
  const double fraction = v - static_cast<double>(whole);
  return static_cast<std::int32_t>(whole + (fraction >= 0.5) - (fraction <= -0.5));
}

inline std::optional<ScreenDisc> ProjectStar(const TStar& star, const FieldOfView& fov,
                                             double scale, int maxY) {
  const auto x = Round((fov.RAMax - star.RA) * scale);
  if (!x || !projection_detail::FitsScreen(*x)) return std::nullopt;
  const auto yr = projection_detail::ProjectRowAndRadius(star, fov, scale, maxY);
  if (!yr) return std::nullopt;
  return ScreenDisc{static_cast<std::int16_t>(*x), yr->y, yr->R};
}

inline std::optional<std::int16_t> GreenXFrom(std::int32_t red_x, const TStar& star, double depth) {
  const auto offset = Round(depth * star.Parallax);
  if (!offset) return std::nullopt;
  const std::int64_t sum = static_cast<std::int64_t>(*offset) + red_x;
  if (!projection_detail::FitsScreen(sum)) return std::nullopt;
  return static_cast<std::int16_t>(sum);
}

inline std::optional<std::int16_t> GreenX(const TStar& star, const FieldOfView& fov, double scale,
                                          double depth) {
  const auto x = Round((fov.RAMax - star.RA) * scale);
  if (!x) return std::nullopt;
  return GreenXFrom(*x, star, depth);
}

inline std::optional<ScreenDisc> ProjectGreenStar(const TStar& star, const FieldOfView& fov,
                                                  double scale, int maxY, double depth) {
  const auto xg = GreenX(star, fov, scale, depth);
  if (!xg) return std::nullopt;
  // Whether the red image's x fits does not matter: the two may lie on either side of a limit.
  const auto yr = projection_detail::ProjectRowAndRadius(star, fov, scale, maxY);
  if (!yr) return std::nullopt;
  return ScreenDisc{*xg, yr->y, yr->R};
}

}  // namespace slx
