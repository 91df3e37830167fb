// The window presenter: an SDL2 window showing the frame scaled by a whole factor. Keys come from
// the window's key events, mapped to the same key events as a terminal's, and from the terminal
// the program runs in, where one line says that the view is in its own window; closing the window,
// also from outside (another client destroying it), counts as Esc, and so does the loss of the
// display, which Lost then names. SDL2 stays out of this header; without it Start says so.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/presenter.h"
#include "gfx/terminal_keys.h"

namespace slx {

// The window's own events as its keys see them: SDL's in the presenter, a fake in tests.
class TWindowEvents {
 public:
  TWindowEvents() = default;
  TWindowEvents(const TWindowEvents&) = delete;
  TWindowEvents& operator=(const TWindowEvents&) = delete;
  virtual ~TWindowEvents() = default;
  // Appends the keys of the events queued now, without waiting. False once the window has been
  // closed (or its events have gone away).
  virtual bool Take(std::deque<TKeyEvent>& keys) = 0;
};

// The line a window view leaves in a terminal `columns` wide (cut to fit), in plain ASCII
// outside a UTF-8 locale.
std::string WindowNotice(int columns, bool utf8);

// The keys of a window view: the window's, and those typed in the terminal the program runs in,
// taken as if typed in the window. While the view is open the terminal shows WindowNotice alone.
class TWindowKeys {
 public:
  // How long a wait sleeps between looks at the window; a key in the terminal ends it at once.
  static constexpr std::chrono::milliseconds kPollPeriod{5};

  // `terminal` (null: the window's keys alone) must be in raw mode; `typed` holds bytes that it
  // sent before (keys typed during the probe), taken first.
  TWindowKeys(TWindowEvents& window, std::unique_ptr<TTerminalDevice> terminal,
              std::string_view typed);
  TWindowKeys(const TWindowKeys&) = delete;
  TWindowKeys& operator=(const TWindowKeys&) = delete;
  ~TWindowKeys();

  // The terminal's screen taken and the line shown on it.
  void Open();
  // The next key of either, in the order they came. Esc once the window has been closed or
  // `stop` says true (asked at every look). Meanwhile the line is drawn again when the terminal
  // changes size or the program continues after a stop.
  TKeyEvent Wait(const std::function<bool()>& stop);
  // Gives the terminal back. Whatever was typed there for the view and not read is dropped:
  // none of it may reach the text interface afterwards. Safe to call more than once.
  void Close();

  bool HasTerminal() const { return terminal_ != nullptr; }

 private:
  void Paint();
  void RepaintIfLost();

  TWindowEvents& window_;
  std::unique_ptr<TTerminalDevice> terminal_;
  std::unique_ptr<TTerminalKeys> terminal_keys_;  // reads terminal_; null once it hung up
  std::deque<TKeyEvent> ready_;
  bool open_ = false;
  bool closed_ = false;          // the window was closed: every wait gives Esc
  bool utf8_ = false;            // the locale's, for the line
  std::uint32_t continues_ = 0;  // ContinueCount() when the line was drawn
  TTermSize size_;               // the size it was drawn for
};

class TWindowPresenter final : public TPresenter {
 public:
  // Opens the display and creates the window, hidden until Open. scale 0 chooses 2 when the
  // display has room for twice the frame, else 1.
  static TPresenterStart Start(int scale = 0);
  // The same, keeping the type (for Snapshot and RequestClose); null with `reason` on failure.
  static std::unique_ptr<TWindowPresenter> Create(int scale, std::string& reason);

  ~TWindowPresenter() override;

  std::string_view Name() const override { return "window"; }
  bool Open(std::string& reason) override;
  bool Present(const TFrameBuffer& frame, std::string& reason) override;
  TKeyEvent WaitKey() override;
  void Close() override;
  std::string Lost() const override;

  int Scale() const;
  // What the window shows, read back from it: (640 * Scale) x (480 * Scale) pixels, row-major.
  // Empty when nothing has been presented or the read fails.
  std::vector<TRgb> Snapshot() const;
  // Asks the window to close, as its close button does; may be called from another thread.
  void RequestClose();

  // The terminal the program runs in (in raw mode): shows the line while the view is open, its
  // keys count as the window's. `typed` holds bytes it sent before, taken first.
  void AttachTerminal(std::unique_ptr<TTerminalDevice> terminal, std::string_view typed);

  struct TSdl;  // the SDL objects
  explicit TWindowPresenter(std::unique_ptr<TSdl> sdl);

 private:
  std::unique_ptr<TSdl> sdl_;
  std::unique_ptr<TWindowKeys> keys_;  // reads sdl_'s events: destroyed first
};

}  // namespace slx
