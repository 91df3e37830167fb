#include "core/star_selection.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/catalog_identifier.h"
#include "core/field_real.h"
#include "core/line_fields.h"

namespace slx {
namespace {

constexpr std::size_t kWidestField = 12;

// The text at `span`, blanks standing in for the positions past the end of `line`. Points into
// `line` when the line reaches the whole field, else into `buf`.
std::string_view FieldText(std::string_view line, FieldSpan span,
                           std::array<char, kWidestField>& buf) {
  const std::size_t width = span.Last - span.First + 1;
  if (line.size() >= span.Last) return line.substr(span.First - 1, width);
  buf.fill(' ');
  if (line.size() >= span.First) {
    std::memcpy(buf.data(), line.data() + span.First - 1, line.size() - (span.First - 1));
  }
  return std::string_view(buf.data(), width);
}

// The value at `span`; a line that holds the whole field is read in place, at its fixed width.
template <FieldSpan Span>
double Convert(std::string_view line) {
  constexpr std::size_t kWidth = Span.Last - Span.First + 1;
  static_assert(Span.Last >= 16, "the vector step reads the 16 bytes up to the field's end");
  if (line.size() >= Span.Last)
    return ParseFixedPointField<kWidth, Span.Point>(line.data() + Span.Last).Value;
  std::array<char, kWidestField> buf;
  return ParseFieldReal(FieldText(line, Span, buf)).Value;
}

double ConvertMagnitude(std::string_view line) {
  const double magnitude = Convert<kMagnitudeField>(line);
  if (magnitude != 0) return magnitude;
  // The first source's text stays in front of the second: "      " + " 6.53" reads 6.53,
  // " 0.000" + " 6.53" does not convert.
  std::array<char, kWidestField> buf;
  const std::string_view first = FieldText(line, kMagnitudeField, buf);
  std::array<char, 11> joined;
  std::memcpy(joined.data(), first.data(), first.size());
  std::array<char, kWidestField> buf2;
  const std::string_view second = FieldText(line, kVMagnitudeField, buf2);
  std::memcpy(joined.data() + first.size(), second.data(), second.size());
  return ParseFieldReal<11>(joined.data()).Value;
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
