// What an input is, told by its first bytes rather than its name: a gzip stream is looked into,
// then FITS, VOTable, ECSV, a fixed-column catalogue, CSV/TSV or a star data file is recognised.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace slx {

enum class InputKind {
  Catalog,    // a HIPPARCOS or TYCHO main catalogue: the layout of its first lines
  StarFile,   // a star data file: named .slx, or a header and size that fit one
  CsvTable,   // a header line of names separated by commas or tabs
  FitsTable,  // "SIMPLE  ="
  VoTable,    // XML
  Ecsv,       // "# %ECSV"
  Unknown,    // none of them
};

struct InputType {
  InputKind Kind = InputKind::Unknown;
  bool Gzip = false;
  bool Opened = false;  // false: told by the name alone
  bool Tycho = false;   // a catalogue whose first line is a TYCHO line
};

// The kind of the text or bytes `head` begin with (the start of the file, or of its gzip text),
// for a file named `path` of `size` bytes.
InputKind KindOfHead(std::string_view head, const std::string& path, std::uint64_t size);

// Reads the start of `path` (inflated when it is gzip). A file that cannot be read is told by its
// name only (.slx a star data file, .csv/.tsv a table, .fits a FITS table, else a catalogue), so
// that the reader opening it says why.
InputType DetectInput(const std::string& path);

// The kind in words, for messages: "a FITS table", "a VOTable", ...
std::string_view InputKindText(InputKind kind);

}  // namespace slx
