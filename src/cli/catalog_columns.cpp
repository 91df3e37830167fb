/*
 * Cuts fixed-position fields out of catalogue lines and holds them column by column, one row per
 * kept star. A line goes through AppendCatalogValues to each column's Read, which stores a number
 * as a scaled integer, or aside as a double when the integer cannot stand for it, and a text as
 * padded bytes of fixed width. Pieces of a scan fill columns of their own, and Append moves their
 * rows over. Only the row index ties a value to its star, so each change of rows must keep the
 * stores and size_ in step.
 */
#include "cli/catalog_columns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/ascii_text.h"

namespace slx {

const CatalogColumnInfo kCatalogParallax{"Parallax",
                                         "mas",
                                         "pos.parallax",
                                         "trigonometric parallax as the catalogue prints it",
                                         CatalogValueKind::Number,
                                         80,
                                         86,
                                         2};
// Positions 0 and 0: no field of the line is read for the band, its column only counts rows.
const CatalogColumnInfo kMagnitudeBand{"MagBand",
                                       "",
                                       "meta.code;phot.mag",
                                       "band of Magnitude: VT, or V where VT is blank",
                                       CatalogValueKind::Band,
                                       0,
                                       0};

namespace {

const CatalogColumnInfo kOptional[] = {
    {"Vmag", "mag", "phot.mag;em.opt.V", "Johnson V magnitude", CatalogValueKind::Number, 42, 46,
     2},
    {"BTmag", "mag", "phot.mag;em.opt.B", "Tycho BT magnitude", CatalogValueKind::Number, 218, 223,
     3},
    {"B_V", "mag", "phot.color;em.opt.B;em.opt.V", "Johnson B-V colour index",
     CatalogValueKind::Number, 246, 251, 3},
    {"e_Plx", "mas", "stat.error;pos.parallax", "standard error of the parallax",
     CatalogValueKind::Number, 120, 125, 2},
    {"pmRA", "mas/yr", "pos.pm;pos.eq.ra", "proper motion in right ascension, times cos(Dec)",
     CatalogValueKind::Number, 88, 95, 2},
    {"pmDE", "mas/yr", "pos.pm;pos.eq.dec", "proper motion in declination",
     CatalogValueKind::Number, 97, 104, 2},
    {"SpType", "", "src.spType", "MK or HD spectral type", CatalogValueKind::Text, 436, 447, 0,
     true},
};

// Indexed by a column's Decimals, so a number column may have four decimals at most.
constexpr double kPowersOfTen[] = {1, 10, 100, 1000, 10000};
// The largest magnitude of a number held in place; beyond it (or with more digits than a field
// prints) the value is kept aside.
constexpr std::int64_t kLargestFixed = std::int64_t{INT32_MAX};

// The text at first..last, the part past a short line's end left out, blanks trimmed.
std::string_view FieldAt(std::string_view line, std::size_t first, std::size_t last) {
  // Positions count from 1, so position 80 is index 79. substr shortens a field that runs past the
  // line's end but throws when the start lies beyond it, hence this test.
  if (line.size() < first) return {};
  std::string_view s = line.substr(first - 1, last - first + 1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// A plain decimal, [+-]digits[.digits], of at most `decimals` decimals, as an integer of that
// many decimals; false for anything else (and for -0, which the integer cannot tell from 0).
bool FixedPoint(std::string_view s, int decimals, std::int32_t& out) {
  // With two decimals "4.35" gives 435 and "4.3" is scaled up to 430, while "4.355" is refused
  // because the integer would lose its last digit.
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::int64_t n = 0;
  int digits = 0;
  int after_point = -1;  // no point yet
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      if (after_point >= 0 && ++after_point > decimals) return false;
      // Twelve digits, scaled by at most four more places, stay far inside 64 bits, so n cannot
      // overflow before the range test below.
      if (++digits > 12) return false;
      n = n * 10 + (c - '0');
    } else if (c == '.' && after_point < 0) {
      after_point = 0;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  for (int d = std::max(after_point, 0); d < decimals; ++d) n *= 10;
  // Stopping two short of INT32_MAX keeps a negated value at -2147483645 or above, clear of kAside
  // and kNull, the two lowest integers. "-0.00" is refused too and ends up aside as a double that
  // keeps its sign.
  if (n > kLargestFixed - 2 || (negative && n == 0)) return false;
  out = static_cast<std::int32_t>(negative ? -n : n);
  return true;
}

// What a text column keeps of a byte: printable ASCII as it is, anything else '?', so that every
// table format may carry it (XML and FITS take no control bytes).
char TableByte(char c) { return c >= 0x20 && c <= 0x7e ? c : '?'; }

}  // namespace

const std::vector<const CatalogColumnInfo*>& OptionalCatalogColumns() {
  // Built once, on the first call; the pointers lead into the static table and stay valid while
  // the program runs.
  static const std::vector<const CatalogColumnInfo*> all = [] {
    std::vector<const CatalogColumnInfo*> v;
    for (const CatalogColumnInfo& c : kOptional) v.push_back(&c);
    return v;
  }();
  return all;
}

const CatalogColumnInfo* FindCatalogColumn(std::string_view name) {
  if (EqualNoCase(name, "V")) name = "Vmag";
  if (EqualNoCase(name, "BT")) name = "BTmag";
  if (name == "B-V") name = "B_V";
  for (const CatalogColumnInfo& c : kOptional)
    if (EqualNoCase(name, c.Name)) return &c;
  return nullptr;
}

std::string_view BandText(MagnitudeBand band) {
  switch (band) {
    case MagnitudeBand::VT:
      return "VT";
    case MagnitudeBand::V:
      return "V";
    case MagnitudeBand::Unknown:
      break;
  }
  return {};
}

double CatalogNumber(std::string_view line, std::size_t first, std::size_t last) {
  std::string_view s = FieldAt(line, first, last);
  // from_chars takes no leading plus sign, so it is dropped first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The number must use up the whole field: "1.2x" is NaN, not 1.2.
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
    return std::numeric_limits<double>::quiet_NaN();
  return v;
}

double CatalogColumn::AsideValue(std::size_t row) const {
  // The binary search relies on ascending rows in aside_; Read, MoveFirst and KeepRows add entries
  // in that order.
  const auto at =
      std::lower_bound(aside_.begin(), aside_.end(), row,
                       [](const auto& entry, std::size_t r) { return entry.first < r; });
  return at != aside_.end() && at->first == row ? at->second
                                                : std::numeric_limits<double>::quiet_NaN();
}

double CatalogColumn::Number(std::size_t row) const {
  const std::int32_t v = fixed_[row];
  if (v == kNull) return std::numeric_limits<double>::quiet_NaN();
  if (v == kAside) return AsideValue(row);
  // The integer over a power of ten, both exact, rounds as the decimal's own reading does.
  return static_cast<double>(v) / kPowersOfTen[Info->Decimals];
}

std::string_view CatalogColumn::Text(std::size_t row) const {
  const char* const p = text_.data() + row * TextWidth();
  // A text as wide as its field has no NUL after it, so the search is bounded and the full width
  // is then the length.
  const void* const end = std::memchr(p, '\0', TextWidth());
  return {p, end ? static_cast<std::size_t>(static_cast<const char*>(end) - p) : TextWidth()};
}

std::size_t CatalogColumn::LongestText() const {
  std::size_t n = 0;
  for (std::size_t row = 0; row < size_; ++row) n = std::max(n, Text(row).size());
  return n;
}

double CatalogColumn::NumberIn(std::string_view line) const {
  std::int32_t v = 0;
  // Takes the same two steps as Read and divides as Number does, so a value tested here equals the
  // one stored later.
  if (FixedPoint(FieldAt(line, Info->First, Info->Last), Info->Decimals, v))
    return static_cast<double>(v) / kPowersOfTen[Info->Decimals];
  return CatalogNumber(line, Info->First, Info->Last);
}

void CatalogColumn::Read(std::string_view line) {
  switch (Info->Kind) {
    case CatalogValueKind::Number: {
      const std::string_view s = FieldAt(line, Info->First, Info->Last);
      std::int32_t v = 0;
      if (FixedPoint(s, Info->Decimals, v)) {
        fixed_.push_back(v);
        break;
      }
      const double d = CatalogNumber(line, Info->First, Info->Last);
      // A blank field has no digits, so FixedPoint refuses it and it arrives here as NaN, to
      // become a null.
      if (std::isnan(d)) {
        fixed_.push_back(kNull);
      } else {
        fixed_.push_back(kAside);
        // size_ is still this row's index, since it grows only at the end of Read.
        aside_.emplace_back(size_, d);
      }
      break;
    }
    case CatalogValueKind::Text: {
      const std::string_view s = FieldAt(line, Info->First, Info->Last);
      const std::size_t at = text_.size();
      // The new row starts as all NULs and the trimmed field, never wider than the row, overwrites
      // its front. TableByte turns a NUL within the field into '?', so the first NUL found is the
      // padding.
      text_.resize(at + TextWidth(), '\0');
      std::transform(s.begin(), s.end(), text_.begin() + static_cast<std::ptrdiff_t>(at),
                     TableByte);
      break;
    }
    case CatalogValueKind::Band:
      break;  // the star carries it
  }
  ++size_;
}

void CatalogColumn::AppendNulls(std::size_t n) {
  // A null needs no entry in aside_, and a text row of NULs reads back as empty.
  if (Info->Kind == CatalogValueKind::Number) fixed_.resize(fixed_.size() + n, kNull);
  if (Info->Kind == CatalogValueKind::Text) text_.resize(text_.size() + n * TextWidth(), '\0');
  size_ += n;
}

void CatalogColumn::Clear() {
  fixed_.clear();
  aside_.clear();
  text_.clear();
  size_ = 0;
}

void CatalogColumn::MoveFirst(CatalogColumn& from, std::size_t n) {
  n = std::min(n, from.size_);
  const auto rows = static_cast<std::ptrdiff_t>(n);
  if (Info->Kind == CatalogValueKind::Number) {
    fixed_.insert(fixed_.end(), from.fixed_.begin(), from.fixed_.begin() + rows);
    // Rows held aside are renumbered to follow the ones already here: with 1000 rows present, row
    // 5 becomes 1005. size_ must therefore grow only after this loop.
    for (const auto& [row, value] : from.aside_)
      if (row < n) aside_.emplace_back(size_ + row, value);
  }
  if (Info->Kind == CatalogValueKind::Text)
    text_.insert(text_.end(), from.text_.begin(),
                 from.text_.begin() + rows * static_cast<std::ptrdiff_t>(TextWidth()));
  size_ += n;
  // Rows from n on are dropped with the rest, not left behind.
  from.Clear();
}

void CatalogColumn::KeepRows(const std::vector<bool>& keep) {
  // Compacts in place: `to` never passes `row`, so no row is overwritten before it has been read.
  // Flags 1, 0, 1 leave row 0 where it is and move row 2 to row 1.
  std::size_t to = 0;
  std::vector<std::pair<std::size_t, double>> aside;
  const std::size_t width = Info->Kind == CatalogValueKind::Text ? TextWidth() : 0;
  for (std::size_t row = 0; row < size_; ++row) {
    if (!keep[row]) continue;
    if (Info->Kind == CatalogValueKind::Number) {
      // Looked up under the old row number in the untouched aside_ and entered under the new one;
      // the new list replaces the old only after the loop.
      if (fixed_[row] == kAside) aside.emplace_back(to, AsideValue(row));
      fixed_[to] = fixed_[row];
    }
    if (width > 0 && to != row)
      std::memmove(text_.data() + to * width, text_.data() + row * width, width);
    ++to;
  }
  if (Info->Kind == CatalogValueKind::Number) fixed_.resize(to);
  text_.resize(to * width);
  aside_ = std::move(aside);
  size_ = to;
}

std::vector<CatalogColumn> CatalogColumnsWith(const std::vector<const CatalogColumnInfo*>& extra) {
  std::vector<CatalogColumn> columns;
  // The fixed order lets columns made from the same `extra` be matched by index when they are
  // joined.
  columns.emplace_back(kCatalogParallax);
  columns.emplace_back(kMagnitudeBand);
  for (const CatalogColumnInfo* c : extra) columns.emplace_back(*c);
  return columns;
}

void AppendCatalogColumns(std::vector<CatalogColumn>& into, std::size_t into_rows,
                          std::vector<CatalogColumn>&& more, std::size_t more_rows) {
  if (more.empty() && into.empty()) return;
  // The stars already listed came without columns: the same columns are set up and filled with one
  // null per earlier star, so that the new values start at row into_rows.
  if (into.empty()) {
    for (const CatalogColumn& c : more) into.emplace_back(*c.Info);
    for (CatalogColumn& c : into) c.AppendNulls(into_rows);
  }
  if (more.empty()) {
    for (CatalogColumn& c : into) c.AppendNulls(more_rows);
    return;
  }
  // Both from catalogues, read with the same columns.
  for (std::size_t i = 0; i < into.size(); ++i) into[i].MoveFirst(more[i], more[i].Size());
}

std::unique_ptr<KeptLines> CatalogValueLines::NewPiece() const {
  // The piece is built on the shared columns only to learn their kinds, then pointed at its own
  // empty ones, so filling it touches nothing shared. columns_ then points into the piece itself,
  // so a copy of it would still write to the original's columns.
  auto piece = std::make_unique<CatalogValueLines>(*columns_);
  piece->own_.clear();
  for (const CatalogColumn& c : *columns_) piece->own_.emplace_back(*c.Info);
  piece->columns_ = &piece->own_;
  return piece;
}

void CatalogValueLines::Append(KeptLines& piece, std::int64_t count) {
  // The cast is unchecked: the piece must come from NewPiece, whose columns match these by index.
  // Only its first `count` rows are taken, and its columns are left empty. Pieces must be appended
  // in list order, as rows are simply added at the end.
  auto& from = *static_cast<CatalogValueLines&>(piece).columns_;
  for (std::size_t i = 0; i < columns_->size(); ++i)
    (*columns_)[i].MoveFirst(from[i], static_cast<std::size_t>(count));
}

void AppendCatalogValues(std::string_view line, std::vector<CatalogColumn>& columns) {
  for (CatalogColumn& c : columns) c.Read(line);
}

}  // namespace slx
