// The stars a tool hands on: the field of view they were selected with, the list, and the
// catalogue's identifier of each star when they come from a catalogue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/id_column.h"
#include "core/catalog_identifier.h"
#include "core/sky_state.h"
#include "core/star_list.h"

namespace slx {

struct StarTable {
  FieldOfView View;
  TStarList Stars;  // the records alone (state Stars)
  // One per star in list order, from a table's identifier column; empty otherwise.
  IdColumn Ids;
  // The identifiers are the stars' own (TStar::Id, which a catalogue scan gives each star) and
  // Ids is empty: a table from a catalogue keeps nothing per star beyond the star list.
  bool StarIds = false;
  // Hip or Tyc when every identifier is of that kind; None when they are mixed or one is blank.
  CatalogIdKind IdKind = CatalogIdKind::None;
  // Rows of a table left out because a coordinate or value is not finite (nan, inf, beyond the
  // doubles): no position to keep them at.
  std::uint64_t Skipped = 0;
};

// The identifier column's name: "HIP", "TYC", or "ID" for a mixed catalogue.
std::string_view IdColumnName(CatalogIdKind kind);

// Whether the table has an identifier column, the longest identifier's length, and the text of
// star `index` (`star` itself) written to `out`, which has room for MaxIdSize bytes; returns its
// length.
bool HasIds(const StarTable& table);
std::size_t MaxIdSize(const StarTable& table);
std::size_t CopyId(const StarTable& table, const TStar& star, std::size_t index, char* out);
// The kind of the stars' own identifiers: Hip or Tyc when all are of it, else None.
CatalogIdKind StarIdKind(const TStarList& stars);

// The output formats, by the name's extension (any case).
enum class TableFormat {
  Slx,      // .slx: the star data file, byte for byte what the viewer saves
  Csv,      // .csv
  Fits,     // .fits, .fit: a binary table
  VoTable,  // .vot, .xml: TABLEDATA
  Stdout,   // "-": CSV on standard output
};

std::optional<TableFormat> TableFormatFromName(std::string_view name);

// The lower-case extension of a name, with its dot ("" when it has none).
std::string LowerExtension(std::string_view name);

}  // namespace slx
