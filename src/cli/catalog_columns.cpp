#include "cli/catalog_columns.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>

#include "core/ascii_text.h"
#include "core/star_selection.h"

namespace slx {

const CatalogColumnInfo kCatalogParallax{"Parallax",
                                         "mas",
                                         "pos.parallax",
                                         "trigonometric parallax as the catalogue prints it",
                                         CatalogValueKind::Number,
                                         80,
                                         86};
const CatalogColumnInfo kMagnitudeBand{"MagBand",
                                       "",
                                       "meta.code;phot.mag",
                                       "band of Magnitude: VT, or V where VT is blank",
                                       CatalogValueKind::Band,
                                       0,
                                       0};

namespace {

const CatalogColumnInfo kOptional[] = {
    {"Vmag", "mag", "phot.mag;em.opt.V", "Johnson V magnitude", CatalogValueKind::Number, 42, 46},
    {"BTmag", "mag", "phot.mag;em.opt.B", "Tycho BT magnitude", CatalogValueKind::Number, 218, 223},
    {"B_V", "mag", "phot.color;em.opt.B;em.opt.V", "Johnson B-V colour index",
     CatalogValueKind::Number, 246, 251},
    {"e_Plx", "mas", "stat.error;pos.parallax", "standard error of the parallax",
     CatalogValueKind::Number, 120, 125},
    {"pmRA", "mas/yr", "pos.pm;pos.eq.ra", "proper motion in right ascension, times cos(Dec)",
     CatalogValueKind::Number, 88, 95},
    {"pmDE", "mas/yr", "pos.pm;pos.eq.dec", "proper motion in declination",
     CatalogValueKind::Number, 97, 104},
};

// The text at first..last, the part past a short line's end left out, blanks trimmed.
std::string_view FieldAt(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  std::string_view s = line.substr(first - 1, last - first + 1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

const std::vector<const CatalogColumnInfo*>& OptionalCatalogColumns() {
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

double CatalogNumber(std::string_view line, std::size_t first, std::size_t last) {
  std::string_view s = FieldAt(line, first, last);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
    return std::numeric_limits<double>::quiet_NaN();
  return v;
}

std::vector<CatalogColumn> CatalogColumnsWith(const std::vector<const CatalogColumnInfo*>& extra) {
  std::vector<CatalogColumn> columns;
  columns.push_back({&kCatalogParallax, {}, {}});
  columns.push_back({&kMagnitudeBand, {}, {}});
  for (const CatalogColumnInfo* c : extra) columns.push_back({c, {}, {}});
  return columns;
}

void AppendCatalogColumns(std::vector<CatalogColumn>& into, std::size_t into_rows,
                          std::vector<CatalogColumn>&& more, std::size_t more_rows) {
  if (more.empty() && into.empty()) return;
  auto pad = [](std::vector<CatalogColumn>& columns, std::size_t rows) {
    for (CatalogColumn& c : columns) {
      if (c.Info->Kind == CatalogValueKind::Number)
        c.Numbers.resize(c.Numbers.size() + rows, std::numeric_limits<double>::quiet_NaN());
      else
        c.Texts.resize(c.Texts.size() + rows);
    }
  };
  if (into.empty()) {
    for (const CatalogColumn& c : more) into.push_back({c.Info, {}, {}});
    pad(into, into_rows);
  }
  if (more.empty()) {
    pad(into, more_rows);
    return;
  }
  // Both from catalogues, read with the same columns.
  for (std::size_t i = 0; i < into.size(); ++i) {
    into[i].Numbers.insert(into[i].Numbers.end(), more[i].Numbers.begin(), more[i].Numbers.end());
    into[i].Texts.insert(into[i].Texts.end(), std::make_move_iterator(more[i].Texts.begin()),
                         std::make_move_iterator(more[i].Texts.end()));
  }
}

std::unique_ptr<KeptLines> CatalogValueLines::NewPiece() const {
  auto piece = std::make_unique<CatalogValueLines>(*columns_);
  piece->own_.clear();
  for (const CatalogColumn& c : *columns_) piece->own_.push_back({c.Info, {}, {}});
  piece->columns_ = &piece->own_;
  return piece;
}

void CatalogValueLines::Append(KeptLines& piece, std::int64_t count) {
  auto& from = *static_cast<CatalogValueLines&>(piece).columns_;
  const auto n = static_cast<std::size_t>(count);
  for (std::size_t i = 0; i < columns_->size(); ++i) {
    CatalogColumn& to = (*columns_)[i];
    CatalogColumn& c = from[i];
    to.Numbers.insert(
        to.Numbers.end(), c.Numbers.begin(),
        c.Numbers.begin() + static_cast<std::ptrdiff_t>(std::min(n, c.Numbers.size())));
    const auto texts = static_cast<std::ptrdiff_t>(std::min(n, c.Texts.size()));
    to.Texts.insert(to.Texts.end(), std::make_move_iterator(c.Texts.begin()),
                    std::make_move_iterator(c.Texts.begin() + texts));
    c.Numbers.clear();
    c.Texts.clear();
  }
}

void AppendCatalogValues(std::string_view line, std::vector<CatalogColumn>& columns) {
  for (CatalogColumn& c : columns) {
    switch (c.Info->Kind) {
      case CatalogValueKind::Number:
        c.Numbers.push_back(CatalogNumber(line, c.Info->First, c.Info->Last));
        break;
      case CatalogValueKind::Band:
        // The keep rule reads VT and turns to V only where VT reads as 0, which a kept star's
        // VT does only when blank.
        c.Texts.emplace_back(
            FieldAt(line, kMagnitudeField.First, kMagnitudeField.Last).empty() ? "V" : "VT");
        break;
    }
  }
}

}  // namespace slx
