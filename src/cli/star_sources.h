// Where a tool's stars come from: a catalogue (the viewer's scan, with each star's identifier), a
// star data file (the viewer's load), or a CSV or FITS table with a position, a parallax and a
// magnitude. Each throws CliError with the file and the reason.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/input_kind.h"
#include "cli/star_table.h"
#include "core/byte_source.h"
#include "core/catalog_file.h"
#include "core/catalog_scan.h"
#include "core/memory_budget.h"

namespace slx {

// The kind of an input by its content (DetectInput).
InputKind InputKindOf(const std::string& path);

// The names of the table columns for RA, Dec, parallax and magnitude, in that order.
using TableColumns = std::array<std::string, 4>;
inline const TableColumns kGaiaColumns = {"ra", "dec", "parallax", "phot_g_mean_mag"};

// The catalogue from its first line by the viewer's own scan (its engines, line rules, keep rule
// and memory rule), each star with its line's identifier (TStar::Id); the line of each star also
// goes to `lines` when given. `progress` as for the viewer's scan. Throws IoError as the viewer's
// scan does, also for a file cut or grown while it is read.
ScanResult ScanCatalogWithIds(OpenedCatalog& file, const FieldOfView& fov, TStarList& list,
                              const MemoryBudget& budget, const ScanProgress& progress = {},
                              KeptLines* lines = nullptr);

// The catalogue scanned into a table, with the catalogue's parallax, the magnitude's band and
// the `extra` columns; a field across 0 h (WrapsRA) too. A memory stop is a failure (nothing is
// written from part of a field). Without `catalog_values` the table holds the stars alone (for a
// star data file or a picture, which carry the viewer's values only): nothing kept per star
// beyond the star list.
StarTable ScanCatalogTable(const std::string& path, const FieldOfView& fov,
                           const MemoryBudget& budget,
                           const std::vector<const CatalogColumnInfo*>& extra = {},
                           bool catalog_values = true);

// The catalogue scanned straight into the star data file `out` (byte for byte the viewer's save
// of the same stars), each piece's stars encoded and written as the scan hands them over, so
// that only the pieces in flight are held; the viewer's memory test still counts every star
// kept, and a memory stop is a failure as for a table. A termination signal ends the scan
// between pieces. Nothing is left at `out` when it fails. Returns the stars written.
std::uint64_t ScanCatalogToStarFile(const std::string& path, const FieldOfView& fov,
                                    const MemoryBudget& budget, const std::string& out);

// The catalogue scanned as ScanCatalogTable scans it (with the catalogue's values) and written to
// `out` as CSV (Csv, Stdout) or ECSV, byte for byte that table's file: each kept star's row is made
// on the thread that scans its line, and the stars themselves are not kept. Returns the rows
// written.
std::uint64_t ScanCatalogToCsv(const std::string& path, const FieldOfView& fov,
                               const MemoryBudget& budget,
                               const std::vector<const CatalogColumnInfo*>& extra,
                               const std::string& out, TableFormat format);

// The star data file as the viewer loads it: its field of view and its stars.
StarTable LoadStarFileTable(const std::string& path, const MemoryBudget& budget);

// A star data file's stars as a writer's rows, read and decoded piece by piece on the writer's
// threads (the four reals of each block; its reserved bytes no table carries): an export holds a
// few pieces at a time, not the file's whole list, and needs no memory budget. The file is
// opened as the viewer's load opens it; the constructor reads the header into `View`. A file
// that changes size while it is read fails (CliError).
class StarFileRows final : public RowSource {
 public:
  explicit StarFileRows(const std::string& path);
  const FieldOfView& View() const { return view_; }
  std::uint64_t Rows() const override { return rows_; }
  std::size_t Pieces() const override {
    return static_cast<std::size_t>((rows_ + kPieceRows - 1) / kPieceRows);
  }
  RowPiece Piece(std::size_t i, RowScratch& scratch) const override;

 private:
  std::string path_;
  UniqueFd fd_;
  std::uint64_t size_ = 0;
  std::uint64_t rows_ = 0;
  FieldOfView view_;
};

// The rows of a CSV (header line of names) or FITS (first table extension) table that pass the
// keep rule of `fov`, in table order. An empty or null value reads as 0, as a blank catalogue
// field does.
StarTable ReadCsvTable(const std::string& path, const TableColumns& columns, const FieldOfView& fov,
                       const MemoryBudget& budget);
// The CSV reader on text in memory; `path` names it in messages.
StarTable ReadCsvText(std::string_view text, const std::string& path, const TableColumns& columns,
                      const FieldOfView& fov, const MemoryBudget& budget);
StarTable ReadFitsTable(const std::string& path, const TableColumns& columns,
                        const FieldOfView& fov, const MemoryBudget& budget);

// Whichever of the above the input is; `fov` is used by all but the star data file.
StarTable ReadInput(const std::string& path, const TableColumns& columns, const FieldOfView& fov,
                    const MemoryBudget& budget,
                    const std::vector<const CatalogColumnInfo*>& extra = {},
                    bool catalog_values = true);
// Several inputs as one selection, in their order, under one budget: the tables among them read
// together in parallel (csv_table.h).
StarTable ReadInputs(const std::vector<std::string>& paths, const TableColumns& columns,
                     const FieldOfView& fov, const MemoryBudget& budget,
                     const std::vector<const CatalogColumnInfo*>& extra = {},
                     bool catalog_values = true);

}  // namespace slx
