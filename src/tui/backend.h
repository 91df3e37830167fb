// A backend puts finished screens on a device and delivers input events. The application owns
// no device itself: the terminal backend (ncurses) and the headless backend (tests) both fit.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "tui/event.h"
#include "tui/screen.h"

namespace slx {

class TBackend {
 public:
  virtual ~TBackend() = default;

  // Screen size in columns and rows.
  virtual TPoint ScreenSize() const = 0;
  // Shows a finished frame. `force` repaints every cell (after the graphics layer used the device).
  virtual void Flush(const TScreen& screen, bool force) = 0;
  // Waits up to timeout_ms for the next event; nullopt when none came. May block that long.
  // An evNothing event means "look at the loop state again" (a script step ran).
  virtual std::optional<TEvent> WaitEvent(int timeout_ms) = 0;

  // Handing the device to the graphics layer and taking it back.
  virtual void DoneVideo() {}
  virtual void InitVideo() {}
  virtual void DoneEvents() {}
  virtual void InitEvents() {}
  // Gives the device back to its normal state for good; idempotent.
  virtual void Shutdown() {}
  // True once a signal asked the program to end; the next WaitEvent throws TTerminateRequest.
  // For the graphics views, which wait for keys without WaitEvent.
  virtual bool TerminationRequested() const { return false; }
};

// Thrown out of the event loop when SIGTERM, SIGHUP or SIGINT asked the program to end; the main
// routine restores the terminal and ends with 128 + Signal.
struct TTerminateRequest : std::runtime_error {
  explicit TTerminateRequest(int signal)
      : std::runtime_error("terminated by signal " + std::to_string(signal)), Signal(signal) {}
  int Signal;
};

}  // namespace slx
