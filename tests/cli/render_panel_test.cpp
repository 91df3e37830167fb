// render --panel and --no-caption: the view's frame in a margin with its scale and field, and
// the frame without the view's texts; the frame's own pixels never change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/render.h"
#include "core/projection.h"
#include "gfx/font.h"
#include "sky/anaglyph.h"
#include "sky/sky_map.h"
#include "sky/sky_ticks.h"

namespace slx {
namespace {

constexpr FieldOfView kField{.RAMin = 10, .RAMax = 30, .DecMin = -5, .DecMax = 5, .LimitMag = 6};

TStarList Stars() {
  TStarList list;
  list.BeginStarList();
  list.AppendStar(TStar(20, 0, 12.6, 3.5));
  list.AppendStar(TStar(29.99, 4.9, -2, 5.9));
  list.DropListHeader();
  return list;
}

int Count(const TFrameBuffer& frame, std::uint8_t color) {
  int n = 0;
  for (const std::uint8_t p : frame.Pixels()) n += p == color;
  return n;
}

TEST(RenderPanel, TheFrameStandsUnchangedInAMarginOfTicksAndText) {
  const TStarList stars = Stars();
  for (const RenderView view : {RenderView::Map2D, RenderView::Anaglyph3D}) {
    const TFrameBuffer frame = RenderFrame(stars, kField, view, 1.5);
    const TIndexImage image = PanelImage(frame, stars, kField, view, 1.5, TGlasses::RedGreen);
    ASSERT_GT(image.Width, TFrameBuffer::kWidth);
    ASSERT_GT(image.Height, TFrameBuffer::kHeight);
    // Where the frame's first row and column stand: the one offset that matches every pixel.
    int left = -1, top = -1;
    for (int y = 0; y + TFrameBuffer::kHeight <= image.Height && left < 0; ++y)
      for (int x = 0; x + TFrameBuffer::kWidth <= image.Width && left < 0; ++x) {
        bool same = true;
        for (int fy = 0; fy < TFrameBuffer::kHeight && same; fy += 7)
          for (int fx = 0; fx < TFrameBuffer::kWidth && same; fx += 3)
            same = image.At(x + fx, y + fy) == frame.At(fx, fy);
        if (same) {
          left = x;
          top = y;
        }
      }
    ASSERT_GE(left, 0) << "the frame is in the image";
    for (int y = 0; y < TFrameBuffer::kHeight; ++y)
      for (int x = 0; x < TFrameBuffer::kWidth; ++x)
        ASSERT_EQ(image.At(left + x, top + y), frame.At(x, y)) << x << "," << y;
    // A tick under the picture at each RA tick's column, one left of it at each Dec tick's row.
    const double scale = SkyScale(639, 479, kField);
    const std::vector<SkyTick> ra = RATicks(kField, scale, 639);
    const std::vector<SkyTick> dec = DecTicks(kField, scale, 479);
    ASSERT_FALSE(ra.empty());
    ASSERT_FALSE(dec.empty());
    for (const SkyTick& t : ra)
      EXPECT_EQ(image.At(left + t.Pixel, top + TFrameBuffer::kHeight), LightGray) << t.Label;
    for (const SkyTick& t : dec) EXPECT_EQ(image.At(left - 1, top + t.Pixel), LightGray) << t.Label;
  }
  // The PNG of the margin as of the frame: a file of its own size, its pixels scaled alike.
  const TFrameBuffer frame = RenderFrame(stars, kField, RenderView::Anaglyph3D, 1);
  std::string error;
  const TIndexImage image =
      PanelImage(frame, stars, kField, RenderView::Anaglyph3D, 1, TGlasses::RedCyan);
  EXPECT_FALSE(ImagePng(image, 2, TGlasses::RedCyan, error).empty()) << error;
}

TEST(RenderPanel, WithoutTheCaptionTheFrameHoldsTheStarsAlone) {
  const TStarList stars = Stars();
  const TFrameBuffer with = RenderFrame(stars, kField, RenderView::Map2D, 1);
  const TFrameBuffer without = RenderFrame(stars, kField, RenderView::Map2D, 1, false);
  EXPECT_GT(Count(with, Red), 0) << "the red prompt";
  EXPECT_EQ(Count(without, Red), 0);
  EXPECT_TRUE(without.Texts().empty());
  EXPECT_EQ(Count(without, White), Count(with, White)) << "the prompt stands in an empty band";
  const TFrameBuffer anaglyph = RenderFrame(stars, kField, RenderView::Anaglyph3D, 1, false);
  EXPECT_TRUE(anaglyph.Texts().empty());
  EXPECT_EQ(Count(anaglyph, White), 0) << "no white caption";
  EXPECT_GT(Count(anaglyph, Green), 0);
}

}  // namespace
}  // namespace slx
