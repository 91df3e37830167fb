// The identifier a catalogue line gives its star: what a table and the viewer's pointer name the
// star by. The scan reads it only for the lines it keeps, after the keep rule.
#pragma once

#include <cstdint>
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

// The same identifier in 32 bits, small enough for every kept star to carry: 0 is none; a HIP
// number n is n itself (below kTycFlag); TYC1-TYC2-TYC3 is kTycFlag plus
// (TYC1 * kTyc2Radix + TYC2) * 10 + TYC3. A TYC2 of kTyc2Radix or more (the catalogue's go to
// 12121) and a HIP number 0 have no packed form and give 0.
inline constexpr std::uint32_t kTycFlag = std::uint32_t{1} << 31;
inline constexpr std::uint32_t kTyc2Radix = 20000;
std::uint32_t PackedCatalogId(std::string_view line);
// The same, read part by part with every blank and digit looked at: what PackedCatalogId gives
// where a part is not blanks followed by digits, and what its quick reading is tested against.
std::uint32_t PackedCatalogIdByDigits(std::string_view line);
// The identifier `packed` stands for; Kind None for 0.
CatalogId UnpackCatalogId(std::uint32_t packed);

}  // namespace slx
