// render draws what the views show: the frames the real Show2D and Show3D present (after "+" and
// "-" too) equal the rendered ones, and the PNG bytes are the offscreen presenter's.
#include "cli/render.h"

#include <gtest/gtest.h>

#include <random>

#include "app/display/view_harness.h"
#include "gfx/png_io.h"
#include "gfx/png_read.h"

namespace slx {
namespace {

// The limits are the same as the ranges SomeStars draws from, so the random stars lie within the
// field and no fainter than its limit.
const FieldOfView kField{.RAMin = 75, .RAMax = 95, .DecMin = -12, .DecMax = 25, .LimitMag = 7};

// The fixed seed gives the same stars on each call within one build, so tests may call this anew
// instead of sharing a list.
std::vector<TStar> SomeStars() {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> ra(75, 95), dec(-12, 25), plx(-5, 40), mag(-1.5, 7);
  std::vector<TStar> stars;
  stars.reserve(3000);
  for (int i = 0; i < 3000; ++i)
    stars.emplace_back(ra(random), dec(random), plx(random), mag(random));
  return stars;
}

// Keeps the vector's order, which matters where discs overlap: the later star covers the earlier.
TStarList ListOf(const std::vector<TStar>& stars) {
  TStarList list;
  list.BeginStarList();
  for (const TStar& s : stars) list.AppendStar(s);
  list.DropListHeader();
  return list;
}

TEST(RenderFrame, IsTheAnaglyphTheViewShowsAtEachDepth) {
  const std::vector<TStar> stars = SomeStars();
  testing::ViewHarness v;
  v.Load(kField, stars);
  // Four frames come of this: the opening one and one for each of the three depth keys; Esc ends
  // the view without another.
  v.device.Type("++-<Esc>");
  v.RunViews({Show3D});
  ASSERT_EQ(v.device.Frames.size(), 4u);
  const TStarList list = ListOf(stars);
  // Each "+" multiplies the depth by 1.5 and "-" divides it: 1, 1.5, 2.25, then 1.5 again.
  const double depths[] = {1.0, 1.5, 1.5 * 1.5, 1.5 * 1.5 / 1.5};
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_TRUE(RenderFrame(list, kField, RenderView::Anaglyph3D, depths[i]) == v.Frame(i))
        << "depth " << depths[i];
  // Shows that depth changes the picture, so the matches above mean something.
  EXPECT_FALSE(RenderFrame(list, kField, RenderView::Anaglyph3D, 1.0) == v.Frame(1));
}

TEST(RenderFrame, IsTheFlatMapTheViewShows) {
  const std::vector<TStar> stars = SomeStars();
  testing::ViewHarness v;
  v.Load(kField, stars);
  v.device.Type("a");
  v.RunViews({Show2D});
  ASSERT_EQ(v.device.Frames.size(), 1u);
  EXPECT_TRUE(RenderFrame(ListOf(stars), kField, RenderView::Map2D, 1.0) == v.Frame(0));
}

TEST(FramePng, AtScaleOneTheOffscreenPresentersBytes) {
  const TFrameBuffer frame = RenderFrame(ListOf(SomeStars()), kField, RenderView::Anaglyph3D, 1.5);
  std::string error;
  const std::vector<std::uint8_t> offscreen = EncodePng(frame.View(), error);
  EXPECT_EQ(FramePng(frame, 1, TGlasses::RedGreen, error), offscreen);
}

TEST(FramePng, ScaleEnlargesEveryPixelAndRedCyanRecoloursOnlyTheGreenImage) {
  const TFrameBuffer frame = RenderFrame(ListOf(SomeStars()), kField, RenderView::Anaglyph3D, 1.0);
  std::string error;
  const test::RgbPicture big = test::ReadPngMemory(FramePng(frame, 3, TGlasses::RedCyan, error));
  ASSERT_EQ(big.error, "");
  ASSERT_EQ(big.width, 3 * TFrameBuffer::kWidth);
  ASSERT_EQ(big.height, 3 * TFrameBuffer::kHeight);
  const TPalette cyan = GlassesPalette(TGlasses::RedCyan);
  EXPECT_EQ(cyan[Green], kDefaultPalette[Cyan]);
  int greens = 0;
  for (int y = 0; y < big.height; ++y)
    for (int x = 0; x < big.width; ++x) {
      // Integer division maps each 3x3 block to its frame pixel: columns 3 to 5 all read column 1.
      const std::uint8_t index = frame.At(x / 3, y / 3);
      greens += index == Green;
      ASSERT_EQ(big.At(x, y), cyan[index]) << x << "," << y;
    }
  // With no green pixel in the frame, the loop would never have checked the recoloured entry.
  EXPECT_GT(greens, 0);
  for (int c = 0; c < kColorCount; ++c)
    if (c != Green) {
      EXPECT_EQ(cyan[c], kDefaultPalette[c]) << c;
    }
}

}  // namespace
}  // namespace slx
