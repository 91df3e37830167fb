// A presenter puts finished frames on a device and reads the keys of that device.
//
// Lifecycle: started (the device found and checked, e.g. the terminal answered its queries) ->
// Open (the device taken over: raw mode, alternate screen, window shown) -> Present/WaitKey any
// number of times -> Close (everything given back). The destructor closes as well, so the device
// is restored when a view ends by an exception.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "gfx/framebuffer.h"
#include "gfx/keys.h"

namespace slx {

// Asked while a view waits for a key: true once the program has been told to end (a termination
// signal). The wait then gives Esc, so the view ends and the text interface can act on it. The
// very type of a scan's or a load's stop check (core/stop_check.h, which this layer cannot
// include): one question, one name, and code that sees both declarations sees one type.
using StopCheck = std::function<bool()>;

class TPresenter {
 public:
  TPresenter() = default;
  TPresenter(const TPresenter&) = delete;
  TPresenter& operator=(const TPresenter&) = delete;
  virtual ~TPresenter() = default;

  // "kitty", "sixel", "window", "blocks", "offscreen", "memory".
  virtual std::string_view Name() const = 0;

  // Takes the device over. False with `reason` set when it cannot.
  virtual bool Open(std::string& reason) = 0;

  // Shows `frame` (the presenter copies what it needs to repaint later). Blocks on the device's
  // write. False with `reason` set when the frame could not be shown or saved.
  virtual bool Present(const TFrameBuffer& frame, std::string& reason) = 0;

  // Blocks until the next key. A device that has gone away (a closed window, a hung-up terminal,
  // an exhausted key script) gives Esc, so a view always ends; so does the stop check once it
  // says true (looked at whenever the wait is woken, at least every fifth of a second).
  virtual TKeyEvent WaitKey() = 0;

  // Gives the device back. Safe to call more than once.
  virtual void Close() = 0;

  // Why the device went away while it was open (the display's connection lost), in words for
  // the error box once the text is back; empty while it is there, and when it was merely closed
  // (a closed window is a key).
  virtual std::string Lost() const { return {}; }

  void SetStopCheck(StopCheck check) { stop_check_ = std::move(check); }

 protected:
  bool StopRequested() const { return stop_check_ && stop_check_(); }

 private:
  StopCheck stop_check_;  // empty: never stop
};

// What starting a presenter gave: the presenter, or the reason why none could start.
struct TPresenterStart {
  std::unique_ptr<TPresenter> Presenter;  // null iff nothing could start
  std::string Reason;                     // why not; empty when Presenter is set
};

// Where a graphics session gets its presenter from; called once per detection.
using TPresenterSource = std::function<TPresenterStart()>;

}  // namespace slx
