// Kitty frames: base64, the chunked transmission, and the picture inside read back.
#include "gfx/kitty.h"

#include <gtest/gtest.h>

#include <random>

#include "gfx/png_io.h"
#include "kitty_read.h"
#include "png_read.h"

namespace slx {
namespace {

using test::Command;
using test::Commands;
using test::FromBase64;

// Checks the Base64 encoder, the escape sequences EncodeKitty builds round a PNG, and the cells
// KittyPlacement picks for a window. The noise test follows the whole path and back: a framebuffer
// is encoded as PNG, wrapped by EncodeKitty, split by Commands, decoded by FromBase64 and read by
// ReadPngMemory, so its pixels can be compared with those set at the start.
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, StandardVectors) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) EXPECT_EQ(Base64(Bytes(plain)), encoded) << plain;
  // Reaches both digits that are neither letter nor number: FF EF 00 splits into the six-bit
  // values 63, 62, 60 and 0, hence "/+8A".
  EXPECT_EQ(Base64(std::vector<std::uint8_t>{0xFF, 0xEF, 0x00}), "/+8A");
}

TEST(Kitty, FrameIsSentAsPngInChunksOfAtMost4096) {
  TFrameBuffer frame;
  std::mt19937 noise(7);  // noise does not compress: many chunks
  for (int y = 0; y < TFrameBuffer::kHeight; ++y)
    for (int x = 0; x < TFrameBuffer::kWidth; ++x)
      frame.Set(x, y, static_cast<std::uint8_t>(noise() % 16));
  std::string error;
  const std::vector<std::uint8_t> png = EncodePng(frame.View(), error);
  ASSERT_EQ(error, "");
  const std::string bytes = EncodeKitty(png, {.Left = 2, .Top = 1, .Cols = 60, .Rows = 22});
  EXPECT_TRUE(bytes.starts_with("\x1b[?2026h"));
  EXPECT_TRUE(bytes.ends_with("\x1b[?2026l"));
  EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos) << "no clearing unless asked";
  // Terminal positions count from 1 and give the row first, so Top 1 and Left 2 become 2;3.
  EXPECT_NE(bytes.find("\x1b[2;3H"), std::string::npos) << "the cursor goes to the placement";

  const std::vector<Command> commands = Commands(bytes);
  // The delete command and at least three chunks, so that a first, a middle and a last chunk are
  // there to check.
  ASSERT_GE(commands.size(), 4u);
  EXPECT_EQ(commands[0].keys, "a=d,d=I,i=1,q=2") << "the previous picture goes first";
  EXPECT_EQ(commands[1].keys, "a=T,f=100,i=1,q=2,C=1,c=60,r=22,m=1");
  std::string payload;
  // Starts at 1 because command 0 is the delete and holds no picture data. Only the first chunk
  // carries the full keys; the later ones say just whether more follow.
  for (std::size_t k = 1; k < commands.size(); ++k) {
    const bool last = k + 1 == commands.size();
    if (k > 1) {
      EXPECT_EQ(commands[k].keys, last ? "m=0" : "m=1") << k;
    }
    EXPECT_LE(commands[k].payload.size(), kKittyChunk) << k;
    if (!last) {
      EXPECT_EQ(commands[k].payload.size(), kKittyChunk) << k;
    }
    payload += commands[k].payload;
  }
  // The chunks are joined before decoding because FromBase64 stops at the first '=', so padding
  // may stand only at the very end.
  EXPECT_EQ(FromBase64(payload), png);
  const test::RgbPicture pic = test::ReadPngMemory(FromBase64(payload));
  ASSERT_EQ(pic.error, "");
  // The size is asserted before the pixels are read, as At does not check its bounds.
  ASSERT_EQ(pic.width, 640);
  ASSERT_EQ(pic.height, 480);
  for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {123, 321}, {639, 479}})
    EXPECT_EQ(pic.At(x, y), frame.RgbAt(x, y)) << x << "," << y;
}

TEST(Kitty, SmallPictureIsOneChunkAtNativeSize) {
  TFrameBuffer frame;
  std::string error;
  const std::string bytes = EncodeKitty(EncodePng(frame.View(), error), {}, true);
  EXPECT_TRUE(bytes.starts_with("\x1b[?2026h\x1b[2J")) << "cleared inside the update";
  const std::vector<Command> commands = Commands(bytes);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[1].keys, "a=T,f=100,i=1,q=2,C=1,m=0");
}

TEST(Kitty, PlacementFillsTheWindowKeepingTheShape) {
  // Cells of 10x20 pixels in a 1000x1000 window: the picture is 1000x750, 100 cells by 37 rows.
  const TKittyPlacement p = KittyPlacement({100, 50, 1000, 1000});
  EXPECT_EQ(p.Cols, 100);
  // 750 / 20 is 37.5, cut to 37 whole rows, and the 13 rows left over put the top at 13 / 2 = 6.
  EXPECT_EQ(p.Rows, 37);
  EXPECT_EQ(p.Left, 0);
  EXPECT_EQ(p.Top, 6);
  const TKittyPlacement wide = KittyPlacement({200, 40, 2000, 800});  // height limits: 1066x800
  EXPECT_EQ(wide.Rows, 40);
  // 1066 / 10 is cut to 106 columns, and (200 - 106) / 2 = 47 centres them.
  EXPECT_EQ(wide.Cols, 106);
  EXPECT_EQ(wide.Left, 47);
  // Without a window size in pixels the shape of a cell is unknown, so no size in cells is given.
  const TKittyPlacement unknown = KittyPlacement({80, 24, 0, 0});
  EXPECT_EQ(unknown.Cols, 0);
  EXPECT_EQ(unknown.Rows, 0);
}

}  // namespace
}  // namespace slx
