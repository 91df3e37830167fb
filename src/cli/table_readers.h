// Tables in the field's usual interchange forms as star sources: a VOTable (TABLEDATA, BINARY or
// BINARY2, read with expat) and an ECSV table (the column names of its header line), each plain
// or gzip-compressed and read as a stream. The four columns are found by name (exact, then in any
// case); an identifier column (source_id, HIP, TYC or ID) goes to the identifiers. A null value
// reads as 0, as a blank catalogue field does; a row whose position is not finite, or whose
// parallax or magnitude is infinite, is skipped and counted. Each throws CliError naming the
// file and what is wrong.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/star_sources.h"
#include "cli/star_table.h"

namespace slx {

// The stars of a table's rows that pass the keep rule (InsideToolField), under the memory rule;
// the rules above for nulls and values that are not finite.
class TableRows {
 public:
  TableRows(StarTable& table, const FieldOfView& fov, const MemoryBudget& budget,
            const std::string& path, bool ids, CatalogIdKind id_kind);
  // The row's RA, Dec, parallax and magnitude (NaN: null) and its identifier's text.
  void Row(const std::array<double, 4>& v, std::string_view id);
  void Finish();

 private:
  StarTable& table_;
  const FieldOfView& fov_;
  const MemoryBudget& budget_;
  const std::string& path_;
  bool ids_;
};

StarTable ReadVoTable(const std::string& path, const TableColumns& columns, const FieldOfView& fov,
                      const MemoryBudget& budget);

StarTable ReadEcsvTable(const std::string& path, const TableColumns& columns,
                        const FieldOfView& fov, const MemoryBudget& budget);

// The bytes of `path`, inflated when it is gzip, refused beyond `limit` bytes. Throws CliError.
std::string ReadWholeInput(const std::string& path, std::uint64_t limit);

}  // namespace slx
