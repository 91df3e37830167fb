// The stars a tool hands on: the field of view they were selected with, the list, and the
// catalogue's identifier of each star when they come from a catalogue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/catalog_columns.h"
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
  // The catalogue's own values, one per star each; empty iff the stars come from no catalogue.
  // A table carries the catalogue's parallax (kCatalogParallax) in place of the star's.
  std::vector<CatalogColumn> Catalog;
  // Rows of a table left out because a coordinate or value is not finite (nan, inf, beyond the
  // doubles): no position to keep them at.
  std::uint64_t Skipped = 0;
};

// A table's rows as a writer takes them: piece by piece, in order, each piece possibly made on
// another thread. The star list of a table (ListRows), or the stars of a star data file decoded
// on the way (StarFileRows, star_sources.h), so that an export never holds the whole list.
struct RowPiece {
  const TStar* First = nullptr;
  std::size_t Count = 0;
  std::size_t Index = 0;  // of the first star in the whole table
};

// What a thread keeps from piece to piece for a source that decodes its stars.
struct RowScratch {
  std::vector<std::uint8_t> Bytes;
  std::vector<TStar> Stars;
};

class RowSource {
 public:
  // Stars in a piece at most.
  static constexpr std::size_t kPieceRows = 4096;

  virtual ~RowSource() = default;
  virtual std::uint64_t Rows() const = 0;
  virtual std::size_t Pieces() const = 0;
  // Piece `i` (below Pieces()), on any thread, with that thread's `scratch`; throws CliError.
  virtual RowPiece Piece(std::size_t i, RowScratch& scratch) const = 0;
};

// The stars of a list in pieces of its chunks.
class ListRows final : public RowSource {
 public:
  explicit ListRows(const TStarList& stars);
  std::uint64_t Rows() const override { return rows_; }
  std::size_t Pieces() const override { return pieces_.size(); }
  RowPiece Piece(std::size_t i, RowScratch& /*scratch*/) const override { return pieces_[i]; }

 private:
  std::vector<RowPiece> pieces_;
  std::uint64_t rows_ = 0;
};

// A field across 0 h: RAMin > RAMax, from RAMin up to 360 and from 0 up to RAMax. The viewer's
// dialog takes no such field; the tools do.
inline bool WrapsRA(const FieldOfView& fov) { return fov.RAMin > fov.RAMax; }

// The keep rule of the viewer's scan (InsideField), and for a field across 0 h the same rule on
// its two halves.
bool InsideToolField(const TStar& star, const FieldOfView& fov);

// The field as one range: 0 to 360 in right ascension when it wraps, else itself.
FieldOfView CoveringField(const FieldOfView& fov);

// Keeps the stars (and their identifiers and catalogue values) inside `fov`, in order; the
// table's field becomes `fov`.
void KeepInsideField(StarTable& table, const FieldOfView& fov);

// The identifier column's name: "HIP", "TYC", or "ID" for a mixed catalogue.
std::string_view IdColumnName(CatalogIdKind kind);

// Whether the table has an identifier column, the longest identifier's length (a pass over the
// stars when they carry them: ask once), and the text of
// star `index` (`star` itself) written to `out`, which has room for MaxIdSize bytes; returns its
// length.
bool HasIds(const StarTable& table);
std::size_t MaxIdSize(const StarTable& table);
std::size_t CopyId(const StarTable& table, const TStar& star, std::size_t index, char* out);
// The longest text of a star's own identifier: its parts, numbers below 2^32, joined by dashes.
inline constexpr std::size_t kMaxStarIdText = 3 * 10 + 2;
// The kind of the stars' own identifiers: Hip or Tyc when all are of it, else None.
CatalogIdKind StarIdKind(const TStarList& stars);

// The output formats, by the name's extension (any case).
enum class TableFormat {
  Slx,      // .slx: the star data file, byte for byte what the viewer saves
  Csv,      // .csv
  Ecsv,     // .ecsv
  Fits,     // .fits, .fit: a binary table
  VoTable,  // .vot, .xml: TABLEDATA
  Stdout,   // "-": CSV on standard output
};

std::optional<TableFormat> TableFormatFromName(std::string_view name);

// The lower-case extension of a name, with its dot ("" when it has none).
std::string LowerExtension(std::string_view name);

}  // namespace slx
