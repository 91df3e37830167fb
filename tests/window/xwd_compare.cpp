// Compares a screenshot of the window, taken through the X server with `xwd -id WINDOW`, with a
// frame saved as PNG: the window must show each frame pixel as a Scale x Scale block of its colour.
//   xwd_compare SHOT.xwd FRAME.png
// Exit 0 when they agree, 1 when they differ (the first differences on standard error), 2 when a
// file cannot be read.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Rgb {
  std::uint8_t R, G, b;
  bool operator==(const Rgb&) const = default;
};

struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<Rgb> Pixels;  // row-major
  Rgb At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

std::uint32_t Big32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The colour component under `mask`, scaled to 8 bits.
std::uint8_t Component(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1U) == 0) ++shift;
  const std::uint32_t max = mask >> shift;
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255U / max);
}

// A ZPixmap of a TrueColor visual, 24 or 32 bits per pixel: what xwd writes for an X server of
// depth 24. The header and the colour map are big-endian; the pixels are in the image's byte order.
bool ReadXwd(const char* path, Picture& out, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  if (data.size() < 100) return why = "too short for an XWD header", false;
  std::uint32_t h[25];
  for (int i = 0; i < 25; ++i) h[i] = Big32(&data[4 * static_cast<std::size_t>(i)]);
  const std::uint32_t header_size = h[0], version = h[1], format = h[2], width = h[4],
                      height = h[5], byte_order = h[7], bits_per_pixel = h[11],
                      bytes_per_line = h[12], visual_class = h[13], red = h[14], green = h[15],
                      blue = h[16], ncolors = h[19];
  if (version != 7) return why = "not XWD version 7", false;
  // TrueColor (4) or DirectColor (5): the masks say where each component is.
  if (format != 2 || (visual_class != 4 && visual_class != 5) ||
      (bits_per_pixel != 24 && bits_per_pixel != 32))
    return why = "not a 24/32-bit TrueColor ZPixmap (format " + std::to_string(format) +
                 ", visual class " + std::to_string(visual_class) + ", " +
                 std::to_string(bits_per_pixel) + " bits per pixel)",
           false;
  const std::size_t start = header_size + 12ULL * ncolors;
  if (start + static_cast<std::size_t>(bytes_per_line) * height > data.size())
    return why = "the image data is cut short", false;
  out.Width = static_cast<int>(width);
  out.Height = static_cast<int>(height);
  out.Pixels.resize(static_cast<std::size_t>(width) * height);
  const std::size_t step = bits_per_pixel / 8;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p =
          &data[start + static_cast<std::size_t>(y) * bytes_per_line + x * step];
      std::uint32_t v = 0;
      for (std::size_t i = 0; i < step; ++i)
        v |= std::uint32_t{p[byte_order == 0 ? i : step - 1 - i]} << (8 * i);
      out.Pixels[static_cast<std::size_t>(y) * width + x] = {Component(v, red), Component(v, green),
                                                             Component(v, blue)};
    }
  return true;
}

bool ReadPng(const char* path, Picture& out, std::string& why) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return why = image.message, false;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
    return why = image.message, false;
  out.Width = static_cast<int>(image.width);
  out.Height = static_cast<int>(image.height);
  out.Pixels.resize(bytes.size() / 3);
  for (std::size_t i = 0; i < out.Pixels.size(); ++i)
    out.Pixels[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xwd_compare SHOT.xwd FRAME.png\n");
    return 2;
  }
  Picture shot, frame;
  std::string why;
  if (!ReadXwd(argv[1], shot, why)) {
    std::fprintf(stderr, "xwd_compare: %s: %s\n", argv[1], why.c_str());
    return 2;
  }
  if (!ReadPng(argv[2], frame, why)) {
    std::fprintf(stderr, "xwd_compare: %s: %s\n", argv[2], why.c_str());
    return 2;
  }
  const int scale = frame.Width > 0 ? shot.Width / frame.Width : 0;
  if (scale < 1 || shot.Width != frame.Width * scale || shot.Height != frame.Height * scale) {
    std::fprintf(stderr,
                 "xwd_compare: the window is %dx%d, not a whole multiple of the %dx%d frame\n",
                 shot.Width, shot.Height, frame.Width, frame.Height);
    return 1;
  }
  long differ = 0;
  for (int y = 0; y < shot.Height; ++y)
    for (int x = 0; x < shot.Width; ++x) {
      const Rgb s = shot.At(x, y), f = frame.At(x / scale, y / scale);
      if (s == f) continue;
      if (++differ <= 5)
        std::fprintf(stderr,
                     "xwd_compare: window (%d,%d) is %02x%02x%02x, frame (%d,%d) is %02x%02x%02x\n",
                     x, y, s.R, s.G, s.b, x / scale, y / scale, f.R, f.G, f.b);
    }
  long lit = 0;  // pixels of the frame that are not the background, so an empty frame is seen
  for (const Rgb& p : frame.Pixels) lit += p == frame.Pixels[0] ? 0 : 1;
  std::printf("window %dx%d = frame %dx%d at scale %d; %ld pixels differ; %ld frame pixels lit\n",
              shot.Width, shot.Height, frame.Width, frame.Height, scale, differ, lit);
  return differ == 0 ? 0 : 1;
}
