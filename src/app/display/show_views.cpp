// The two views: the flat map closes on any key, the anaglyph loops until Esc.
#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "app/display/display_commands.h"
#include "app/display/graphics_mode.h"
#include "app/display/view_panel.h"
#include "core/projection.h"
#include "gfx/keys.h"
#include "sky/anaglyph.h"
#include "sky/sky_map.h"

namespace slx {

// The screen's extent, as GetMaxX and GetMaxY give it once the graphics are in.
constexpr int kMaxX = TFrameBuffer::kWidth - 1;
constexpr int kMaxY = TFrameBuffer::kHeight - 1;

bool ViewsPrepared(AppContext& context) {
  const SkyState& s = context.State;
  // Nothing to prepare without stars, nor while a list is being read.
  const double scale = SkyScale(kMaxX, kMaxY, s.View);
  return !s.DataLoaded || s.StarList.Empty() || s.StarList.Version() == 0 ||
         (context.Skies.Holds(s.StarList, s.View, scale, kMaxY) &&
          context.Skies.HoldsFinder(s.StarList, s.View, scale, kMaxX, kMaxY));
}

void PrepareViews(AppContext& context) {
  if (ViewsPrepared(context)) return;
  const SkyState& s = context.State;
  const double scale = SkyScale(kMaxX, kMaxY, s.View);
  try {
    const ProjectedSky& sky = context.Skies.Sky(s.StarList, s.View, scale, kMaxY);
    if (context.Skies.Hidden() == nullptr) context.Skies.KeepHidden(HiddenRedImages(sky));
    // And the index of the star under the pointer, so that the first answer does not wait for it.
    context.Skies.Finder(s.StarList, s.View, scale, kMaxX, kMaxY);
  } catch (const std::bad_alloc&) {
    // Not even room for the records: the views make them when they open, as they did.
    context.Skies.Forget();
  }
}

void Show2D(AppContext& context) {
  const SkyState& s = context.State;
  const double scale = SkyScale(kMaxX, kMaxY, s.View);
  // Beside the picture: the star under the pointer. Made before the session, which refers to it.
  ViewPanel panel(s, context.Skies, scale, kMaxX, kMaxY, nullptr, GlassesInUse());
  const std::unique_ptr<TGraph> graph = EnterGraphics(context, panel.Source());
  if (!graph) return;
  graph->SetColor(White);
  DrawSkyMap(*graph, context.Skies.Sky(s.StarList, s.View, scale, graph->GetMaxY()));
  graph->SetColor(Red);
  graph->OutTextXY(1, 1, kSkyMapPrompt);
  // Any key leaves; a key without a character keeps its scan code pending for the next view.
  graph->ReadKey();
  LeaveGraphics(context, *graph);
}

void Show3D(AppContext& context) {
  double depth_factor = 1.0;
  bool done = false;
  const SkyState& s = context.State;
  const double scale = SkyScale(kMaxX, kMaxY, s.View);
  ViewPanel panel(s, context.Skies, scale, kMaxX, kMaxY, &depth_factor, GlassesInUse());
  const std::unique_ptr<TGraph> graph = EnterGraphics(context, panel.Source());
  if (!graph) return;
  // Places and radii stay while the view is open, and while the data stay, from one opening of a
  // view to the next: projected once, redrawn at every key.
  const ProjectedSky& sky = context.Skies.Sky(s.StarList, s.View, scale, graph->GetMaxY());
  // The red images that no picture shows are found once, on a thread of their own while the first
  // picture is shown, so the first opening waits for the projection and one picture only; the
  // pictures drawn once they are known pass them over, those before do not wait for them.
  const HiddenRedImages* const known = context.Skies.Hidden();
  HiddenRedImages hidden;
  HiddenRedImages found;
  std::atomic<bool> ready{false};
  std::jthread finder;
  bool first = known == nullptr;
  while (!done) {
    DrawAnaglyph(*graph, sky, depth_factor, known != nullptr ? *known : hidden);
    if (first) {
      first = false;
      try {
        finder = std::jthread([&found, &ready, &sky] {
          found = HiddenRedImages(sky, true);
          ready.store(true, std::memory_order_release);
        });
      } catch (const std::system_error&) {
        // No thread to be had: every picture draws every image, as the first did.
      }
    }
    graph->SetColor(White);
    graph->OutTextXY(1, 1, kAnaglyphCaption);
    // A key without a character comes as 0 (a redraw) and then its scan code, taken like a
    // character: Alt+X (45) therefore acts as "-".
    const int key = graph->ReadKey();
    if (finder.joinable() && ready.load(std::memory_order_acquire)) {
      finder.join();
      std::swap(hidden, found);
    }
    switch (key) {
      case key::Esc:
        done = true;
        break;
      case '+':
        graph->ClearDevice();
        // Held at the largest real rather than let it become infinite: every offset is then off
        // the screen already, a zero parallax still gives 0 (infinity would give no number), and
        // "-" brings the factor back.
        depth_factor = std::min(depth_factor * kDepthStep, std::numeric_limits<double>::max());
        break;
      case '-':
        graph->ClearDevice();
        // Never reaches 0: the smallest real divided by 1.5 rounds back to itself.
        depth_factor /= kDepthStep;
        break;
      default:  // drawn again over the same picture: nothing changes
        break;
    }
  }
  LeaveGraphics(context, *graph);
  // Kept for the next opening, once the text is back: leaving does not wait for the search.
  if (finder.joinable()) {
    finder.join();
    context.Skies.KeepHidden(std::move(found));
  } else if (ready.load(std::memory_order_acquire)) {
    context.Skies.KeepHidden(std::move(hidden));  // taken in at a key
  }
}

}  // namespace slx
