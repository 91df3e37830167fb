// The projection of the field of view onto the screen, shared by the flat and the anaglyph
// views: one scale for both axes, right ascension growing to the left, declination upwards.
#pragma once

#include <cstdint>
#include <optional>

#include "core/sky_state.h"
#include "core/star_list.h"

namespace slx {

// The nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3); nullopt when `v` is not
// finite or the result lies outside the 32-bit range.
std::optional<std::int32_t> Round(double v);

// Pixels per degree: the smaller of (maxX + 1) / (RAMax - RAMin) and (maxY + 1) / (DecMax -
// DecMin), ratioY on a tie. Not finite, or not positive, for an empty or reversed range.
double SkyScale(int maxX, int maxY, const FieldOfView& fov);

// Whether the view draws stars at all: both ranges increasing and the scale finite and positive.
// Otherwise (a loaded file may hold anything) the view draws no star.
bool ViewDrawable(const FieldOfView& fov, double scale);

struct ScreenDisc {
  std::int16_t x;
  std::int16_t y;
  std::int16_t r;
};

// x = Round((RAMax - RA) * scale), y = maxY - Round((Dec - DecMin) * scale),
// r = Round((LimitMag + 1) - Magnitude). nullopt (the star is not drawn) when a value does not
// fit a 16-bit screen coordinate, or r is negative (a star fainter than LimitMag + 1.5, only
// possible from a loaded file). Does not test ViewDrawable.
std::optional<ScreenDisc> ProjectStar(const TStar& star, const FieldOfView& fov, double scale,
                                      int maxY);

// The green image's x: Round(depth * Parallax) + Round((RAMax - RA) * scale), the two rounded each
// by itself; nullopt when either does not round or the sum does not fit 16 bits.
std::optional<std::int16_t> GreenX(const TStar& star, const FieldOfView& fov, double scale,
                                   double depth);

// The green image: the disc of ProjectStar moved to GreenX. nullopt when y or r is not drawable,
// or GreenX is nullopt (independently of whether the red x fits).
std::optional<ScreenDisc> ProjectGreenStar(const TStar& star, const FieldOfView& fov, double scale,
                                           int maxY, double depth);

}  // namespace slx
