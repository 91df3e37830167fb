// Leaving the text interface for a graphics screen and coming back, shared by both views.
#pragma once

#include <memory>

#include "app/app_context.h"
#include "gfx/graph.h"

namespace slx {

// Hands the terminal over (DoneVideo, DoneEvents), detects and initialises the graphics and
// clears the screen. Returns the session, drawn into by the view until LeaveGraphics.
// When no presenter can start, the text interface is taken back at once, an error box
// "Chyba grafiky" with the reason is shown (it waits for the user), and null is returned; the
// shared state is not touched. `panel` is what stands beside the picture (TGraph::SetPanel).
std::unique_ptr<TGraph> EnterGraphics(AppContext& context, TPanelSource panel = {});

// Closes the graphics (the device given back), takes the terminal back (InitVideo, InitEvents)
// and repaints the whole application. When the device went away during the view (TGraph::
// LostText), the same error box then says why.
void LeaveGraphics(AppContext& context, TGraph& graph);

}  // namespace slx
