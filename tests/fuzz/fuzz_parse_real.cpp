// ParseReal on arbitrary text: a failure gives 0, a success a finite value that a 6-byte real
// holds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/float48.h"
#include "core/parse_real.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size > 255 ? 255 : size);
  const slx::ParsedReal r = slx::ParseReal(text);
  if (!r.Ok && r.Value != 0) std::abort();
  if (r.Ok && (!std::isfinite(r.Value) || std::fabs(r.Value) > slx::kFloat48Max)) std::abort();
  if (r.Value == 0 && std::signbit(r.Value)) std::abort();  // a zero stays unsigned
  return 0;
}
