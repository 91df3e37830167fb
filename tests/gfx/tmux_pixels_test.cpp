// Kitty and sixel pictures for the terminal outside tmux: every passthrough a whole sequence
// within tmux's limit, the picture placed at the pane's cell, and read back the frame itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "gfx/kitty.h"
#include "gfx/png_io.h"
#include "gfx/sixel.h"
#include "kitty_read.h"
#include "png_read.h"
#include "sixel_read.h"
#include "tmux_read.h"

namespace slx {
namespace {

// A frame of noise: each pixel a random colour, so nothing compresses and the streams are long.
TIndexImage Noise(int width, int height, unsigned seed) {
  TIndexImage image(width, height);
  std::mt19937 random(seed);
  for (std::uint8_t& pixel : image.Pixels) pixel = static_cast<std::uint8_t>(random() % 16);
  return image;
}

TEST(KittyThroughTmux, EachCommandAWholePassthroughThePictureTheFrame) {
  const TIndexImage image = Noise(TFrameBuffer::kWidth, TFrameBuffer::kHeight, 3);
  std::string error;
  const std::vector<std::uint8_t> png = EncodePng(image.View(), error);
  ASSERT_GT(png.size(), 3 * kKittyChunk) << "several chunks";
  const TKittyPlacement placement{.Left = 7, .Top = 1, .Cols = 66, .Rows = 25};
  const test::TmuxStream stream = test::SplitTmux(EncodeKittyThroughTmux(png, placement));
  EXPECT_EQ(stream.tmux, "") << "tmux itself gets nothing of the picture";
  ASSERT_GE(stream.passthroughs.size(), 3u);

  EXPECT_EQ(stream.passthroughs.front(), "\x1b_Ga=d,d=I,i=1,q=2\x1b\\") << "the old one deleted";
  std::string payload;
  for (std::size_t i = 1; i + 1 < stream.passthroughs.size(); ++i) {
    const std::string& body = stream.passthroughs[i];
    // One whole command per passthrough, so whatever tmux writes between two cannot cut one.
    const std::vector<test::Command> commands = test::Commands(body);
    ASSERT_EQ(commands.size(), 1u) << i;
    EXPECT_TRUE(body.starts_with("\x1b_G") && body.ends_with("\x1b\\")) << i;
    EXPECT_LE(commands[0].payload.size(), kKittyChunk) << i;
    const bool last = i + 2 == stream.passthroughs.size();
    EXPECT_EQ(commands[0].keys,
              std::string(i == 1 ? "a=t,f=100,i=1,q=2," : "") + (last ? "m=0" : "m=1"))
        << i;
    payload += commands[0].payload;
  }
  const test::RgbPicture picture = test::ReadPngMemory(test::FromBase64(payload));
  ASSERT_EQ(picture.error, "");
  for (int y = 0; y < image.Height; y += 37)
    for (int x = 0; x < image.Width; x += 13)
      ASSERT_EQ(picture.At(x, y), kDefaultPalette[image.At(x, y)]) << x << "," << y;
  // Placed after the transmission, cursor and put in one passthrough.
  EXPECT_EQ(stream.passthroughs.back(), "\x1b[2;8H\x1b_Ga=p,i=1,q=2,C=1,c=66,r=25\x1b\\");
}

// The strips of a sixel stream read back and pasted at their rows, `cell_height` pixels each.
TIndexImage PasteStrips(const test::TmuxStream& stream, int top, int left, int cell_height,
                        int width, int height) {
  TIndexImage out(width, height, 255);
  for (const std::string& body : stream.passthroughs) {
    int row = 0;
    int column = 0;
    EXPECT_EQ(std::sscanf(body.c_str(), "\x1b[%d;%dH", &row, &column), 2) << "placed";
    EXPECT_EQ(column, left + 1);
    const test::SixelPicture pic = test::ReadSixel(body);
    const int y0 = (row - 1 - top) * cell_height;
    for (const auto& [at, colour] : pic.pixels) {
      const auto [x, y] = at;
      if (y0 + y >= height || x >= width) continue;  // a band's rows below the strip
      // The register's colour back to the palette index it came from.
      for (int c = 0; c < 16; ++c) {
        auto p = [](int v) { return (v * 100 + 127) / 255; };
        const TRgb rgb = kDefaultPalette[static_cast<std::size_t>(c)];
        if (pic.palette.at(colour) == std::array<int, 3>{p(rgb.R), p(rgb.G), p(rgb.B)}) {
          out.Set(x, y0 + y, static_cast<std::uint8_t>(c));
          break;
        }
      }
    }
  }
  return out;
}

TEST(SixelThroughTmux, OnePassthroughWhenItFitsStripsOfWholeRowsWhenNot) {
  const TIndexImage image = Noise(TFrameBuffer::kWidth, TFrameBuffer::kHeight, 5);
  struct Case {
    std::size_t Limit;
    int CellHeight;
    std::size_t AtLeast;  // passthroughs
  };
  for (const Case& c : {Case{kTmuxPassthroughLimit * 4, 20, 1}, Case{200000, 20, 2},
                        Case{60000, 20, 6}, Case{60000, 17, 6}}) {
    const std::string out = EncodeSixelThroughTmux(image.View(), 2, 3, c.CellHeight, c.Limit);
    const test::TmuxStream stream = test::SplitTmux(out);
    EXPECT_EQ(stream.tmux, "");
    ASSERT_GE(stream.passthroughs.size(), c.AtLeast) << c.Limit;
    std::size_t at = 0;
    for (const std::string& body : stream.passthroughs) {
      const std::size_t end = out.find("\x1bPtmux;", at + 1);
      EXPECT_LE((end == std::string::npos ? out.size() : end) - at, c.Limit) << c.Limit;
      at = end;
      EXPECT_EQ(body.find("\x1bP", 1), body.find("\x1bP")) << "one sixel picture each";
    }
    const TIndexImage back = PasteStrips(stream, 2, 3, c.CellHeight, image.Width, image.Height);
    const auto differ = std::mismatch(back.Pixels.begin(), back.Pixels.end(), image.Pixels.begin());
    EXPECT_EQ(differ.first, back.Pixels.end())
        << "limit " << c.Limit << ", cells " << c.CellHeight << ": first wrong pixel at "
        << (differ.first - back.Pixels.begin()) % image.Width << ","
        << (differ.first - back.Pixels.begin()) / image.Width;
  }
  // Without a cell height the strips cannot be placed: nothing rather than a picture tmux drops.
  EXPECT_EQ(EncodeSixelThroughTmux(image.View(), 0, 0, 0, 60000), "");
}

}  // namespace
}  // namespace slx
