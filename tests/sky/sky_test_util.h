// What the tests of the views' drawing share with the tests of the views themselves: the field
// of the worked examples and ways to read a frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/sky_state.h"
#include "gfx/font.h"
#include "gfx/framebuffer.h"
#include "gfx/raster.h"

namespace slx::testing {

// The field of the worked examples: on 640x480 it projects at 32 pixels per degree.
inline constexpr FieldOfView kExampleField{
    .RAMin = 10, .RAMax = 30, .DecMin = -5, .DecMax = 5, .LimitMag = 6};

// A black frame with `text` drawn at (1, 1) in `color`: what a view without stars shows.
inline TFrameBuffer TextOnly(std::string_view text, std::uint8_t color) {
  TFrameBuffer frame;
  DrawText(frame, 1, 1, text, color);
  return frame;
}

// The text in the `length` character cells from (x, y), read back from the pixels of `color`:
// each 8x8 cell is compared with every glyph of the font; '?' for a cell that matches none.
inline std::string ReadText(const TFrameBuffer& frame, int x, int y, int length,
                            std::uint8_t color) {
  std::string text;
  for (int cell = 0; cell < length; ++cell) {
    TGlyph seen{};
    for (int gy = 0; gy < kGlyphHeight; ++gy)
      for (int gx = 0; gx < kGlyphWidth; ++gx) {
        const int px = x + cell * kGlyphWidth + gx;
        const int py = y + gy;
        if (TFrameBuffer::Inside(px, py) && frame.At(px, py) == color)
          seen[static_cast<std::size_t>(gy)] |= static_cast<std::uint8_t>(0x80 >> gx);
      }
    char found = '?';
    for (int c = 32; c <= 126; ++c)
      if (*FontGlyph(static_cast<unsigned char>(c)) == seen) found = static_cast<char>(c);
    text += found;
  }
  return text;
}

inline int CountColor(const TFrameBuffer& frame, std::uint8_t color) {
  int n = 0;
  for (const std::uint8_t p : frame.Pixels()) n += p == color;
  return n;
}

// The pixels of row y from x0 to x1 (inclusive), one character each: '.' black, 'W' white,
// 'R' red, 'G' green, '?' any other colour.
inline std::string RowSpan(const TFrameBuffer& frame, int y, int x0, int x1) {
  std::string out;
  for (int x = x0; x <= x1; ++x) {
    switch (frame.At(x, y)) {
      case Black:
        out += '.';
        break;
      case White:
        out += 'W';
        break;
      case Red:
        out += 'R';
        break;
      case Green:
        out += 'G';
        break;
      default:
        out += '?';
    }
  }
  return out;
}

}  // namespace slx::testing
