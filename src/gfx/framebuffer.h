// The graphics screen: 640x480 palette indices and the 16-colour palette they refer to.
//
// One TFrameBuffer owns the pixels of a graphics session; the drawing operations write into it and
// the presenters read it. Nothing else keeps a copy except a presenter that must repaint on its
// own (a window that is exposed again), and it copies the finished frame it was given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace slx {

// The standard colour numbers of the 16-colour modes (the text layer has its own TColor).
enum TPaletteColor : std::uint8_t {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  LightGray = 7,
  DarkGray = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
};

inline constexpr int kColorCount = 16;
inline constexpr int kMaxColor = kColorCount - 1;

struct TRgb {
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;
  friend constexpr bool operator==(TRgb, TRgb) = default;
};

using TPalette = std::array<TRgb, kColorCount>;

// The VGA default palette: 0x00/0xAA for the dark colours, 0x55/0xFF for the light ones, and
// brown with its green halved (0xAA5500) instead of dark yellow.
inline constexpr TPalette kDefaultPalette = {{
    {0x00, 0x00, 0x00},  // black
    {0x00, 0x00, 0xAA},  // blue
    {0x00, 0xAA, 0x00},  // green
    {0x00, 0xAA, 0xAA},  // cyan
    {0xAA, 0x00, 0x00},  // red
    {0xAA, 0x00, 0xAA},  // magenta
    {0xAA, 0x55, 0x00},  // brown
    {0xAA, 0xAA, 0xAA},  // light grey
    {0x55, 0x55, 0x55},  // dark grey
    {0x55, 0x55, 0xFF},  // light blue
    {0x55, 0xFF, 0x55},  // light green
    {0x55, 0xFF, 0xFF},  // light cyan
    {0xFF, 0x55, 0x55},  // light red
    {0xFF, 0x55, 0xFF},  // light magenta
    {0xFF, 0xFF, 0x55},  // yellow
    {0xFF, 0xFF, 0xFF},  // white
}};

// The palette as bytes R, G, B colour after colour: the colour map the PNG and sixel libraries
// take.
constexpr std::array<std::uint8_t, std::size_t{3} * kColorCount> PaletteBytes(
    const TPalette& palette) {
  std::array<std::uint8_t, std::size_t{3} * kColorCount> bytes{};
  for (std::size_t c = 0; c < kColorCount; ++c) {
    bytes[3 * c] = palette[c].R;
    bytes[3 * c + 1] = palette[c].G;
    bytes[3 * c + 2] = palette[c].B;
  }
  return bytes;
}

// A read-only look at a palette image of any size, row-major, `width` bytes per row. The
// encoders take this, so tests can feed them tiny images; the frame buffer gives one of itself.
struct TIndexView {
  std::span<const std::uint8_t> Pixels;  // width * height indices, each 0..15
  int Width = 0;
  int Height = 0;
  TPalette Palette = kDefaultPalette;

  std::uint8_t At(int x, int y) const {
    return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                  static_cast<std::size_t>(x)];
  }
};

// An owned palette image of any size: what a reduction to a smaller device produces.
struct TIndexImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;  // Width * Height indices
  TPalette Palette = kDefaultPalette;

  TIndexImage() = default;
  TIndexImage(int width, int height, std::uint8_t fill = Black);
  std::uint8_t At(int x, int y) const { return Pixels[Index(x, y)]; }
  void Set(int x, int y, std::uint8_t color) { Pixels[Index(x, y)] = color; }
  TIndexView View() const { return {Pixels, Width, Height, Palette}; }

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
           static_cast<std::size_t>(x);
  }
};

// Text written onto the frame, kept as characters beside its pixels: a device of character cells
// shows it as text, which stays readable where the cells are far coarser than the 8x8 font.
struct TTextRun {
  int x = 0;  // the top left pixel of the first character
  int y = 0;
  std::uint8_t Color = 15;
  std::string Text;  // as written, blanks included
  friend bool operator==(const TTextRun&, const TTextRun&) = default;
};

class TFrameBuffer {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  // All pixels black, the default palette.
  TFrameBuffer();

  // Copyable on purpose: recording presenters keep the frames they were shown.
  TFrameBuffer(const TFrameBuffer&) = default;
  TFrameBuffer& operator=(const TFrameBuffer&) = default;
  TFrameBuffer(TFrameBuffer&&) noexcept = default;
  TFrameBuffer& operator=(TFrameBuffer&&) noexcept = default;

  static constexpr bool Inside(int x, int y) {
    return x >= 0 && x < kWidth && y >= 0 && y < kHeight;
  }

  // x, y must be inside.
  std::uint8_t At(int x, int y) const { return pixels_[Index(x, y)]; }
  void Set(int x, int y, std::uint8_t color) { pixels_[Index(x, y)] = color; }

  // Row y, kWidth indices. y must be inside.
  std::uint8_t* Row(int y) { return pixels_.data() + Index(0, y); }
  const std::uint8_t* Row(int y) const { return pixels_.data() + Index(0, y); }

  // Every pixel `color`; the text runs go with the pixels they were drawn on.
  void Fill(std::uint8_t color);

  // Records a text run; its pixels are drawn separately (DrawText).
  void AddText(int x, int y, std::string_view text, std::uint8_t color);
  const std::vector<TTextRun>& Texts() const { return texts_; }

  const TPalette& Palette() const { return palette_; }
  // What the colour numbers look like; the numbers themselves never change with it.
  void SetPalette(const TPalette& palette) { palette_ = palette; }
  TRgb RgbAt(int x, int y) const { return palette_[At(x, y) & kMaxColor]; }

  std::span<const std::uint8_t> Pixels() const { return pixels_; }
  TIndexView View() const { return {pixels_, kWidth, kHeight, palette_}; }

  // The same picture: pixels and palette. The text runs are not compared; their pixels are.
  friend bool operator==(const TFrameBuffer& a, const TFrameBuffer& b) {
    return a.pixels_ == b.pixels_ && a.palette_ == b.palette_;
  }

 private:
  static std::size_t Index(int x, int y) {
    return static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
  }

  std::vector<std::uint8_t> pixels_;
  TPalette palette_ = kDefaultPalette;
  std::vector<TTextRun> texts_;  // in the order written
};

}  // namespace slx
