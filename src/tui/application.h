// TApplication: the screen (menu bar on the top line, desktop, status line on the bottom line),
// the event loop and the set of enabled commands. It draws every view into its TScreen and hands
// finished frames to a TBackend, which it does not own (the backend must outlive it).
//
// Set-up is two-step because C++ constructors do not dispatch to overrides: a derived
// application calls Init() from its own constructor, which then builds the desktop, the status
// line and the menu bar through the virtual Init* operations.
#pragma once

#include <deque>
#include <memory>

#include "tui/backend.h"
#include "tui/group.h"
#include "tui/history.h"
#include "tui/menu.h"
#include "tui/status_line.h"

namespace slx {

class TDeskTop : public TGroup {
 public:
  explicit TDeskTop(const TRect& bounds);
  void Draw(TCanvas& canvas) override;
  // Moves `window` so that it lies on the desktop, as far as it fits: a window larger than the
  // desktop keeps its top left corner on it.
  void KeepOnDesk(TView& window) const;

 protected:
  // On a desktop smaller than a window's bounds (a small terminal) the window is moved onto it
  // when it opens, as it is when the terminal shrinks under an open one.
  void PlaceInserted(TView& view) override;
};

class TApplication : public TGroup {
 public:
  explicit TApplication(TBackend& backend);
  ~TApplication() override;

  // Builds desktop, status line and menu bar (in that order) and inserts them.
  void Init();
  // The event loop; returns when cmQuit has ended it.
  void Run();
  // Destroys every view and gives the device back (idempotent).
  void Done();

  // Called whenever the event queue is empty, in the main loop and in every nested loop.
  virtual void Idle();
  void HandleEvent(TEvent& event) override;
  // Next event: a queued one, else from the backend (idle step and a repaint first). Keys and
  // clicks pass the status line first, so its keys work in every state.
  void GetEvent(TEvent& event) override;
  void PutEvent(const TEvent& event) override;
  TApplication* AsApplication() override { return this; }

  // Repaints every view and puts the whole frame on the device.
  void Redraw();
  bool Running() const { return running_; }

  // The view, or null (the view destroyed) when it is not valid.
  template <class V>
  std::unique_ptr<V> ValidView(std::unique_ptr<V> view) {
    if (!view || !view->Valid(cmValid)) return nullptr;
    return view;
  }

  TDeskTop* Desktop() const { return desktop_; }
  TMenuBar* MenuBar() const { return menu_bar_; }
  TStatusLine* StatusLine() const { return status_line_; }

  void EnableCommands(const TCommandSet& commands);
  void DisableCommands(const TCommandSet& commands);
  bool CommandEnabled(std::uint16_t command) const { return commands_.Has(command); }
  const TCommandSet& Commands() const { return commands_; }

  // Handing the terminal to the graphics layer and taking it back (then call Redraw).
  void DoneVideo();
  void DoneEvents();
  void InitVideo();
  void InitEvents();

  // Earlier entries of input lines, by history id, for the whole run.
  THistoryList& History() { return history_; }

  const TScreen& Screen() const { return screen_; }
  TBackend& Backend() { return backend_; }

  // How long the loop waits for input before it runs the idle step again.
  static constexpr int kIdleTimeoutMs = 100;

 protected:
  virtual std::unique_ptr<TDeskTop> InitDesktop();
  virtual std::unique_ptr<TStatusLine> InitStatusLine();
  virtual std::unique_ptr<TMenuBar> InitMenuBar();

 private:
  void Paint();
  void ApplyResize(TPoint size);

  TBackend& backend_;
  TScreen screen_;
  std::deque<TEvent> pending_;
  THistoryList history_;
  TCommandSet commands_ = TCommandSet::All();
  bool commands_changed_ = false;
  TDeskTop* desktop_ = nullptr;  // owned as children
  TMenuBar* menu_bar_ = nullptr;
  TStatusLine* status_line_ = nullptr;
  bool running_ = false;
  bool video_ = true;
  bool events_ = true;
  bool force_flush_ = true;
};

}  // namespace slx
