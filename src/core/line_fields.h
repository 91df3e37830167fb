// The scan's four values of a catalogue line, read together in 256-bit vectors where the CPU has
// them. Each value is ParseReal's of its field, bit for bit.
#pragma once

#include <string_view>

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

}  // namespace slx
