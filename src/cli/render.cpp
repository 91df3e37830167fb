/*
 * Draws a star field in memory and encodes the picture as PNG. RenderFrame runs a whole graphics
 * session and hands back its frame; PanelImage copies such a frame into a larger image and adds
 * ticks, labels and a description of the field; ImagePng and FramePng enlarge by whole factors and
 * encode. Pixels stay palette indices throughout, so the colours for the glasses are chosen at
 * encoding without redrawing. PanelImage works out the scale again from the field, so it needs the
 * same field the frame was rendered with.
 */
#include "cli/render.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "core/projection.h"
#include "gfx/font.h"
#include "gfx/graph.h"
#include "gfx/keyboard.h"
#include "gfx/memory_presenter.h"
#include "gfx/png_io.h"
#include "sky/anaglyph.h"
#include "sky/sky_map.h"
#include "sky/sky_ticks.h"

namespace slx {

TFrameBuffer RenderFrame(const TStarList& stars, const FieldOfView& fov, RenderView view,
                         double depth, bool caption) {
  // A session on a device in memory, entered as the views enter theirs; the frame is taken where
  // the view would present it.
  TKeyboard keyboard;
  // Keyboard and device are declared before the graph so that they are destroyed after it.
  TMemoryDevice device;
  TGraph graph(keyboard, MemoryPresenters(device));
  int driver = Detect;
  int mode = 0;
  graph.InitGraph(driver, mode, "");
  graph.ClearDevice();
  const double scale = SkyScale(graph.GetMaxX(), graph.GetMaxY(), fov);
  if (view == RenderView::Map2D) {
    graph.SetColor(White);
    DrawSkyMap(graph, stars, fov, scale);
    graph.SetColor(Red);
    if (caption) graph.OutTextXY(1, 1, kSkyMapPrompt);
  } else {
    DrawAnaglyph(graph, stars, fov, scale, depth);
    graph.SetColor(White);
    if (caption) graph.OutTextXY(1, 1, kAnaglyphCaption);
  }
  // Taken before CloseGraph ends the session that drew it.
  TFrameBuffer frame = graph.FrameBuffer();
  graph.CloseGraph();
  return frame;
}

namespace {

// The margin around the frame in a panel image: Dec labels at the left, RA labels under it, the
// field's text at the right.
constexpr int kLeft = 7 * kGlyphWidth;
constexpr int kTop = kGlyphHeight;
// Holds 4 pixels of tick, a gap of 2, the RA labels, another gap of 2 and the axis name: two glyph
// heights and 8 pixels.
constexpr int kBottom = 3 * kGlyphHeight;
// The text starts one glyph into this margin, which leaves 23 columns; "Dec -90.000..+90.000"
// takes 20.
constexpr int kRight = 24 * kGlyphWidth;
constexpr int kTickLength = 4;

// Sets only the glyphs' own pixels and leaves the background as it is. Pixels outside the image
// are dropped, and a character without a glyph still takes up its width.
void Text(TIndexImage& image, int x, int y, std::string_view text, std::uint8_t color) {
  for (const char c : text) {
    const TGlyph* glyph = FontGlyph(static_cast<unsigned char>(c));
    if (glyph != nullptr)
      for (int gy = 0; gy < kGlyphHeight; ++gy)
        for (int gx = 0; gx < kGlyphWidth; ++gx)
          if (((*glyph)[static_cast<std::size_t>(gy)] & (0x80 >> gx)) != 0 && x + gx >= 0 &&
              x + gx < image.Width && y + gy >= 0 && y + gy < image.Height)
            image.Set(x + gx, y + gy, color);
    x += kGlyphWidth;
  }
}

std::string Fixed(double v, int decimals, bool sign = false) {
  char buf[64];
  std::snprintf(buf, sizeof buf, sign ? "%+.*f" : "%.*f", decimals, v);
  return buf;
}

}  // namespace

TIndexImage PanelImage(const TFrameBuffer& frame, const TStarList& stars, const FieldOfView& fov,
                       RenderView view, double depth, TGlasses glasses) {
  TIndexImage image(kLeft + TFrameBuffer::kWidth + kRight, kTop + TFrameBuffer::kHeight + kBottom);
  // The copied pixels are indices, so they keep their colours only with the frame's palette.
  image.Palette = frame.Palette();
  for (int y = 0; y < TFrameBuffer::kHeight; ++y)
    for (int x = 0; x < TFrameBuffer::kWidth; ++x) image.Set(kLeft + x, kTop + y, frame.At(x, y));
  const int max_x = TFrameBuffer::kWidth - 1;
  const int max_y = TFrameBuffer::kHeight - 1;
  // The ticks meet the stars only if this equals the scale RenderFrame took from the graph's
  // largest coordinates.
  const double scale = SkyScale(max_x, max_y, fov);
  const int below = kTop + TFrameBuffer::kHeight;
  for (const SkyTick& tick : RATicks(fov, scale, max_x)) {
    for (int k = 1; k <= kTickLength; ++k) image.Set(kLeft + tick.Pixel, below + k - 1, LightGray);
    const int width = static_cast<int>(tick.Label.size()) * kGlyphWidth;
    // Centred under its tick, then pushed inward so that a label near either end is not cut off.
    Text(image, std::clamp(kLeft + tick.Pixel - width / 2, 0, image.Width - width),
         below + kTickLength + 2, tick.Label, LightGray);
  }
  for (const SkyTick& tick : DecTicks(fov, scale, max_y)) {
    for (int k = 1; k <= kTickLength; ++k) image.Set(kLeft - k, kTop + tick.Pixel, LightGray);
    const int width = static_cast<int>(tick.Label.size()) * kGlyphWidth;
    // Right-aligned: each label ends 6 pixels left of the frame, just clear of the tick.
    Text(image, kLeft - kTickLength - 2 - width,
         std::clamp(kTop + tick.Pixel - kGlyphHeight / 2, 0, image.Height - kGlyphHeight),
         tick.Label, LightGray);
  }
  Text(image, kLeft + max_x / 2 - 2 * kGlyphWidth, below + kTickLength + 2 + kGlyphHeight + 2,
       "RA deg", DarkGray);
  // The field, at the right: ASCII, as the picture's own font has it.
  std::size_t drawn = 0;
  // Counts a star when the box around its disc touches the frame: a centre at x = -2 with R = 3
  // reaches column 1 and counts. The projection takes no depth, so both views give the same
  // number.
  stars.ForEach([&](const TStar& star) {
    if (const auto disc = ProjectStar(star, fov, scale, max_y))
      drawn += disc->x + disc->R >= 0 && disc->x - disc->R <= max_x && disc->y + disc->R >= 0 &&
               disc->y - disc->R <= max_y;
  });
  std::vector<std::pair<std::string, std::uint8_t>> lines = {
      {"Field of view", White},
      {"RA  " + Fixed(fov.RAMin, 3) + ".." + Fixed(fov.RAMax, 3), LightGray},
      {"Dec " + Fixed(fov.DecMin, 3, true) + ".." + Fixed(fov.DecMax, 3, true), LightGray},
      {"limit " + Fixed(fov.LimitMag, 2) + " mag", LightGray},
      {"stars " + std::to_string(drawn), LightGray},
  };
  if (view == RenderView::Anaglyph3D) {
    // Three decimals would show a depth of 0.0004 as 0.000; below 0.01 it gets six and reads
    // 0.000400.
    lines.emplace_back("depth x" + Fixed(depth, depth >= 0.01 ? 3 : 6), LightGray);
    lines.emplace_back(glasses == TGlasses::RedCyan ? "glasses red/cyan" : "glasses red/green",
                       glasses == TGlasses::RedCyan ? LightCyan : LightGreen);
  }
  int y = kTop;
  for (const auto& [text, color] : lines) {
    Text(image, kLeft + TFrameBuffer::kWidth + kGlyphWidth, y, text, color);
    y += kGlyphHeight + 4;
  }
  return image;
}

// Builds the glasses' colours from the image's own palette. A scale of 1 or less encodes at the
// original size, replacing the palette in the view only, so `source` is unchanged.
std::vector<std::uint8_t> ImagePng(const TIndexImage& source, int scale, TGlasses glasses,
                                   std::string& error) {
  const TPalette palette = GlassesPalette(glasses, source.Palette);
  if (scale <= 1) {
    TIndexView view = source.View();
    view.Palette = palette;
    return EncodePng(view, error);
  }
  TIndexImage image(source.Width * scale, source.Height * scale);
  image.Palette = palette;
  // Integer division repeats each source pixel: at scale 3, columns 0 to 2 read source column 0
  // and column 3 reads column 1.
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) image.Set(x, y, source.At(x / scale, y / scale));
  return EncodePng(image.View(), error);
}

std::vector<std::uint8_t> FramePng(const TFrameBuffer& frame, int scale, TGlasses glasses,
                                   std::string& error) {
  const TPalette palette = GlassesPalette(glasses);
  if (scale <= 1) {
    TIndexView view = frame.View();
    view.Palette = palette;
    return EncodePng(view, error);
  }
  TIndexImage image(TFrameBuffer::kWidth * scale, TFrameBuffer::kHeight * scale);
  image.Palette = palette;
  const auto width = static_cast<std::size_t>(image.Width);
  for (int y = 0; y < TFrameBuffer::kHeight; ++y) {
    // Frame row y begins at image row y * scale: at scale 2, row 5 goes to rows 10 and 11.
    std::uint8_t* row = image.Pixels.data() + static_cast<std::size_t>(y) * scale * width;
    const std::uint8_t* src = frame.Row(y);
    for (int x = 0; x < TFrameBuffer::kWidth; ++x)
      for (int k = 0; k < scale; ++k) row[static_cast<std::size_t>(x * scale + k)] = src[x];
    // The widened row is finished first, then copied to the scale - 1 rows beneath it.
    for (int k = 1; k < scale; ++k) std::copy(row, row + width, row + k * width);
  }
  return EncodePng(image.View(), error);
}

}  // namespace slx
