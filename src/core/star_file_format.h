// The star data file as bytes: a 30-byte header of five Float48 values (RAMin, RAMax, DecMin,
// DecMax, LimitMag), then one 280-byte block per star (RA, Dec, Parallax, Magnitude as Float48,
// then the 256 Reserved bytes), no signature, count or trailer. No file I/O here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/sky_state.h"
#include "core/star_list.h"

namespace slx {

inline constexpr std::size_t kHeaderSize = 30;
inline constexpr std::size_t kBlockSize = 280;
inline constexpr std::size_t kReservedOffset = 24;

std::array<std::uint8_t, kHeaderSize> EncodeHeader(const FieldOfView& fov);
// Writes the star's block to `out` (280 bytes); a null Reserved is written as zeros.
void EncodeBlock(const TStar& star, std::uint8_t* out);

// Applies the first `bytes.size()` (0..30) header bytes of a file to `fov`. A value the bytes
// cover only in part keeps its former bytes beyond them (the old value is encoded, its prefix
// overwritten, the result decoded); a value they do not reach keeps its value. Longer spans are
// cut to 30.
void ApplyHeaderBytes(FieldOfView& fov, std::span<const std::uint8_t> bytes);

// A record from one block of 1..280 bytes: a short final block fills only what it reaches, the
// rest of the fresh record is zero. Reserved stays null when all its bytes are zero.
TStar DecodeBlock(std::span<const std::uint8_t> bytes);

}  // namespace slx
