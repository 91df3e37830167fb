// The two views: the flat map closes on any key, the anaglyph loops until Esc.
#include <algorithm>
#include <limits>
#include <memory>

#include "app/display/display_commands.h"
#include "app/display/graphics_mode.h"
#include "core/projection.h"
#include "gfx/keys.h"
#include "sky/anaglyph.h"
#include "sky/sky_map.h"

namespace slx {

void Show2D(AppContext& context) {
  const std::unique_ptr<TGraph> graph = EnterGraphics(context);
  if (!graph) return;
  const SkyState& s = context.State;
  graph->SetColor(White);
  const double scale = SkyScale(graph->GetMaxX(), graph->GetMaxY(), s.View);
  DrawSkyMap(*graph, s.StarList, s.View, scale);
  graph->SetColor(Red);
  graph->OutTextXY(1, 1, kSkyMapPrompt);
  // Any key leaves; a key without a character keeps its scan code pending for the next view.
  graph->ReadKey();
  LeaveGraphics(context, *graph);
}

void Show3D(AppContext& context) {
  double depth_factor = 1.0;
  bool done = false;
  const std::unique_ptr<TGraph> graph = EnterGraphics(context);
  if (!graph) return;
  const SkyState& s = context.State;
  const double scale = SkyScale(graph->GetMaxX(), graph->GetMaxY(), s.View);
  // Places and radii stay while the view is open: projected once, redrawn at every key.
  const ProjectedSky sky(s.StarList, s.View, scale, graph->GetMaxY());
  const HiddenRedImages hidden(sky);
  while (!done) {
    DrawAnaglyph(*graph, sky, depth_factor, hidden);
    graph->SetColor(White);
    graph->OutTextXY(1, 1, kAnaglyphCaption);
    // A key without a character comes as 0 (a redraw) and then its scan code, taken like a
    // character: Alt+X (45) therefore acts as "-".
    switch (graph->ReadKey()) {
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
}

}  // namespace slx
