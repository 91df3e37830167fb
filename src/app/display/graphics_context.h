// What the views keep for the whole run: the keyboard, and where a view's graphics device comes
// from.
#pragma once

#include "gfx/keyboard.h"
#include "gfx/presenter.h"
#include "gfx/presenters.h"

namespace slx {

struct GraphicsContext {
  // One for the run: a scan code that one view leaves pending is the next view's first key.
  TKeyboard Keyboard;
  // Asked for a presenter each time a view detects its device. By default SIDERALUX_GRAPHICS and
  // the terminal decide, read afresh each time; tests put MemoryPresenters(device) here.
  TPresenterSource Presenters = EnvironmentPresenters();
};

}  // namespace slx
