// The values a catalogue line prints beside the four the viewer keeps, as the tables carry them:
// each field read whole, at its own positions, a blank field a null. The viewer's own reading
// (the parallax from 80-85 only) stays in the star list and the star data files.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog_scan.h"

namespace slx {

enum class CatalogValueKind {
  Number,  // a decimal at First..Last; blank: NaN
  Band,    // which band the selection's magnitude is: "VT", or "V" where VT is blank
};

struct CatalogColumnInfo {
  std::string_view Name;  // as the tables name the column
  std::string_view Unit;  // empty: none
  std::string_view Ucd;
  std::string_view Description;
  CatalogValueKind Kind;
  std::size_t First;  // positions in the line, counted from 1, inclusive
  std::size_t Last;
};

// The catalogue's parallax, positions 80-86: the value the tables carry in place of the viewer's.
extern const CatalogColumnInfo kCatalogParallax;
// The band of the selection's magnitude, always beside it.
extern const CatalogColumnInfo kMagnitudeBand;

// The columns --columns may add, in the order the tables put them.
const std::vector<const CatalogColumnInfo*>& OptionalCatalogColumns();

// The column of that name (any case; "V", "BT" and "B-V" name Vmag, BTmag and B_V too); null
// when none.
const CatalogColumnInfo* FindCatalogColumn(std::string_view name);

// One column's values, one per kept star in list order; Numbers or Texts by its kind.
struct CatalogColumn {
  const CatalogColumnInfo* Info = nullptr;
  std::vector<double> Numbers;
  std::vector<std::string> Texts;
};

// The columns of a table from a catalogue: the parallax, the band, then `extra` in the order given.
std::vector<CatalogColumn> CatalogColumnsWith(const std::vector<const CatalogColumnInfo*>& extra);

// Appends `more` (values for `more_rows` stars) after `into` (values for `into_rows`); a side
// with no columns counts as nulls.
void AppendCatalogColumns(std::vector<CatalogColumn>& into, std::size_t into_rows,
                          std::vector<CatalogColumn>&& more, std::size_t more_rows);

// Appends the values of `line` to each column.
void AppendCatalogValues(std::string_view line, std::vector<CatalogColumn>& columns);

// The scan's collector of each kept line's values, into `columns`; a piece of a parallel scan
// collects into columns of its own, moved over in list order.
class CatalogValueLines final : public KeptLines {
 public:
  explicit CatalogValueLines(std::vector<CatalogColumn>& columns) : columns_(&columns) {}
  std::unique_ptr<KeptLines> NewPiece() const override;
  void Kept(std::string_view line) override { AppendCatalogValues(line, *columns_); }
  void Append(KeptLines& piece, std::int64_t count) override;

 private:
  std::vector<CatalogColumn> own_;  // a piece's
  std::vector<CatalogColumn>* columns_;
};

// The number at positions first..last of `line` (from 1); NaN when blank or no number.
double CatalogNumber(std::string_view line, std::size_t first, std::size_t last);

}  // namespace slx
