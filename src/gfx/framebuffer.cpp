#include "gfx/framebuffer.h"

#include <algorithm>

namespace slx {

TIndexImage::TIndexImage(int width, int height, std::uint8_t fill)
    : Width(width),
      Height(height),
      Pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

TFrameBuffer::TFrameBuffer() : pixels_(static_cast<std::size_t>(kWidth) * kHeight, Black) {}

void TFrameBuffer::Fill(std::uint8_t color) { std::fill(pixels_.begin(), pixels_.end(), color); }

}  // namespace slx
