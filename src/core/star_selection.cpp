#include "core/star_selection.h"

#include <algorithm>
#include <array>

#include "core/catalog_identifier.h"
#include "core/field_real.h"
#include "core/line_fields.h"

namespace slx {
namespace {

// The characters of `span` that `line` holds: a line that ends inside the field gives only the
// positions it reaches, none when it ends before the field (a text that then reads as 0).
std::string_view FieldText(std::string_view line, FieldSpan span) {
  if (line.size() < span.First) return {};
  return line.substr(span.First - 1, span.Last - span.First + 1);
}

// The value at `span`; a line that holds the whole field is read in place, at its fixed width.
template <FieldSpan Span>
double Convert(std::string_view line) {
  constexpr std::size_t kWidth = Span.Last - Span.First + 1;
  static_assert(Span.Last >= 16, "the vector step reads the 16 bytes up to the field's end");
  if (line.size() >= Span.Last)
    return ParseFixedPointField<kWidth, Span.Point>(line.data() + Span.Last).Value;
  return ParseFieldReal(FieldText(line, Span)).Value;
}

double ConvertMagnitude(std::string_view line) {
  const double magnitude = Convert<kMagnitudeField>(line);
  if (magnitude != 0) return magnitude;
  // The first source's text stays in front of the second: "      " + " 6.53" reads 6.53,
  // " 0.000" + " 6.53" does not convert.
  const std::string_view first = FieldText(line, kMagnitudeField);
  const std::string_view second = FieldText(line, kVMagnitudeField);
  std::array<char, kMagnitudeField.Last - kMagnitudeField.First + 1 + kVMagnitudeField.Last -
                       kVMagnitudeField.First + 1>
      joined;
  // (std::copy: an empty text may have no data at all.)
  std::copy(second.begin(), second.end(), std::copy(first.begin(), first.end(), joined.begin()));
  return ParseFieldReal(std::string_view(joined.data(), first.size() + second.size())).Value;
}

// A kept star with the identifier of its line: read for kept lines only, so a narrow field costs
// nothing more.
TStar Identified(TStar star, std::string_view line, MagnitudeBand band) {
  star.Id = PackedCatalogId(line);
  star.Band = band;
  return star;
}

}  // namespace

TStar ReadLineValues(std::string_view line) {
  return TStar(Convert<kRAField>(line), Convert<kDecField>(line), Convert<kParallaxField>(line),
               ConvertMagnitude(line));
}

std::optional<TStar> SelectStar(std::string_view line, const FieldOfView& fov) {
  ScanValues v;
  switch (SelectInLayout(line, fov, v)) {
    case LayoutVerdict::Kept:
      // The layout's verdict needs a VT magnitude that reads other than 0.
      return Identified(TStar(v.RA, v.Dec, v.Parallax, v.Magnitude), line, MagnitudeBand::VT);
    case LayoutVerdict::Dropped:
      return std::nullopt;
    case LayoutVerdict::NotInLayout:
      break;
  }
  // InsideField, each value converted only when the ones before it passed.
  const double ra = Convert<kRAField>(line);
  if (!InsideRA(ra, fov)) return std::nullopt;
  const double dec = Convert<kDecField>(line);
  if (!InsideDec(dec, fov)) return std::nullopt;
  const double magnitude = ConvertMagnitude(line);
  if (!BrightEnough(magnitude, fov)) return std::nullopt;
  const MagnitudeBand band =
      Convert<kMagnitudeField>(line) != 0 ? MagnitudeBand::VT : MagnitudeBand::V;
  return Identified(TStar(ra, dec, Convert<kParallaxField>(line), magnitude), line, band);
}

}  // namespace slx
