// The values a catalogue line prints beside the four the viewer keeps, as the tables carry them:
// each field read whole, at its own positions, a blank field a null. The viewer's own reading
// (the parallax from 80-85 only) stays in the star list and the star data files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalog_scan.h"
#include "core/star_list.h"

namespace slx {

enum class CatalogValueKind {
  Number,  // a decimal at First..Last; blank: null
  Text,    // the text at First..Last, blanks around it trimmed; blank: null
  Band,    // which band the selection's magnitude is (TStar::Band): "VT", or "V" where VT is blank
};

struct CatalogColumnInfo {
  std::string_view Name;  // as the tables name the column
  std::string_view Unit;  // empty: none
  std::string_view Ucd;
  std::string_view Description;
  CatalogValueKind Kind;
  std::size_t First;  // positions in the line, counted from 1, inclusive
  std::size_t Last;
  int Decimals = 0;      // Number: the decimals the field prints, the scale its values are held at
  bool HipOnly = false;  // a field of the HIPPARCOS catalogue alone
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

// The band's text in the tables; empty for a star of no catalogue.
std::string_view BandText(MagnitudeBand band);

// One column's values, one per kept star in list order, held compactly: a number as an integer
// of its field's decimals (4 bytes), a text in its field's width, the band not at all (the star
// carries it). A number the field does not print as a plain decimal of those decimals is kept
// aside as the double it reads as.
class CatalogColumn {
 public:
  explicit CatalogColumn(const CatalogColumnInfo& info) : Info(&info) {}

  const CatalogColumnInfo* Info;

  std::size_t Size() const { return size_; }
  // Number: the value, NaN when null.
  double Number(std::size_t row) const;
  // Text: the text, empty when null.
  std::string_view Text(std::size_t row) const;
  // Text: the longest text of the column (a pass over it).
  std::size_t LongestText() const;

  // Appends the value of this column's field in `line` (a blank or missing field: a null).
  void Read(std::string_view line);
  // Number: the value Read and then Number give for `line`, without keeping it.
  double NumberIn(std::string_view line) const;
  void AppendNulls(std::size_t n);
  // No rows: the room stays, for the next.
  void Clear();
  // Moves the first `n` rows of `from` (a column of the same kind) to the end of this one and
  // empties `from`.
  void MoveFirst(CatalogColumn& from, std::size_t n);
  // Keeps the rows whose `keep` is set, in order (`keep` has a flag for every row).
  void KeepRows(const std::vector<bool>& keep);

 private:
  static constexpr std::int32_t kNull = INT32_MIN;
  static constexpr std::int32_t kAside = INT32_MIN + 1;  // in aside_
  std::size_t TextWidth() const { return Info->Last - Info->First + 1; }
  double AsideValue(std::size_t row) const;

  std::size_t size_ = 0;
  std::vector<std::int32_t> fixed_;                    // Number
  std::vector<std::pair<std::size_t, double>> aside_;  // Number: (row, value), rows ascending
  std::vector<char> text_;                             // Text: TextWidth() bytes a row, NUL padded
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
// collects into columns of its own, on its own thread, moved over in list order.
class CatalogValueLines final : public KeptLines {
 public:
  explicit CatalogValueLines(std::vector<CatalogColumn>& columns) : columns_(&columns) {}
  std::unique_ptr<KeptLines> NewPiece() const override;
  void Kept(std::string_view line, const TStar& /*star*/) override {
    AppendCatalogValues(line, *columns_);
  }
  void Append(KeptLines& piece, std::int64_t count) override;

 private:
  std::vector<CatalogColumn> own_;  // a piece's
  std::vector<CatalogColumn>* columns_;
};

// The number at positions first..last of `line` (from 1); NaN when blank or no number.
double CatalogNumber(std::string_view line, std::size_t first, std::size_t last);

}  // namespace slx
