// The tools' CSV table reader on arbitrary text: it either refuses the text with a message that
// names the file, or gives stars that all pass the keep rule.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/cli_error.h"
#include "cli/star_sources.h"
#include "core/star_selection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const slx::FieldOfView fov{.RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = 20};
  try {
    const slx::StarTable t =
        slx::ReadCsvText(text, "fuzz.csv", {"a", "b", "c", "d"}, fov, slx::MemoryBudget(1u << 20));
    t.Stars.ForEach([&](const slx::TStar& s) {
      if (!slx::InsideField(s, fov)) std::abort();
    });
  } catch (const slx::CliError& e) {
    if (e.Status != slx::kExitFailed || !std::string(e.what()).starts_with("fuzz.csv: "))
      std::abort();
  }
  return 0;
}
