// A presenter puts finished frames on a device and reads the keys of that device.
//
// Lifecycle: started (the device found and checked, e.g. the terminal answered its queries) ->
// Open (the device taken over: raw mode, alternate screen, window shown) -> Present/WaitKey any
// number of times -> Close (everything given back). The destructor closes as well, so the device
// is restored when a view ends by an exception.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gfx/framebuffer.h"
#include "gfx/keys.h"

namespace slx {

// Asked while a view waits for a key: true once the program has been told to end (a termination
// signal). The wait then gives Esc, so the view ends and the text interface can act on it. The
// very type of a scan's or a load's stop check (core/stop_check.h, which this layer cannot
// include): one question, one name, and code that sees both declarations sees one type.
using StopCheck = std::function<bool()>;

// A pixel of the frame the pointer is over (0..639, 0..479).
struct TPixel {
  int x = 0;
  int y = 0;
  // How far from it the pointer may really be: a terminal reporting cells tells the cell only,
  // and the pixel is its centre (half a cell); 0 for a report in pixels.
  int Reach = 0;
  friend bool operator==(const TPixel&, const TPixel&) = default;
};

// What stands beside the picture: lines of text in colours of the frame's palette. Never part of
// the frame: the cells, the window strip or the title around it show it.
struct TPanelLine {
  std::string Text;  // UTF-8
  std::uint8_t Color = LightGray;
};
// A mark of the scale along the picture's edge: where it falls (a column of the frame for right
// ascension, a row for declination) and its label, ASCII.
struct TPanelTick {
  int Pixel = 0;
  std::string Label;
};
struct TPanel {
  std::vector<TPanelLine> Lines;
  std::vector<TPanelTick> RATicks;   // under the picture
  std::vector<TPanelTick> DecTicks;  // beside it
  // Something under the pointer is named: a device with no room beside the picture shows Brief,
  // one line, over the picture's bottom row while this is set, and nothing otherwise.
  bool Identified = false;
  std::string Brief;
};

// Asked while a view waits for a key, whenever the pointer moves: the panel for the pointer at a
// pixel of the frame, or for no pointer over the picture (nullopt). Must answer quickly (within a
// frame) and may not draw into the frame.
using TPanelSource = std::function<TPanel(std::optional<TPixel> pointer)>;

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
  // The panel beside the picture; a device with a pointer reports it while a key is waited for.
  // Set before Open: a terminal switches its pointer reports on only when there is a panel.
  void SetPanel(TPanelSource source) { panel_ = std::move(source); }

 protected:
  bool StopRequested() const { return stop_check_ && stop_check_(); }
  bool HasPanel() const { return static_cast<bool>(panel_); }
  TPanel PanelFor(std::optional<TPixel> pointer) const {
    return panel_ ? panel_(pointer) : TPanel{};
  }

 private:
  StopCheck stop_check_;  // empty: never stop
  TPanelSource panel_;    // empty: no panel
};

// What starting a presenter gave: the presenter, or the reason why none could start.
struct TPresenterStart {
  std::unique_ptr<TPresenter> Presenter;  // null iff nothing could start
  std::string Reason;                     // why not; empty when Presenter is set
};

// Where a graphics session gets its presenter from; called once per detection.
using TPresenterSource = std::function<TPresenterStart()>;

}  // namespace slx
