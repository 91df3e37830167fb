// What the panel beside a view's picture says: the star under the pointer, or, with none, where
// the view looks. Text only; the presenters put it beside the picture, never into the frame.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/sky_state.h"
#include "gfx/glasses.h"
#include "gfx/presenter.h"
#include "sky/star_finder.h"

namespace slx {

// The lines are at most 12 characters wide (the column beside the picture at 80x25); Brief is
// one longer line.

// Right ascension in degrees as hours, minutes and seconds: "06h45m08.92s" (0 <= h < 24).
std::string HoursMinutesSeconds(double degrees);
// Declination as degrees, minutes and seconds of arc, signed: "-16°42′58.0″".
std::string DegreesMinutesSeconds(double degrees);

// The star `found`: its identifier (or that it has none, a star from a data file), RA and Dec in
// degrees and sexagesimal, magnitude and band, parallax, distance in parsecs and light years (or
// that a parallax <= 0 gives none); with `depth` (the anaglyph) the red-to-green offset in pixels.
TPanel StarPanel(const FoundStar& found, std::optional<double> depth);

// No star pointed at: the field of view, the stars drawn, in the anaglyph (`depth`) the depth
// factor and the glasses.
TPanel FieldPanel(const FieldOfView& fov, std::size_t drawn, std::optional<double> depth,
                  TGlasses glasses);

}  // namespace slx
