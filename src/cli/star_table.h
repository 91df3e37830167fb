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
  // One per star in list order; empty iff the stars come from no catalogue and no identifier
  // column of a table.
  IdColumn Ids;
  // Hip or Tyc when every identifier is of that kind; None when they are mixed or one is blank.
  CatalogIdKind IdKind = CatalogIdKind::None;
  // Rows of a table left out because a coordinate or value is not finite (nan, inf, beyond the
  // doubles): no position to keep them at.
  std::uint64_t Skipped = 0;
};

// The identifier column's name: "HIP", "TYC", or "ID" for a mixed catalogue.
std::string_view IdColumnName(CatalogIdKind kind);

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
