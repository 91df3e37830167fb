// ViewHarness: the application harness with the views' graphics on an in-memory device, a star
// list made to order, and ways to read the frames the views presented.
//
//   ViewHarness v;
//   v.Load(kField, {TStar(20, 0, 12.6, 3.5)});
//   v.device.Type("+<Esc>");                // keys the graphics view reads
//   v.RunViews({Show3D});                   // each view in turn from the event loop, then Alt-X
//   v.device.Frames[1]                      // the picture shown at the second key
#pragma once

#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "app/app_harness.h"
#include "app/display/display_commands.h"
#include "gfx/font.h"
#include "gfx/framebuffer.h"
#include "gfx/memory_presenter.h"
#include "gfx/raster.h"

namespace slx::testing {

// The field of the worked examples: on 640x480 it projects at 32 pixels per degree.
inline constexpr FieldOfView kExampleField{
    .RAMin = 10, .RAMax = 30, .DecMin = -5, .DecMax = 5, .LimitMag = 6};

using ViewOperation = void (*)(AppContext&);

class ViewHarness {
 public:
  ViewHarness() { h.Context().Graphics.Presenters = MemoryPresenters(device); }

  // Puts `stars` in the list the way a scan leaves it, with the field that selected them.
  void Load(const FieldOfView& field, const std::vector<TStar>& stars) {
    SkyState& s = h.State();
    s.StarList.BeginStarList();
    for (const TStar& star : stars) s.StarList.AppendStar(star);
    s.StarList.DropListHeader();
    s.StarCount = static_cast<std::int64_t>(stars.size());
    s.View = field;
    s.DataLoaded = true;
  }

  // Runs the views one after the other from inside the event loop, then ends the program.
  void RunViews(std::initializer_list<ViewOperation> views) {
    for (ViewOperation view : views) h.Invoke([view](AppContext& c) { view(c); });
    h.Key(kbAltX);
    h.Run();
  }

  const TFrameBuffer& Frame(std::size_t i) const { return device.Frames.at(i); }

  AppHarness h;
  TMemoryDevice device;
};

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
