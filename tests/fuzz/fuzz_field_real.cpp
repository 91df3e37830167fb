// The catalogue fields' fast conversion against ParseReal on arbitrary bytes: whenever it decides
// a text, outcome and value are ParseReal's, bit for bit.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/field_real.h"
#include "core/parse_real.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size > 255 ? 255 : size);
  const slx::ParsedReal want = slx::ParseReal(text);
  slx::ParsedReal fast;
  if (slx::ParseCommonReal(text, fast) &&
      (fast.Ok != want.Ok ||
       std::bit_cast<std::uint64_t>(fast.Value) != std::bit_cast<std::uint64_t>(want.Value)))
    std::abort();
  const slx::ParsedReal field = slx::ParseFieldReal(text);
  if (field.Ok != want.Ok ||
      std::bit_cast<std::uint64_t>(field.Value) != std::bit_cast<std::uint64_t>(want.Value))
    std::abort();
  // The fixed widths the scan uses on the catalogue's columns, on the last `Width` bytes.
  const auto fixed = [&]<std::size_t Width>() {
    if (text.size() < Width) return;
    const std::string_view field = text.substr(text.size() - Width);
    const slx::ParsedReal field_want = slx::ParseReal(field);
    const slx::ParsedReal r = slx::ParseFieldReal<Width>(field.data());
    if (r.Ok != field_want.Ok ||
        std::bit_cast<std::uint64_t>(r.Value) != std::bit_cast<std::uint64_t>(field_want.Value))
      std::abort();
  };
  fixed.operator()<5>();
  fixed.operator()<6>();
  fixed.operator()<11>();
  fixed.operator()<12>();
  return 0;
}
