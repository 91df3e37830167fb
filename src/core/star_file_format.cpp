/*
 * Converts the field of view and star records to and from their file bytes, six per number.
 * Encoding fills whole fixed-size buffers, while decoding accepts input cut off at any byte. Both
 * decoders walk the values in file order through Overlay and differ in what completes a partly
 * covered one.
 */
#include "core/star_file_format.h"

#include <algorithm>

#include "core/float48.h"

namespace slx {
namespace {

void Put(double value, std::uint8_t* out) {
  const Float48Bytes bytes = EncodeFloat48(value);
  std::copy(bytes.begin(), bytes.end(), out);
}

// A value whose six bytes start with the `n` bytes at `src` and continue with `fill`'s.
double Overlay(const std::uint8_t* src, std::size_t n, Float48Bytes fill) {
  // Needs n <= 6, which both callers ensure with min.
  std::copy(src, src + n, fill.begin());
  return DecodeFloat48(fill);
}

}  // namespace

std::array<std::uint8_t, kHeaderSize> EncodeHeader(const FieldOfView& fov) {
  // Can start uninitialised because the five Puts cover all 30 bytes.
  std::array<std::uint8_t, kHeaderSize> out;
  Put(fov.RAMin, out.data());
  Put(fov.RAMax, out.data() + 6);
  Put(fov.DecMin, out.data() + 12);
  Put(fov.DecMax, out.data() + 18);
  Put(fov.LimitMag, out.data() + 24);
  return out;
}

void EncodeBlock(const TStar& star, std::uint8_t* out) {
  Put(star.RA, out);
  Put(star.Dec, out + 6);
  Put(star.Parallax, out + 12);
  Put(star.Magnitude, out + 18);
  if (star.Reserved) {
    std::copy(star.Reserved->begin(), star.Reserved->end(), out + kReservedOffset);
  } else {
    // WriteContents reuses its buffers, so without these zeros an earlier star's bytes would reach
    // the file.
    std::fill(out + kReservedOffset, out + kBlockSize, std::uint8_t{0});
  }
}

void ApplyHeaderBytes(FieldOfView& fov, std::span<const std::uint8_t> bytes) {
  const std::size_t len = std::min(bytes.size(), kHeaderSize);
  double* const values[5] = {&fov.RAMin, &fov.RAMax, &fov.DecMin, &fov.DecMax, &fov.LimitMag};
  for (std::size_t i = 0; i < 5; ++i) {
    const std::size_t begin = 6 * i;
    // With 15 bytes, RAMin and RAMax are replaced whole, DecMin gets 3 new leading bytes, and the
    // loop stops at begin = 18.
    if (len <= begin) break;
    const std::size_t n = std::min<std::size_t>(6, len - begin);
    *values[i] = Overlay(bytes.data() + begin, n, EncodeFloat48(*values[i]));
  }
}

TStar DecodeBlock(std::span<const std::uint8_t> bytes) {
  const std::size_t len = std::min(bytes.size(), kBlockSize);
  TStar star;
  double* const values[4] = {&star.RA, &star.Dec, &star.Parallax, &star.Magnitude};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t begin = 6 * i;
    if (len <= begin) break;
    const std::size_t n = std::min<std::size_t>(6, len - begin);
    *values[i] = Overlay(bytes.data() + begin, n, Float48Bytes{});
  }
  if (len > kReservedOffset) {
    const std::uint8_t* const first = bytes.data() + kReservedOffset;
    const std::uint8_t* const last = bytes.data() + len;
    // Dropping an all-zero area loses nothing, since EncodeBlock writes null as zeros.
    if (std::any_of(first, last, [](std::uint8_t b) { return b != 0; })) {
      star.Reserved = std::make_unique<ReservedBytes>();  // zero-filled beyond `last`
      std::copy(first, last, star.Reserved->begin());
    }
  }
  return star;
}

}  // namespace slx
