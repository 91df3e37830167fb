// The star data file loader on arbitrary bytes: the records do not depend on how the source
// hands out its bytes, a final short block still makes a record, and re-encoding a loaded record
// gives back the bytes it was loaded from.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "core/byte_source.h"
#include "core/memory_budget.h"
#include "core/sky_state.h"
#include "core/star_file_format.h"
#include "core/star_file_load.h"
#include "core/star_list.h"

namespace {

struct Loaded {
  slx::FieldOfView fov{7, 7, 7, 7, 7};
  slx::TStarList list;
  std::vector<const slx::TStar*> stars;
};

void Load(std::span<const std::uint8_t> file, std::size_t piece, Loaded& out) {
  slx::MemorySource source(std::vector<std::uint8_t>(file.begin(), file.end()), piece);
  out.list.BeginStarList();
  const slx::ReadResult r =
      slx::ReadStarFile(source, out.fov, out.list, slx::MemoryBudget(std::uint64_t{1} << 40));
  if (r.Outcome != slx::ReadOutcome::Completed) std::abort();
  out.list.ForEach([&](const slx::TStar& s) { out.stars.push_back(&s); });
  if (r.Records != out.stars.size()) std::abort();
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

  Loaded whole, pieces;
  Load(file, SIZE_MAX, whole);
  Load(file, piece, pieces);
  if (std::memcmp(&whole.fov, &pieces.fov, sizeof whole.fov) != 0) std::abort();
  // The header bytes the file holds replace those of the field of view, no more.
  slx::FieldOfView expected_fov{7, 7, 7, 7, 7};
  slx::ApplyHeaderBytes(expected_fov, file.first(std::min(file.size(), slx::kHeaderSize)));
  if (std::memcmp(&whole.fov, &expected_fov, sizeof expected_fov) != 0) std::abort();

  const std::size_t body = file.size() > slx::kHeaderSize ? file.size() - slx::kHeaderSize : 0;
  const std::size_t expected = (body + slx::kBlockSize - 1) / slx::kBlockSize;
  if (whole.stars.size() != expected || pieces.stars.size() != expected) std::abort();
  for (std::size_t i = 0; i < expected; ++i) {
    if (!SameBytes(*whole.stars[i], *pieces.stars[i])) std::abort();
    // A full block whose four reals all have E != 0 (or are exact zeros) re-encodes exactly.
    const std::size_t at = slx::kHeaderSize + i * slx::kBlockSize;
    if (at + slx::kBlockSize > file.size()) continue;
    std::uint8_t block[slx::kBlockSize];
    std::memcpy(block, file.data() + at, slx::kBlockSize);
    for (int v = 0; v < 4; ++v)
      if (block[v * 6] == 0) std::memset(block + v * 6, 0, 6);
    std::uint8_t again[slx::kBlockSize];
    slx::EncodeBlock(*whole.stars[i], again);
    if (std::memcmp(block, again, slx::kBlockSize) != 0) std::abort();
  }
  return 0;
}
