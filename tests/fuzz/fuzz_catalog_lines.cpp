// The catalogue line splitter and the keep rule on arbitrary bytes: the lines do not depend on
// how the input is cut into pieces, none is longer than the splitter hands on, and every kept star
// satisfies the strict field-of-view rule.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog_lines.h"
#include "core/star_selection.h"

namespace {

std::vector<std::string> Split(std::string_view input, std::size_t cut1, std::size_t cut2) {
  std::vector<std::string> lines;
  slx::CatalogLineSplitter splitter;
  auto on_line = [&](std::string_view line) { lines.emplace_back(line); };
  const std::size_t a = cut1 % (input.size() + 1);
  const std::size_t b = a + cut2 % (input.size() - a + 1);
  if (splitter.Feed(input.substr(0, a), on_line) && splitter.Feed(input.substr(a, b - a), on_line))
    splitter.Feed(input.substr(b), on_line);
  splitter.Finish(on_line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t cut1 = data[0] * 7u, cut2 = data[1] * 13u;
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

  const std::vector<std::string> whole = Split(input, input.size(), 0);
  if (Split(input, cut1, cut2) != whole) std::abort();

  const slx::FieldOfView fov{.RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = 20};
  for (const std::string& line : whole) {
    if (line.size() > slx::kWholeLineLength) std::abort();
    if (auto star = slx::SelectStar(slx::ViewerLine(line), fov)) {
      if (!(star->RA > fov.RAMin && star->RA < fov.RAMax && star->Dec > fov.DecMin &&
            star->Dec < fov.DecMax && star->Magnitude < fov.LimitMag && star->Magnitude != 0))
        std::abort();
    }
  }
  return 0;
}
