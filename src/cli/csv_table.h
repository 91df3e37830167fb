// CSV and TSV tables as star sources: one or many files (plain or gzip), cut into pieces of whole
// lines that are parsed on every core and merged in the files' order, so that the memory a read
// takes is that of the stars kept and a few pieces, whatever the size of the files.
//
// A table is a header line of column names (a UTF-8 byte-order mark before it is dropped) and one
// row a line; commas separate the cells, or tabs when the header holds a tab and no comma. A cell
// in double quotes may hold the separator and doubled quotes, not a line end. An empty or null
// cell reads as 0, as a blank catalogue field does, and so does nan in the parallax or the
// magnitude; a row whose position or value is not finite (nan, inf, beyond the doubles) is
// skipped and counted in StarTable::Skipped. A number too small for a double is 0 or a subnormal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/star_sources.h"
#include "cli/star_table.h"

namespace slx {

// Which columns of a table are read: found by their names in the header.
struct CsvLayout {
  char Separator = ',';
  std::size_t Columns = 0;                     // cells in the header
  std::array<std::size_t, 4> At{};             // RA, Dec, parallax, magnitude
  std::optional<std::size_t> IdAt;             // source_id, HIP, TYC or ID, the first of them found
  CatalogIdKind IdKind = CatalogIdKind::None;  // Hip for a HIP column, Tyc for TYC
};

// The layout of a header line (its line end removed); throws CliError naming `path` and what is
// wrong: a column missing, or a name that two columns carry.
CsvLayout CsvLayoutOf(std::string_view header, const std::string& path,
                      const TableColumns& columns);

// The rows of the tables `paths`, in order, that pass the keep rule of `fov`. A memory stop is a
// failure, as is any bad row; both throw CliError naming the file (and the line).
StarTable ReadCsvTables(const std::vector<std::string>& paths, const TableColumns& columns,
                        const FieldOfView& fov, const MemoryBudget& budget);

// Pieces of this much text, and no line longer than kMaxCsvLine.
inline constexpr std::size_t kCsvPieceBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxCsvLine = std::size_t{1} << 20;

}  // namespace slx
