// The star data file decoder on arbitrary bytes: the records do not depend on how the file is
// read in pieces, a final short block still makes a record, and re-encoding a decoded record
// gives back the bytes it was decoded from.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "core/star_file_format.h"

namespace {

struct Decoded {
  slx::FieldOfView fov;
  std::vector<slx::TStar> stars;
};

Decoded Decode(std::span<const std::uint8_t> file, std::size_t piece) {
  Decoded out;
  slx::StarFileDecoder decoder;
  auto on_header = [&](std::span<const std::uint8_t> bytes) {
    slx::ApplyHeaderBytes(out.fov, bytes);
  };
  auto on_star = [&](slx::TStar star) {
    out.stars.push_back(std::move(star));
    return true;
  };
  for (std::size_t at = 0; at < file.size(); at += piece)
    decoder.Feed(file.subspan(at, std::min(piece, file.size() - at)), on_header, on_star);
  decoder.Finish(on_header, on_star);
  return out;
}

bool SameBytes(const slx::TStar& a, const slx::TStar& b) {
  std::uint8_t x[slx::kBlockSize], y[slx::kBlockSize];
  slx::EncodeBlock(a, x);
  slx::EncodeBlock(b, y);
  return std::memcmp(x, y, sizeof x) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = 1 + data[0] % 97;
  const std::span<const std::uint8_t> file(data + 1, size - 1);

  const Decoded whole = Decode(file, file.size() ? file.size() : 1);
  const Decoded pieces = Decode(file, piece);
  const std::size_t body = file.size() > slx::kHeaderSize ? file.size() - slx::kHeaderSize : 0;
  const std::size_t expected = (body + slx::kBlockSize - 1) / slx::kBlockSize;
  if (whole.stars.size() != expected || pieces.stars.size() != expected) std::abort();
  for (std::size_t i = 0; i < expected; ++i) {
    if (!SameBytes(whole.stars[i], pieces.stars[i])) std::abort();
    // A full block whose four reals all have E != 0 (or are exact zeros) re-encodes exactly.
    const std::size_t at = slx::kHeaderSize + i * slx::kBlockSize;
    if (at + slx::kBlockSize > file.size()) continue;
    std::uint8_t block[slx::kBlockSize];
    std::memcpy(block, file.data() + at, slx::kBlockSize);
    for (int v = 0; v < 4; ++v)
      if (block[v * 6] == 0) std::memset(block + v * 6, 0, 6);
    std::uint8_t again[slx::kBlockSize];
    slx::EncodeBlock(whole.stars[i], again);
    if (std::memcmp(block, again, slx::kBlockSize) != 0) std::abort();
  }
  return 0;
}
