#include "gfx/png_io.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace slx {
namespace {

struct TFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

// png_image keeps libpng's state until it is freed; this frees it on every way out.
struct TPngImage {
  png_image Image{};
  TPngImage() { Image.version = PNG_IMAGE_VERSION; }
  TPngImage(const TPngImage&) = delete;
  TPngImage& operator=(const TPngImage&) = delete;
  ~TPngImage() { png_image_free(&Image); }
};

}  // namespace

std::vector<std::uint8_t> EncodePng(const TIndexView& image, std::string& error) {
  TPngImage png;
  png.Image.width = static_cast<png_uint_32>(image.Width);
  png.Image.height = static_cast<png_uint_32>(image.Height);
  png.Image.format = PNG_FORMAT_RGB_COLORMAP;
  png.Image.colormap_entries = kColorCount;
  png.Image.flags = PNG_IMAGE_FLAG_FAST;
  const auto colormap = PaletteBytes(image.Palette);
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(png.Image, size, 0, image.Pixels.data(), 0,
                                       colormap.data())) {
    error = std::string("PNG nelze vytvořit: ") + png.Image.message;
    return {};
  }
  std::vector<std::uint8_t> bytes(size);
  if (!png_image_write_to_memory(&png.Image, bytes.data(), &size, 0, image.Pixels.data(), 0,
                                 colormap.data())) {
    error = std::string("PNG nelze vytvořit: ") + png.Image.message;
    return {};
  }
  bytes.resize(size);
  return bytes;
}

bool WritePngFile(const TIndexView& image, const std::string& path, std::string& error) {
  const std::vector<std::uint8_t> bytes = EncodePng(image, error);
  if (bytes.empty()) return false;
  const std::string temporary = path + ".part";
  {
    TFile file(std::fopen(temporary.c_str(), "wb"));
    if (!file) {
      error = "soubor nelze vytvořit: " + temporary + ": " + std::strerror(errno);
      return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    const bool flushed = std::fflush(file.get()) == 0;
    if (!written || !flushed) {
      error = "soubor nelze zapsat: " + temporary + ": " + std::strerror(errno);
      file.reset();
      std::remove(temporary.c_str());
      return false;
    }
    if (std::fclose(file.release()) != 0) {
      error = "soubor nelze zapsat: " + temporary + ": " + std::strerror(errno);
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "soubor nelze přejmenovat na " + path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace slx
