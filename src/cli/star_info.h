// What `info` tells about a star data file.
#pragma once

#include <cstdint>
#include <string>

#include "cli/star_table.h"

namespace slx {

struct ColumnRange {
  double Min = 0;  // both 0 when there are no stars
  double Max = 0;
};

struct StarFileInfo {
  FieldOfView View;
  std::uint64_t Stars = 0;
  ColumnRange RA, Dec, Parallax, Magnitude;
  std::uint64_t WithReserved = 0;  // stars whose 256 reserved bytes are not all zero
  std::uint64_t FileBytes = 0;
  std::uint64_t ShortBlockBytes = 0;  // the final block's length when it is short (1..279), else 0
  bool ShortHeader = false;           // the file holds fewer than the 30 header bytes
};

// The shortest decimal that a star data file's 6-byte real of `x` encodes back to: the digits the
// file holds (9.4, where the double decoded from it is 9.39999999999418).
std::string Float48Text(double x);

StarFileInfo DescribeStarFile(const StarTable& table, std::uint64_t file_bytes);

// The report, one "name: value" line each, every real as Float48Text writes it.
std::string FormatStarFileInfo(const std::string& path, const StarFileInfo& info);

}  // namespace slx
