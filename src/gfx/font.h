// The graphics screen's 8x8 bitmap font for printable ASCII (32..126), drawn for this program.
#pragma once

#include <array>
#include <cstdint>

namespace slx {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 8;

// One byte per row, top row first; bit 7 is the leftmost column.
using TGlyph = std::array<std::uint8_t, kGlyphHeight>;

// The glyph of character c, or null when c has none (outside 32..126).
const TGlyph* FontGlyph(unsigned char c);

}  // namespace slx
