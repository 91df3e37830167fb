// The scale of a view: round values of right ascension and declination and where they fall on the
// screen, for labels beside the picture (never drawn into it).
#pragma once

#include <string>
#include <vector>

#include "core/sky_state.h"

namespace slx {

struct SkyTick {
  double Value = 0;   // degrees
  int Pixel = 0;      // the column (RA) or row (Dec) of the screen it falls on
  std::string Label;  // ASCII: "350", "12.5", "+10", "-2.5"
};

// Multiples of a round step (0.01 to 90 degrees) inside the field, at most about `most` of them,
// each with its screen place as the projection gives it: RA at Round((RAMax - RA) * scale), Dec
// at max_y - Round((Dec - DecMin) * scale). Those off the screen are left out (the field's own
// edges, one column right of max_x or one row above 0, are kept); none when the field cannot be
// projected.
std::vector<SkyTick> RATicks(const FieldOfView& fov, double scale, int max_x, int most = 8);
std::vector<SkyTick> DecTicks(const FieldOfView& fov, double scale, int max_y, int most = 8);

}  // namespace slx
