// The scan's four values of a catalogue line, read together in 256-bit vectors where the CPU has
// them. Each value is ParseReal's of its field, bit for bit.
#pragma once

#include <string_view>

#include "core/sky_state.h"

namespace slx {

struct ScanValues {
  double RA = 0;
  double Dec = 0;
  double Parallax = 0;
  double Magnitude = 0;  // the first source's alone: 0 asks for the joined text
};

// True with the values when the CPU has AVX2, the line reaches every field, and each field has
// the catalogue's own layout (the point at its column, digits after it, blanks, a sign and
// digits before it). False otherwise: the fields are then read one by one.
bool ReadFieldsInLayout(std::string_view line, ScanValues& out);

enum class LayoutVerdict { Kept, Dropped, NotInLayout };

// The keep rule of SelectStar on a line read as ReadFieldsInLayout reads it: Kept with the values
// in `out`, Dropped, or NotInLayout where ReadFieldsInLayout gives false or the first magnitude
// reads 0 (the joined text decides): the fields are then read one by one.
LayoutVerdict SelectInLayout(std::string_view line, const FieldOfView& fov, ScanValues& out);

}  // namespace slx
