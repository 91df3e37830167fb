// The terminal input decoder on arbitrary bytes: nothing crashes, every value is well formed, and
// splitting the bytes over reads (at one point, at several, or byte by byte) gives the same
// values as one read. The first two bytes choose the split points.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "term/input_decoder.h"

namespace {

using slx::TInputDecoder;
using slx::TTermInput;

// Feeds the pieces of `bytes` cut at `cuts` (ascending), then lets the timeout pass.
std::vector<TTermInput> Decode(std::string_view bytes, const std::vector<std::size_t>& cuts) {
  TInputDecoder decoder;
  std::vector<TTermInput> out;
  std::size_t from = 0;
  const auto take = [&out](const std::vector<TTermInput>& more) {
    out.insert(out.end(), more.begin(), more.end());
  };
  for (std::size_t cut : cuts) {
    take(decoder.Feed(bytes.substr(from, cut - from), std::chrono::milliseconds(0)));
    from = cut;
  }
  take(decoder.Feed(bytes.substr(from), std::chrono::milliseconds(0)));
  take(decoder.Feed({}, slx::kEscTimeout));
  if (decoder.Pending()) std::abort();  // the timeout completes everything
  return out;
}

bool WellFormed(const TTermInput& in) {
  if (in.Key == slx::TKeyName::Mouse) return in.Mouse.Button >= 0 && in.Mouse.Button <= 3;
  if (in.Key != slx::TKeyName::Char) return in.Ch == 0;
  return in.Ch <= 0x10FFFF && (in.Ch < 0xD800 || in.Ch > 0xDFFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::uint32_t seed = data[0] | (data[1] << 8);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::vector<TTermInput> whole = Decode(bytes, {});
  for (const TTermInput& in : whole)
    if (!WellFormed(in)) std::abort();
  if (bytes.empty()) return 0;
  // One cut, then a handful of cuts, chosen by the seed.
  if (Decode(bytes, {seed % (bytes.size() + 1)}) != whole) std::abort();
  std::vector<std::size_t> cuts;
  for (std::size_t at = 0;;) {
    seed = seed * 1103515245u + 12345u;
    at += 1 + (seed >> 16) % 16;
    if (at >= bytes.size()) break;
    cuts.push_back(at);
  }
  if (Decode(bytes, cuts) != whole) std::abort();
  if (bytes.size() <= 256) {
    std::vector<std::size_t> every;
    for (std::size_t at = 1; at < bytes.size(); ++at) every.push_back(at);
    if (Decode(bytes, every) != whole) std::abort();
  }
  return 0;
}
