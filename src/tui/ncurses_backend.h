// The terminal backend: the screen on the controlling terminal through ncursesw, input read raw
// from standard input by the terminal layer and turned into events by TInputEvents (keys, SGR
// mouse), resize on SIGWINCH.
//
// The terminal is restored on every way out: Shutdown or the destructor (normal end, exceptions),
// SIGTERM/SIGHUP/SIGINT (a flag; the next WaitEvent throws TTerminateRequest, the stack unwinds),
// and every other signal that ends the process or stops it, through the terminal layer's one
// restore path (term/signals.h). After a stop the next WaitEvent repaints the last frame. Only
// one instance may exist at a time, since signal dispositions are process-wide.
//
// A terminal type that curses does not know, or one that cannot put the cursor at a cell
// (TERM=dumb), is refused with TTerminalUnavailable.
#pragma once

#include <memory>
#include <stdexcept>

#include "tui/backend.h"

namespace slx {

// No terminal to run on (not a tty, unknown TERM).
struct TTerminalUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TNcursesBackend : public TBackend {
 public:
  TNcursesBackend();  // throws TTerminalUnavailable
  ~TNcursesBackend() override;
  TNcursesBackend(const TNcursesBackend&) = delete;
  TNcursesBackend& operator=(const TNcursesBackend&) = delete;

  TPoint ScreenSize() const override;
  void Flush(const TScreen& screen, bool force) override;
  // Blocks up to timeout_ms in poll(); throws TTerminateRequest after a termination signal.
  std::optional<TEvent> WaitEvent(int timeout_ms) override;
  void DoneVideo() override;
  void InitVideo() override;
  void DoneEvents() override;
  void InitEvents() override;
  void Shutdown() override;
  bool TerminationRequested() const override;

  // Whether the locale's character set is UTF-8 (else frames and blocks are drawn in ASCII).
  bool Utf8() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace slx
