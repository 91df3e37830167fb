// Helpers of the graphics tests: frame buffer regions as readable rows, a session on the memory
// presenter.
#pragma once

#include <string>
#include <vector>

#include "gfx/framebuffer.h"
#include "gfx/graph.h"
#include "gfx/keyboard.h"
#include "gfx/memory_presenter.h"

namespace slx::test {

// One character per pixel: '.' black, 'W' white, 'R' red, 'G' green, other colours as a hex
// digit.
inline char ColorChar(std::uint8_t c) {
  switch (c) {
    case Black:
      return '.';
    case White:
      return 'W';
    case Red:
      return 'R';
    case Green:
      return 'G';
    default:
      return "0123456789ABCDEF"[c & 15];
  }
}

// The w x h pixels from (x0, y0), row by row; pixels off the screen show as ' '.
inline std::vector<std::string> Rows(const TFrameBuffer& frame, int x0, int y0, int w, int h) {
  std::vector<std::string> rows;
  for (int y = y0; y < y0 + h; ++y) {
    std::string row;
    for (int x = x0; x < x0 + w; ++x)
      row += TFrameBuffer::Inside(x, y) ? ColorChar(frame.At(x, y)) : ' ';
    rows.push_back(row);
  }
  return rows;
}

inline int CountNonBlack(const TFrameBuffer& frame) {
  int n = 0;
  for (const std::uint8_t p : frame.Pixels()) n += p != Black;
  return n;
}

// A graphics session in graphics mode on a memory device.
class GraphSession {
 public:
  GraphSession() : graph(keyboard, MemoryPresenters(device)) {
    int driver = Detect;
    int mode = 0;
    graph.InitGraph(driver, mode, "");
  }

  TMemoryDevice device;
  TKeyboard keyboard;
  TGraph graph;
};

}  // namespace slx::test
