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
#include "core/line_fields.h"
#include "core/parse_real.h"
#include "core/star_selection.h"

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
  // The vector step, on the same last bytes with 16 readable ones before their end.
  const auto placed = [&]<std::size_t Width, std::size_t Point>() {
    if (text.size() < Width) return;
    const std::string_view field = text.substr(text.size() - Width);
    std::array<char, 16> line;
    line.fill('|');
    std::memcpy(line.data() + 16 - Width, field.data(), Width);
    const slx::ParsedReal field_want = slx::ParseReal(field);
    const slx::ParsedReal r = slx::ParseFixedPointField<Width, Point>(line.data() + 16);
    if (r.Ok != field_want.Ok ||
        std::bit_cast<std::uint64_t>(r.Value) != std::bit_cast<std::uint64_t>(field_want.Value))
      std::abort();
  };
  placed.operator()<12, 3>();
  placed.operator()<6, 4>();
  placed.operator()<6, 2>();
  placed.operator()<5, 2>();
  placed.operator()<16, 1>();
  // The input as a catalogue line: the four fields read together are ParseReal's.
  if (slx::ScanValues v; slx::ReadFieldsInLayout(text, v)) {
    const auto same = [&](double got, slx::FieldSpan span) {
      const slx::ParsedReal w =
          slx::ParseReal(text.substr(span.First - 1, span.Last - span.First + 1));
      if (std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(w.Value)) std::abort();
    };
    same(v.RA, slx::kRAField);
    same(v.Dec, slx::kDecField);
    same(v.Parallax, slx::kParallaxField);
    same(v.Magnitude, slx::kMagnitudeField);
  }
  fixed.operator()<5>();
  fixed.operator()<6>();
  fixed.operator()<11>();
  fixed.operator()<12>();
  return 0;
}
