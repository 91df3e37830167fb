// Reading PNG files back in the tests, with libpng itself.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/framebuffer.h"

namespace slx::test {

// Decodes a PNG from a file or from memory into packed RGB bytes, so that tests can compare
// pixels. ReadPngFile and ReadPngMemory only begin the read; FinishRead completes it, releases the
// libpng image and reports a failure in error. Callers check error and the size before At, which
// does not check its bounds.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes per pixel
  std::string error;              // empty iff read

  TRgb At(int x, int y) const {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x));
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

inline RgbPicture FinishRead(png_image& image, bool begun) {
  RgbPicture pic;
  if (!begun) {
    pic.error = image.message;
    png_image_free(&image);
    return pic;
  }
  // Asks libpng to convert whatever the file holds to RGB. It must be set before PNG_IMAGE_SIZE,
  // which works out the buffer from the format.
  image.format = PNG_FORMAT_RGB;
  pic.width = static_cast<int>(image.width);
  pic.height = static_cast<int>(image.height);
  pic.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pic.rgb.data(), 0, nullptr))
    pic.error = image.message;
  png_image_free(&image);
  return pic;
}

inline RgbPicture ReadPngFile(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const bool begun = png_image_begin_read_from_file(&image, path.c_str()) != 0;
  return FinishRead(image, begun);
}

inline RgbPicture ReadPngMemory(const std::vector<std::uint8_t>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const bool begun = png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) != 0;
  return FinishRead(image, begun);
}

}  // namespace slx::test
