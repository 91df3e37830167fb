// A FITS file's headers checked before cfitsio is given the file: every keyword that sizes a unit
// (SIMPLE/XTENSION, BITPIX, NAXIS, NAXISn, PCOUNT, GCOUNT, TFIELDS) must be there and sound, and
// every unit's data must lie inside the file, so a hostile header is refused with the keyword it
// gets wrong instead of reaching the library's allocations.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace slx {

// Gives up to `n` bytes of the file from `offset` (fewer at its end).
using FitsBytesAt = std::function<std::string(std::uint64_t offset, std::size_t n)>;

// Empty when the headers are sound; else what is wrong, e.g. "header 2: NAXIS2 = -5 is no row
// count (a whole number, 0 or more)".
std::string FitsHeaderFault(const FitsBytesAt& read, std::uint64_t file_size);

}  // namespace slx
