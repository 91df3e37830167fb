// The identifier a catalogue line gives its star: what a table names the star by. Read apart from
// the scan's values, so the viewer's scan never pays for it.
#pragma once

#include <string>
#include <string_view>

namespace slx {

enum class CatalogIdKind {
  None,  // neither a HIPPARCOS nor a TYCHO line, or the number is blank
  Hip,   // `Text` is the HIP number, digits only
  Tyc,   // `Text` is TYC1-TYC2-TYC3, each part digits only
};

struct CatalogId {
  CatalogIdKind Kind = CatalogIdKind::None;
  std::string Text;  // empty iff Kind is None
};

// HIP number at positions 9-14 of an "H" line; TYC1 at 3-6, TYC2 at 8-12 and TYC3 at 14 of a "T"
// line (positions from 1, blanks around the numbers ignored). A part that is not digits gives
// None.
CatalogId CatalogIdentifier(std::string_view line);

}  // namespace slx
