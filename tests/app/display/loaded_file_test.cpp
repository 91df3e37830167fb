// Star data files made by hand, loaded by the load command and shown from the menu: whatever the
// header and the records hold, both views come up, draw what can be drawn, and take their keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/datafile/datafile_commands.h"
#include "app/datafile/datafile_test_util.h"
#include "app/display/view_harness.h"
#include "core/float48.h"
#include "core/star_file_format.h"
#include "sky/anaglyph.h"
#include "sky/sky_map.h"

namespace slx::testing {
namespace {

using datafile::Bytes;
using datafile::WorkDir;
using datafile::WriteBytes;

// The extremes a file can hold: six bytes cannot encode an infinity or a NaN.
constexpr double kHuge = kFloat48Max;
constexpr double kTiny = 0x1p-128;

Bytes FileBytes(const FieldOfView& field, const std::vector<TStar>& stars) {
  const auto header = EncodeHeader(field);
  Bytes bytes(header.begin(), header.end());
  for (const TStar& star : stars) {
    std::uint8_t block[kBlockSize];
    EncodeBlock(star, block);
    bytes.insert(bytes.end(), block, block + kBlockSize);
  }
  return bytes;
}

// Loads `bytes` as a file, then opens the map (closed by "x") and the anaglyph ("+", "-", "x",
// Esc) from the menu. Returns the pictures shown: the map's, then the anaglyph's four.
std::vector<TFrameBuffer> LoadAndShow(const Bytes& bytes, std::size_t records) {
  WorkDir dir;
  WriteBytes(dir.Path("crafted.slx"), bytes);
  ViewHarness v;
  v.device.Type("x+-x<Esc>");
  v.h.Invoke([](AppContext& c) { LoadData(c); })
      .Type("crafted.slx")
      .Key(kbEnter)
      .Check([&] { EXPECT_TRUE(v.h.Shows("nalezeno " + std::to_string(records))) << v.h.Dump(); })
      .Key(kbEnter)
      .Key(kbAltZ)
      .Type("2")
      .Key(kbAltZ)
      .Type("3")
      .Check([&] {
        EXPECT_TRUE(v.h.Shows("Alt-X Konec")) << v.h.Dump();
        EXPECT_TRUE(v.h.State().DataLoaded);
        EXPECT_EQ(v.h.State().StarList.Size(), records);
      })
      .Key(kbAltX);
  v.h.Run();
  EXPECT_EQ(v.device.Opens, 2);
  EXPECT_EQ(v.device.Closes, 2);
  EXPECT_TRUE(v.device.Keys.empty());
  return v.device.Frames;
}

const std::vector<TStar> kOrdinaryStars = {TStar(20, 0, 12.6, 3.5), TStar(12, -4, -3, 2),
                                           TStar(29, 4, 0, 5)};

struct HeaderCase {
  const char* Name;
  FieldOfView Field;
};

class CraftedHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(CraftedHeader, ViewsShowNoStarsButTheirTexts) {
  const std::vector<TFrameBuffer> frames =
      LoadAndShow(FileBytes(GetParam().Field, kOrdinaryStars), kOrdinaryStars.size());
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_TRUE(frames[0] == TextOnly(kSkyMapPrompt, Red));
  for (std::size_t i = 1; i < frames.size(); ++i)
    EXPECT_TRUE(frames[i] == TextOnly(kAnaglyphCaption, White)) << "picture " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CraftedHeader,
    ::testing::Values(
        HeaderCase{"ReversedRA",
                   {.RAMin = 30, .RAMax = 10, .DecMin = -5, .DecMax = 5, .LimitMag = 6}},
        HeaderCase{"ReversedDec",
                   {.RAMin = 10, .RAMax = 30, .DecMin = 5, .DecMax = -5, .LimitMag = 6}},
        HeaderCase{"EmptyRA", {.RAMin = 20, .RAMax = 20, .DecMin = -5, .DecMax = 5, .LimitMag = 6}},
        HeaderCase{"EmptyDec", {.RAMin = 10, .RAMax = 30, .DecMin = 1, .DecMax = 1, .LimitMag = 6}},
        HeaderCase{"AllZero", {}},
        HeaderCase{"HugeReversed",
                   {.RAMin = kHuge,
                    .RAMax = -kHuge,
                    .DecMin = kHuge,
                    .DecMax = -kHuge,
                    .LimitMag = kHuge}}),
    [](const auto& p) { return std::string(p.param.Name); });

// Records whose place, radius or offset is far outside any screen, in a sound field, change
// nothing in either view compared with the same file without them.
TEST(CraftedRecords, UndrawableValuesAddNothing) {
  std::vector<TStar> mixed = kOrdinaryStars;
  const std::vector<TStar> hostile = {TStar(kHuge, 0, 1, 3),
                                      TStar(-kHuge, 0, 1, 3),
                                      TStar(20, kHuge, 1, 3),
                                      TStar(20, -kHuge, 1, 3),
                                      TStar(20, 0, 1, -kHuge),
                                      TStar(20, 0, 1, kHuge),
                                      TStar(kHuge, kHuge, kHuge, kHuge),
                                      TStar(-kHuge, -kHuge, -kHuge, -kHuge)};
  mixed.insert(mixed.begin() + 1, hostile.begin(), hostile.end());
  const FieldOfView field = kExampleField;
  const std::vector<TFrameBuffer> with = LoadAndShow(FileBytes(field, mixed), mixed.size());
  const std::vector<TFrameBuffer> without =
      LoadAndShow(FileBytes(field, kOrdinaryStars), kOrdinaryStars.size());
  ASSERT_EQ(with.size(), 5u);
  ASSERT_EQ(without.size(), 5u);
  for (std::size_t i = 0; i < with.size(); ++i)
    EXPECT_TRUE(with[i] == without[i]) << "picture " << i;
  EXPECT_GT(CountColor(without[1], Red), 0);
  EXPECT_GT(CountColor(without[1], Green), 0);
}

// A huge parallax leaves the red image where it is; the green one is off every screen.
TEST(CraftedRecords, HugeParallaxDrawsTheRedImageAlone) {
  const std::vector<TFrameBuffer> frames = LoadAndShow(
      FileBytes(kExampleField, {TStar(20, 0, kHuge, 3.5), TStar(20, 0, -kHuge, 3.5)}), 2);
  ASSERT_EQ(frames.size(), 5u);
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_EQ(RowSpan(frames[i], 319, 314, 326), "..RRRRRRRRR..") << "picture " << i;
    EXPECT_EQ(CountColor(frames[i], Green), 0) << "picture " << i;
  }
}

// Ranges of the largest and the smallest width a file can give still project: the first puts
// any real sky on one spot, the second leaves only stars right at RAMax and DecMin on screen.
TEST(CraftedRecords, ExtremeButSoundRangesProject) {
  const std::vector<TFrameBuffer> wide = LoadAndShow(
      FileBytes({.RAMin = -kHuge, .RAMax = kHuge, .DecMin = -kHuge, .DecMax = kHuge, .LimitMag = 6},
                {TStar(0, 0, 0, 6)}),
      1);
  ASSERT_EQ(wide.size(), 5u);
  // The declination range sets the scale, 480 pixels over the range: the star at (0, 0) lands
  // on x 240, y 479 - 240, its green image right on the red one.
  EXPECT_EQ(RowSpan(wide[0], 239, 238, 242), ".WWW.");
  EXPECT_EQ(RowSpan(wide[1], 239, 238, 242), ".GGG.");

  const std::vector<TFrameBuffer> narrow = LoadAndShow(
      FileBytes({.RAMin = 0, .RAMax = kTiny, .DecMin = 0, .DecMax = kTiny, .LimitMag = 6},
                {TStar(kTiny, 0, 0, 6), TStar(1, 0, 0, 6)}),
      2);
  ASSERT_EQ(narrow.size(), 5u);
  // The first star is in the bottom left corner; the second, a degree away, would be 2^128
  // screen widths to the left.
  EXPECT_EQ(narrow[0].At(0, 479), White);
  EXPECT_EQ(CountColor(narrow[0], White), 2 * 2);  // a disc of radius 1 cut to its quarter
}

}  // namespace
}  // namespace slx::testing
