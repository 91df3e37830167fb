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
  if (!r.ok && r.value != 0) std::abort();
  if (r.ok && (!std::isfinite(r.value) || std::fabs(r.value) > slx::kFloat48Max)) std::abort();
  if (r.value == 0 && std::signbit(r.value)) std::abort();  // a zero stays unsigned
  return 0;
}
