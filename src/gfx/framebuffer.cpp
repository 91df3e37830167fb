#include "gfx/framebuffer.h"

#include <algorithm>

namespace slx {

TIndexImage::TIndexImage(int width, int height, std::uint8_t fill)
    : Width(width),
      Height(height),
      Pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

TFrameBuffer::TFrameBuffer() : pixels_(static_cast<std::size_t>(kWidth) * kHeight, Black) {}

void TFrameBuffer::Fill(std::uint8_t color) {
  std::fill(pixels_.begin(), pixels_.end(), color);
  texts_.clear();
}

void TFrameBuffer::AddText(int x, int y, std::string_view text, std::uint8_t color) {
  if (text.empty()) return;
  // A view that draws its caption again over the same picture adds nothing new.
  for (const TTextRun& run : texts_)
    if (run.x == x && run.y == y && run.Color == color && run.Text == text) return;
  texts_.push_back({.x = x, .y = y, .Color = color, .Text = std::string(text)});
}

}  // namespace slx
