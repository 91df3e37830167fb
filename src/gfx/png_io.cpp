/*
 * Packs palette images into 4-bit PNG bytes in memory and puts byte blocks on disk by way of a
 * temporary file. EncodePng packs the pixels and owns the output vector and the message string;
 * WritePng hands both to libpng, whose callbacks fill them. WritePngFile joins that encoding to
 * WriteWholeFile, which knows nothing of PNG. Failure comes back as an empty vector or false, with
 * the text in `error`.
 */
#include "gfx/png_io.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "term/errno_reason.h"

namespace slx {
namespace {

struct TFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

// libpng reports errors through this: the message is kept and the write abandoned.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  *text = message ? message : "libpng";
  // libpng requires that its error handler does not return. The jump lands at the setjmp in
  // WritePng and runs no destructors on the way.
  png_longjmp(png, 1);
}

// With a null handler libpng would print warnings to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

void AppendPngBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// Given instead of null, because libpng's default flush would treat the vector behind the io
// pointer as a FILE.
void FlushNothing(png_structp) {}

// The write itself, with nothing but plain data in this frame: an error jumps back to the
// setjmp here.
bool WritePng(const TIndexView& image, const std::vector<std::uint8_t>& packed,
              std::size_t row_bytes, std::vector<std::uint8_t>& out, std::string& message) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, OnPngError, OnPngWarning);
  if (!png) {
    message = "libpng";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 at first and 1 after OnPngError. Both pointers are set before it and unchanged
  // until the clean-up, so they are still valid after a jump.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, AppendPngBytes, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width),
               static_cast<png_uint_32>(image.Height), 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[kColorCount];
  for (int c = 0; c < kColorCount; ++c) {
    const TRgb rgb = image.Palette[static_cast<std::size_t>(c)];
    palette[c] = {rgb.R, rgb.G, rgb.B};
  }
  png_set_PLTE(png, info, palette, kColorCount);
  // A frame is shown once and thrown away: speed matters more than the last byte.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int y = 0; y < image.Height; ++y)
    png_write_row(png, packed.data() + static_cast<std::size_t>(y) * row_bytes);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const TIndexView& image, std::string& error) {
  if (image.Width <= 0 || image.Height <= 0) {
    error = "PNG nelze vytvořit: prázdný obrázek";
    return {};
  }
  // Two pixels per byte, the left one in the high nibble: 16 colours need 4 bits.
  const std::size_t width = static_cast<std::size_t>(image.Width);
  // Rounded up for an odd width: 5 pixels take 3 bytes.
  const std::size_t row_bytes = (width + 1) / 2;
  std::vector<std::uint8_t> packed(row_bytes * static_cast<std::size_t>(image.Height));
  for (int y = 0; y < image.Height; ++y) {
    const std::uint8_t* in = image.Pixels.data() + static_cast<std::size_t>(y) * width;
    std::uint8_t* row = packed.data() + static_cast<std::size_t>(y) * row_bytes;
    // Indices 3 and 12 become 0x3C. The loop stops short of a last unpaired pixel, which the line
    // after it stores with a zero low nibble.
    for (std::size_t x = 0; x + 1 < width; x += 2)
      row[x / 2] = static_cast<std::uint8_t>(((in[x] & kMaxColor) << 4) | (in[x + 1] & kMaxColor));
    if (width % 2) row[width / 2] = static_cast<std::uint8_t>((in[width - 1] & kMaxColor) << 4);
  }
  std::vector<std::uint8_t> bytes;
  // Only a starting guess, the vector grows past it: 640 x 480 packs to 153600 bytes and reserves
  // 77824.
  bytes.reserve(packed.size() / 2 + 1024);
  std::string message;
  // After an error `bytes` may hold the start of a PNG, so an empty vector is returned in its
  // place.
  if (!WritePng(image, packed, row_bytes, bytes, message)) {
    error = "PNG nelze vytvořit: " + message;
    return {};
  }
  return bytes;
}

bool WritePngFile(const TIndexView& image, const std::string& path, std::string& error) {
  const std::vector<std::uint8_t> bytes = EncodePng(image, error);
  if (bytes.empty()) return false;
  return WriteWholeFile(bytes, path, error);
}

bool WriteWholeFile(std::span<const std::uint8_t> bytes, const std::string& path,
                    std::string& error) {
  const std::string temporary = path + ".part";
  {
    TFile file(std::fopen(temporary.c_str(), "wb"));
    if (!file) {
      error = "soubor nelze vytvořit: " + temporary + ": " + ErrnoReason(errno);
      return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    const bool flushed = std::fflush(file.get()) == 0;
    if (!written || !flushed) {
      // errno is read before the close and the removal, which may overwrite it.
      error = "soubor nelze zapsat: " + temporary + ": " + ErrnoReason(errno);
      file.reset();
      std::remove(temporary.c_str());
      return false;
    }
    // release() keeps TFile from closing the file a second time; the close is done by hand because
    // the deleter drops its result, and a late write error may show only here.
    if (std::fclose(file.release()) != 0) {
      error = "soubor nelze zapsat: " + temporary + ": " + ErrnoReason(errno);
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "soubor nelze přejmenovat na " + path + ": " + ErrnoReason(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace slx
