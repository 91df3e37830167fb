// Which catalogue lines become stars: four values at fixed positions, the field and magnitude
// tests. Positions are counted from 1; a position past the end of a short line reads as a blank.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/sky_state.h"
#include "core/star_list.h"

namespace slx {

// Character positions (from 1, inclusive) of the values a line gives, and where the catalogues
// put the decimal point in them (from First, counted from 0): the form the scan reads fastest.
struct FieldSpan {
  std::size_t First;
  std::size_t Last;
  std::size_t Point;
};
inline constexpr FieldSpan kRAField{52, 63, 3};        // 359.99999999
inline constexpr FieldSpan kDecField{65, 76, 3};       // -89.99999999
inline constexpr FieldSpan kParallaxField{80, 85, 4};  // six characters, " -14.7": 86 is not read
inline constexpr FieldSpan kMagnitudeField{231, 236, 2};  // 11.902
inline constexpr FieldSpan kVMagnitudeField{42, 46, 2};   // appended when the first source gives 0

// The four values of a line, each converted with ParseReal (a failed conversion gives 0). When
// the magnitude is 0 the 11 characters of 231-236 followed by 42-46 are converted again.
TStar ReadLineValues(std::string_view line);

// The keep rule, in this order, all strict: RA > RAMin, RA < RAMax, Dec > DecMin, Dec < DecMax,
// Magnitude < LimitMag, Magnitude != 0. Written here once, a test for each value, which the
// field-by-field scan asks as it reads; the vector step (line_fields.cpp) makes the same compares
// on four values at once and is tested against InsideField.
inline bool InsideRA(double ra, const FieldOfView& fov) { return ra > fov.RAMin && ra < fov.RAMax; }
inline bool InsideDec(double dec, const FieldOfView& fov) {
  return dec > fov.DecMin && dec < fov.DecMax;
}
inline bool BrightEnough(double magnitude, const FieldOfView& fov) {
  return magnitude < fov.LimitMag && magnitude != 0;
}
inline bool InsideField(const TStar& star, const FieldOfView& fov) {
  return InsideRA(star.RA, fov) && InsideDec(star.Dec, fov) && BrightEnough(star.Magnitude, fov);
}

// The star a line gives when it passes the keep rule (Reserved null, Id the line's
// PackedCatalogId), else nullopt. Converts
// only what the tests need, so it is the fast path of the scan.
std::optional<TStar> SelectStar(std::string_view line, const FieldOfView& fov);

}  // namespace slx
