#include "cli/render.h"

#include "core/projection.h"
#include "gfx/graph.h"
#include "gfx/keyboard.h"
#include "gfx/memory_presenter.h"
#include "gfx/png_io.h"
#include "sky/anaglyph.h"
#include "sky/sky_map.h"

namespace slx {

TFrameBuffer RenderFrame(const TStarList& stars, const FieldOfView& fov, RenderView view,
                         double depth) {
  // A session on a device in memory, entered as the views enter theirs; the frame is taken where
  // the view would present it.
  TKeyboard keyboard;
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
    graph.OutTextXY(1, 1, kSkyMapPrompt);
  } else {
    DrawAnaglyph(graph, stars, fov, scale, depth);
    graph.SetColor(White);
    graph.OutTextXY(1, 1, kAnaglyphCaption);
  }
  TFrameBuffer frame = graph.FrameBuffer();
  graph.CloseGraph();
  return frame;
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
    std::uint8_t* row = image.Pixels.data() + static_cast<std::size_t>(y) * scale * width;
    const std::uint8_t* src = frame.Row(y);
    for (int x = 0; x < TFrameBuffer::kWidth; ++x)
      for (int k = 0; k < scale; ++k) row[static_cast<std::size_t>(x * scale + k)] = src[x];
    for (int k = 1; k < scale; ++k) std::copy(row, row + width, row + k * width);
  }
  return EncodePng(image.View(), error);
}

}  // namespace slx
