// Sixel frames: the structure of our encoder's bytes, and both encoders read back to pixels.
#include "gfx/sixel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sixel_read.h"

namespace slx {
namespace {

using test::ReadSixel;
using test::SixelPicture;

// Sixel colours are percentages: the nearest to each channel.
std::array<int, 3> Percent(TRgb rgb) {
  auto p = [](int v) { return (v * 100 + 127) / 255; };
  return {p(rgb.R), p(rgb.G), p(rgb.B)};
}

// The picture's pixels as palette colours, for comparison with the source image.
void ExpectSamePicture(const SixelPicture& pic, const TIndexView& image) {
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) {
      const auto it = pic.pixels.find({x, y});
      ASSERT_NE(it, pic.pixels.end()) << "pixel " << x << "," << y << " not painted";
      ASSERT_TRUE(pic.palette.contains(it->second));
      ASSERT_EQ(pic.palette.at(it->second), Percent(image.Palette[image.At(x, y)]))
          << x << "," << y;
    }
  for (const auto& painted : pic.pixels) EXPECT_LT(painted.first.first, image.Width);
}

// 7 x 8: two bands, the second only two rows high.
const std::vector<std::uint8_t> kTiny = {
    15, 15, 15, 15, 15, 15, 15,  //
    0,  0,  0,  0,  0,  0,  0,   //
    4,  0,  0,  0,  0,  0,  2,   //
    4,  0,  0,  0,  0,  0,  2,   //
    0,  0,  0,  0,  0,  0,  0,   //
    0,  0,  0,  0,  0,  0,  0,   //
    4,  4,  4,  4,  4,  4,  4,   //
    0,  15, 0,  0,  0,  0,  0,   //
};

TEST(Sixel, TinyFrameHasHeaderPaletteBandsAndRuns) {
  const TIndexView image{kTiny, 7, 8, kDefaultPalette};
  const std::string bytes = EncodeSixel(image);
  EXPECT_TRUE(bytes.starts_with("\x1bP0;1;0q\"1;1;7;8")) << bytes;
  EXPECT_TRUE(bytes.ends_with("\x1b\\"));
  // One palette entry per colour used, in percent, and no other.
  for (const char* entry : {"#0;2;0;0;0", "#2;2;0;67;0", "#4;2;67;0;0", "#15;2;100;100;100"})
    EXPECT_NE(bytes.find(entry), std::string::npos) << entry;
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), ';'), 2 + 3 + 4 * 4)
      << "2 in the header, 3 in the raster attributes, 4 in each of 4 palette entries";
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '-'), 1) << "two bands";
  // The white top row is one run of seven sixels with bit 0 set ('@').
  EXPECT_NE(bytes.find("#15!7@"), std::string::npos);
  const SixelPicture pic = ReadSixel(bytes);
  EXPECT_EQ(pic.width, 7);
  EXPECT_EQ(pic.height, 8);
  EXPECT_EQ(pic.bands, 2);
  EXPECT_EQ(pic.palette.size(), 4u);
  ExpectSamePicture(pic, image);
}

TEST(Sixel, FullFrameRoundTrips) {
  TFrameBuffer frame;
  for (int i = 0; i < 2000; ++i)
    frame.Set((i * 7919) % TFrameBuffer::kWidth, (i * 104729) % TFrameBuffer::kHeight,
              static_cast<std::uint8_t>(i % 16));
  const std::string bytes = EncodeSixel(frame.View());
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '-'), 79) << "480 rows are 80 bands";
  const SixelPicture pic = ReadSixel(bytes);
  EXPECT_EQ(pic.bands, 80);
  ExpectSamePicture(pic, frame.View());
}

TEST(Sixel, LibraryEncoderShowsTheSamePicture) {
  const TIndexView image{kTiny, 7, 8, kDefaultPalette};
  const std::optional<std::string> bytes = EncodeSixelWithLibrary(image);
  if (!bytes) GTEST_SKIP() << "built without libsixel";
  ExpectSamePicture(ReadSixel(*bytes), image);
}

}  // namespace
}  // namespace slx
