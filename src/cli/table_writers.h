// Writing a star table as CSV, ECSV, VOTable or FITS, and the star data file, each to its own
// rules.
//
// Every real is written so that it reads back as the same double: the shortest decimal that
// converts back exactly (std::to_chars) in CSV, ECSV and VOTable, the double itself in FITS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/safe_output.h"
#include "cli/star_table.h"

namespace slx {

// The shortest decimal text of `x` that reads back as `x`; "NaN", "Inf", "-Inf" for the rest.
void AppendReal(std::string& out, double x);

// CSV with a header line of column names (RA, Dec, Parallax, Magnitude, from a catalogue the
// magnitude's band and the columns asked for, and the identifier), one line per star, LF line
// ends; a blank catalogue field is an empty cell. Rows are formatted on several threads, written
// in order.
void WriteCsv(const StarTable& table, OutputSink& sink);

// An ECSV 1.0 table: the CSV's header line and rows after a YAML header that gives each column's
// unit, type, description and UCD, and as the table's meta the field of view and, from a
// catalogue, the frame (ICRS) and epoch (J1991.25); comma-delimited, a null an empty cell.
void WriteEcsv(const StarTable& table, OutputSink& sink);

// A VOTable 1.4 document, one TABLE with its FIELDs (units, UCDs), the field of view as PARAMs
// and the rows as TABLEDATA; from a catalogue a COOSYS (ICRS, epoch J1991.25) that RA and Dec
// refer to.
void WriteVoTable(const StarTable& table, OutputSink& sink);

// A FITS file: an empty primary array and one binary table extension "STARS" with units
// (TUNITn), UCDs (TUCDn) and the field of view as header keywords; from a catalogue
// RADESYS = 'ICRS' and the epoch as MJD-AVG. The cards laid out as cfitsio lays them out.
std::vector<std::uint8_t> FitsBytes(const StarTable& table);

// Writes `table` to `path` in `format` with the safe save (Stdout: CSV to standard output; Slx:
// the viewer's own save). Throws CliError with the file and the reason.
void WriteTable(const StarTable& table, const std::string& path, TableFormat format);
// The same with the rows taken from `rows` in place of the table's star list (any format but
// Slx); the table gives the field of view, the columns and the identifiers.
void WriteTable(const StarTable& table, const RowSource& rows, const std::string& path,
                TableFormat format);

// The rows of a CSV or ECSV table made one star at a time from the catalogue lines a scan keeps,
// on the thread that scans them: the columns of `shape` (a table of the stars' own identifiers,
// its catalogue columns giving the kinds of values read from each line). One per thread.
class CsvRowFormat {
 public:
  explicit CsvRowFormat(const StarTable& shape);
  CsvRowFormat(const CsvRowFormat&) = delete;
  CsvRowFormat& operator=(const CsvRowFormat&) = delete;
  ~CsvRowFormat();

  // The most bytes a row takes.
  std::size_t RowRoom() const { return room_; }
  // Writes the row of `star`, kept from `line`, at `out` (RowRoom bytes); returns its end.
  char* Put(char* out, std::string_view line, const TStar& star);

 private:
  struct Columns;
  const StarTable* shape_;
  std::unique_ptr<Columns> columns_;
  std::size_t room_ = 0;
};

// Writes the head of `table` as CSV (Csv, Stdout) or ECSV, then `rows`, CsvRowFormat's rows in
// order, with the safe save.
void WriteTextTable(const StarTable& table, const std::vector<std::string_view>& rows,
                    const std::string& path, TableFormat format);

}  // namespace slx
