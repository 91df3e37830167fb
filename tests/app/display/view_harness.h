// ViewHarness: the application harness with the views' graphics on an in-memory device, a star
// list made to order, and the frames the views presented (read with sky/sky_test_util.h).
//
//   ViewHarness v;
//   v.Load(kField, {TStar(20, 0, 12.6, 3.5)});
//   v.device.Type("+<Esc>");                // keys the graphics view reads
//   v.RunViews({Show3D});                   // each view in turn from the event loop, then Alt-X
//   v.device.Frames[1]                      // the picture shown at the second key
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "app/app_harness.h"
#include "app/display/display_commands.h"
#include "gfx/framebuffer.h"
#include "gfx/memory_presenter.h"
#include "sky/sky_test_util.h"

namespace slx::testing {

using ViewOperation = void (*)(AppContext&);

class ViewHarness {
 public:
  ViewHarness() { h.Context().Graphics.Presenters = MemoryPresenters(device); }

  // Puts `stars` in the list the way a scan leaves it, with the field that selected them.
  void Load(const FieldOfView& field, const std::vector<TStar>& stars) {
    SkyState& s = h.State();
    s.StarList.BeginStarList();
    for (const TStar& star : stars) s.StarList.AppendStar(star);
    s.StarList.DropListHeader();
    s.StarCount = static_cast<std::int64_t>(stars.size());
    s.View = field;
    s.DataLoaded = true;
  }

  // Runs the views one after the other from inside the event loop, then ends the program.
  void RunViews(std::initializer_list<ViewOperation> views) {
    for (ViewOperation view : views) h.Invoke([view](AppContext& c) { view(c); });
    h.Key(kbAltX);
    h.Run();
  }

  const TFrameBuffer& Frame(std::size_t i) const { return device.Frames.at(i); }

  AppHarness h;
  TMemoryDevice device;
};

}  // namespace slx::testing
