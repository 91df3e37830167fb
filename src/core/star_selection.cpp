#include "core/star_selection.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/field_real.h"

namespace slx {
namespace {

constexpr std::size_t kWidestField = 12;

// The text at `span`, blanks standing in for the positions past the end of `line`. Points into
// `line` when the line reaches the whole field, else into `buf`.
std::string_view FieldText(std::string_view line, FieldSpan span,
                           std::array<char, kWidestField>& buf) {
  const std::size_t width = span.last - span.first + 1;
  if (line.size() >= span.last) return line.substr(span.first - 1, width);
  buf.fill(' ');
  if (line.size() >= span.first) {
    std::memcpy(buf.data(), line.data() + span.first - 1, line.size() - (span.first - 1));
  }
  return std::string_view(buf.data(), width);
}

double Convert(std::string_view line, FieldSpan span) {
  std::array<char, kWidestField> buf;
  return ParseFieldReal(FieldText(line, span, buf)).value;
}

double ConvertMagnitude(std::string_view line) {
  std::array<char, kWidestField> buf;
  const std::string_view first = FieldText(line, kMagnitudeField, buf);
  const double magnitude = ParseFieldReal(first).value;
  if (magnitude != 0) return magnitude;
  // The first source's text stays in front of the second: "      " + " 6.53" reads 6.53,
  // " 0.000" + " 6.53" does not convert.
  std::array<char, 11> joined;
  std::memcpy(joined.data(), first.data(), first.size());
  std::array<char, kWidestField> buf2;
  const std::string_view second = FieldText(line, kVMagnitudeField, buf2);
  std::memcpy(joined.data() + first.size(), second.data(), second.size());
  return ParseFieldReal(std::string_view(joined.data(), joined.size())).value;
}

}  // namespace

TStar ReadLineValues(std::string_view line) {
  return TStar(Convert(line, kRAField), Convert(line, kDecField), Convert(line, kParallaxField),
               ConvertMagnitude(line));
}

bool InsideField(const TStar& star, const FieldOfView& fov) {
  return star.RA > fov.RAMin && star.RA < fov.RAMax && star.Dec > fov.DecMin &&
         star.Dec < fov.DecMax && star.Magnitude < fov.LimitMag && star.Magnitude != 0;
}

std::optional<TStar> SelectStar(std::string_view line, const FieldOfView& fov) {
  const double ra = Convert(line, kRAField);
  if (!(ra > fov.RAMin && ra < fov.RAMax)) return std::nullopt;
  const double dec = Convert(line, kDecField);
  if (!(dec > fov.DecMin && dec < fov.DecMax)) return std::nullopt;
  const double magnitude = ConvertMagnitude(line);
  if (!(magnitude < fov.LimitMag && magnitude != 0)) return std::nullopt;
  return TStar(ra, dec, Convert(line, kParallaxField), magnitude);
}

}  // namespace slx
