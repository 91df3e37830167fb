/*
 * Turns an indexed picture into a sixel string, either with the encoder here or through libsixel,
 * and can wrap the result for tmux. The tmux path first tries the whole picture, preferring
 * libsixel and falling back to the local encoder. If the wrapped string is too long, it cuts the
 * picture into ever thinner strips and encodes each with the local encoder until all of them fit.
 */
#include "gfx/sixel.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#ifdef SIDERALUX_HAVE_SIXEL
#include <sixel.h>
#endif

namespace slx {
namespace {

constexpr int kBand = 6;

// Rounds to the nearest percent: 2 gives 327 / 255 = 1, and 255 gives exactly 100.
int Percent(std::uint8_t v) { return (v * 100 + 127) / 255; }

void AppendRun(std::string& out, char sixel, int count) {
  // A repeat costs at least three characters, so it saves nothing before a run of four: "!4A"
  // against "AAAA".
  if (count >= 4) {
    out += '!';
    out += std::to_string(count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

}  // namespace

std::string EncodeSixel(const TIndexView& image) {
  std::string out =
      "\x1bP0;1;0q\"1;1;" + std::to_string(image.Width) + ";" + std::to_string(image.Height);
  std::array<bool, kColorCount> used{};
  // The mask keeps the index inside the array; the band loop masks the same way, so each colour
  // drawn there has had its palette entry sent.
  for (const std::uint8_t p : image.Pixels) used[p & kMaxColor] = true;
  for (int c = 0; c < kColorCount; ++c) {
    if (!used[static_cast<std::size_t>(c)]) continue;
    const TRgb rgb = image.Palette[static_cast<std::size_t>(c)];
    out += '#' + std::to_string(c) + ";2;" + std::to_string(Percent(rgb.R)) + ';' +
           std::to_string(Percent(rgb.G)) + ';' + std::to_string(Percent(rgb.B));
  }

  const auto width = static_cast<std::size_t>(image.Width);
  // The six-bit columns of each colour in the current band.
  std::vector<std::uint8_t> bits(kColorCount * width);
  for (int top = 0; top < image.Height; top += kBand) {
    std::fill(bits.begin(), bits.end(), 0);
    std::array<bool, kColorCount> present{};
    for (int r = 0; r < kBand && top + r < image.Height; ++r) {
      const std::uint8_t* row = image.Pixels.data() + static_cast<std::size_t>(top + r) * width;
      for (std::size_t x = 0; x < width; ++x) {
        const unsigned c = row[x] & kMaxColor;
        // The band's top row is the lowest bit. A column set in rows 0 and 2 holds 1 + 4 = 5 and
        // is sent as character 63 + 5, 'D'. In a short last band the bits of the absent rows stay
        // clear.
        bits[c * width + x] |= static_cast<std::uint8_t>(1U << r);
        present[c] = true;
      }
    }
    if (top > 0) out += '-';
    bool first = true;
    for (int c = 0; c < kColorCount; ++c) {
      if (!present[static_cast<std::size_t>(c)]) continue;
      // Goes back to the left edge of the same band, so the next colour overlays this one; its
      // empty sixels leave the earlier colours' pixels alone.
      if (!first) out += '$';
      first = false;
      out += '#' + std::to_string(c);
      const std::uint8_t* col = bits.data() + static_cast<std::size_t>(c) * width;
      std::size_t end = width;
      while (end > 0 && col[end - 1] == 0) --end;  // empty sixels at the end need not be sent
      for (std::size_t x = 0; x < end;) {
        std::size_t run = 1;
        while (x + run < end && col[x + run] == col[x]) ++run;
        AppendRun(out, static_cast<char>(63 + col[x]), static_cast<int>(run));
        x += run;
      }
    }
  }
  out += "\x1b\\";
  return out;
}

#ifdef SIDERALUX_HAVE_SIXEL
namespace {

// Write callback for libsixel, which may deliver the output in several pieces. `priv` is the
// string given to sixel_output_new and has to outlive the output object.
int AppendToString(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
  return size;
}

// libsixel objects are reference counted, so they are released by unref and not by delete.
struct TOutputRelease {
  void operator()(sixel_output_t* output) const { sixel_output_unref(output); }
};
struct TDitherRelease {
  void operator()(sixel_dither_t* dither) const { sixel_dither_unref(dither); }
};

// Encodes into `out`; the library objects are gone (and have flushed) when this returns.
bool EncodeWithLibrary(const TIndexView& image, std::string& out) {
  sixel_output_t* raw_output = nullptr;
  if (SIXEL_FAILED(sixel_output_new(&raw_output, AppendToString, &out, nullptr))) return false;
  const std::unique_ptr<sixel_output_t, TOutputRelease> output(raw_output);
  sixel_dither_t* raw_dither = nullptr;
  if (SIXEL_FAILED(sixel_dither_new(&raw_dither, kColorCount, nullptr))) return false;
  const std::unique_ptr<sixel_dither_t, TDitherRelease> dither(raw_dither);
  // libsixel takes the palette as non-const too.
  auto palette = PaletteBytes(image.Palette);
  sixel_dither_set_palette(dither.get(), palette.data());
  sixel_dither_set_pixelformat(dither.get(), SIXEL_PIXELFORMAT_PAL8);
  // libsixel takes the pixels as non-const though it only reads them.
  std::vector<unsigned char> pixels(image.Pixels.begin(), image.Pixels.end());
  return !SIXEL_FAILED(
      sixel_encode(pixels.data(), image.Width, image.Height, 8, dither.get(), output.get()));
}

}  // namespace

std::optional<std::string> EncodeSixelWithLibrary(const TIndexView& image) {
  std::string out;
  // A failure part way can leave some output in `out`; returning nullopt drops it.
  if (!EncodeWithLibrary(image, out)) return std::nullopt;
  return out;
}
#else
std::optional<std::string> EncodeSixelWithLibrary(const TIndexView&) { return std::nullopt; }
#endif

namespace {

// Terminal cursor positions count from 1, so cell (0, 0) becomes "1;1".
std::string CursorTo(int top, int left) {
  return "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(left + 1) + "H";
}

std::string EncodeSixelAny(const TIndexView& image) {
  std::optional<std::string> library = EncodeSixelWithLibrary(image);
  return library ? *library : EncodeSixel(image);
}

}  // namespace

std::string EncodeSixelThroughTmux(const TIndexView& image, int top, int left, int cell_height,
                                   std::size_t limit) {
  // The limit is compared with the wrapped length, cursor sequence included, since that is what
  // tmux receives.
  std::string whole = WrapForTmux(CursorTo(top, left) + EncodeSixelAny(image));
  if (whole.size() <= limit) return whole;
  if (cell_height <= 0) return {};
  // Rounded up, so a partly filled last text row counts: 100 pixels at 16 a cell are 7 rows.
  const int text_rows = (image.Height + cell_height - 1) / cell_height;
  // Each round doubles the strip count. For 7 text rows it tries 2, 4 and 8, giving strips of 4, 2
  // and 1 rows; the condition lets the count pass text_rows once so that single-row strips are
  // reached.
  for (int strips = 2; strips / 2 < text_rows; strips *= 2) {
    const int rows_each = (text_rows + strips - 1) / strips;
    const int strip_height = rows_each * cell_height;
    std::string out;
    bool fits = true;
    for (int y = 0; y < image.Height && fits; y += strip_height) {
      // The last strip takes what is left: 100 pixels in strips of 64 give 64 and 36.
      const int height = std::min(strip_height, image.Height - y);
      // Rows lie one after another in Pixels, so a strip is a view of a contiguous range and no
      // pixels are copied.
      const TIndexView strip{
          .Pixels = image.Pixels.subspan(static_cast<std::size_t>(y) * image.Width,
                                         static_cast<std::size_t>(height) * image.Width),
          .Width = image.Width,
          .Height = height,
          .Palette = image.Palette};
      // Our own encoder for the strips: libsixel starts a picture lower than one band with a band
      // feed, which would show it a band too low.
      std::string piece = WrapForTmux(CursorTo(top + y / cell_height, left) + EncodeSixel(strip));
      // One oversized piece ends this round, and its partial output is discarded before thinner
      // strips are tried.
      fits = piece.size() <= limit;
      out += piece;
    }
    if (fits) return out;
  }
  // Even strips of one text row exceed the limit, or the picture is only one text row high and
  // cannot be split.
  return {};
}

}  // namespace slx
