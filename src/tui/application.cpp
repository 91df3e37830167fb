/*
 * Runs the text interface: it builds the desktop, status line and menu bar as child views, paints
 * them into one screen in memory and hands that to the backend. GetEvent is the centre: queued
 * events go first, and only with an empty queue does it run Idle, repaint, flush and wait. Changes
 * of the command set and the need for a full repaint are kept as flags that a later pass of that
 * loop uses up. Video and events can be handed away separately; GetEvent throws while either is
 * away.
 */
#include "tui/application.h"

#include <algorithm>
#include <stdexcept>

#include "tui/palette.h"

namespace slx {

TDeskTop::TDeskTop(const TRect& bounds) : TGroup(bounds) { SetOptions(ofSelectable, true); }

void TDeskTop::Draw(TCanvas& c) {
  c.Fill(GetExtent(), palette::kDesktopPattern, palette::kDesktop);
  DrawChildren(c);
}

void TDeskTop::KeepOnDesk(TView& window) const {
  const TRect b = window.GetBounds();
  const TPoint d = Size();
  // Works on each axis alone. On a desktop 80 wide, a window at 70..90 sticks out by 10 and moves
  // to 60..80; one at 10..110 sticks out by 30 but moves only 10, to 0..100, so its left edge
  // stays visible. A negative left edge gives a negative dx, which moves the window right to 0.
  const int dx = std::min(std::max(0, b.b.x - d.x), b.a.x);
  const int dy = std::min(std::max(0, b.b.y - d.y), b.a.y);
  if (dx || dy) window.MoveTo({b.a.x - dx, b.a.y - dy});
}

void TDeskTop::PlaceInserted(TView& view) {
  TGroup::PlaceInserted(view);
  KeepOnDesk(view);
}

TApplication::TApplication(TBackend& backend)
    : TGroup(TRect({0, 0}, backend.ScreenSize())), backend_(backend) {
  const TPoint size = backend.ScreenSize();
  screen_.Resize(size.x, size.y);
}

TApplication::~TApplication() {
  // Whatever way the application ends, the device goes back to its normal state.
  backend_.Shutdown();
}

// An Init* override may return null: that part is then left out and its pointer stays null, which
// the code using these pointers checks for.
void TApplication::Init() {
  auto desktop = InitDesktop();
  auto status = InitStatusLine();
  auto menu = InitMenuBar();
  if (desktop) desktop_ = Insert(std::move(desktop));
  if (status) status_line_ = Insert(std::move(status));
  if (menu) menu_bar_ = Insert(std::move(menu));
  if (desktop_) SetCurrent(desktop_);
}

std::unique_ptr<TDeskTop> TApplication::InitDesktop() {
  TRect r = GetExtent();
  r.a.y += 1;
  r.b.y -= 1;
  return std::make_unique<TDeskTop>(r);
}

std::unique_ptr<TStatusLine> TApplication::InitStatusLine() {
  TRect r = GetExtent();
  r.a.y = r.b.y - 1;
  return std::make_unique<TStatusLine>(
      r, std::vector<TStatusDef>{NewStatusDef(
             0, 0xFFFF,
             {NewStatusKey("~Alt-X~ Exit", kbAltX, cmQuit), NewStatusKey("", kbF10, cmMenu)})});
}

std::unique_ptr<TMenuBar> TApplication::InitMenuBar() {
  TRect r = GetExtent();
  r.b.y = r.a.y + 1;
  return std::make_unique<TMenuBar>(r, TMenu{});
}

void TApplication::Run() {
  running_ = true;
  // The destructor clears the flag also when Execute() is left by an exception, such as
  // TTerminateRequest.
  struct Stop {
    bool& Flag;
    ~Stop() { Flag = false; }
  } stop{running_};
  Execute();
}

void TApplication::Done() {
  running_ = false;
  // These point at children destroyed below, so they are cleared before the removal starts.
  desktop_ = nullptr;
  menu_bar_ = nullptr;
  status_line_ = nullptr;
  while (!Children().empty()) Remove(Children().back().get());
  pending_.clear();
  backend_.Shutdown();
}

void TApplication::Idle() {
  if (commands_changed_) {
    // Cleared before the broadcast, so that a handler which changes the commands again gets
    // another broadcast on the next idle step. Several changes between two steps share one.
    commands_changed_ = false;
    TEvent e;
    e.What = evBroadcast;
    e.Command = cmCommandSetChanged;
    TGroup::HandleEvent(e);
  }
}

void TApplication::HandleEvent(TEvent& event) {
  // The children see the event first; cmQuit ends the loop only if it is still a command
  // afterwards.
  TGroup::HandleEvent(event);
  if (event.What == evCommand && event.Command == cmQuit) {
    EndModal(cmQuit);
    ClearEvent(event);
  }
}

void TApplication::GetEvent(TEvent& event) {
  if (!video_ || !events_)
    throw std::logic_error("framework events fetched while the graphics layer owns the terminal");
  if (!pending_.empty()) {
    event = pending_.front();
    pending_.pop_front();
  } else {
    for (;;) {
      Idle();
      Paint();
      backend_.Flush(screen_, force_flush_);
      force_flush_ = false;
      if (auto e = backend_.WaitEvent(kIdleTimeoutMs)) {
        event = *e;
        break;
      }
    }
  }
  // The resize is used up here: the caller gets evNothing and the views learn of it through their
  // new bounds.
  if (event.What == evResize) {
    ApplyResize(event.NewSize);
    event.What = evNothing;
    return;
  }
  if (status_line_ && (event.What == evKeyDown ||
                       (event.What == evMouseDown && status_line_->MouseInView(event.Where))))
    status_line_->HandleEvent(event);
}

void TApplication::PutEvent(const TEvent& event) { pending_.push_back(event); }

void TApplication::Paint() {
  screen_.Clear();
  TCanvas canvas(screen_, {0, 0}, screen_.Extent());
  Draw(canvas);
}

void TApplication::Redraw() {
  Paint();
  if (video_) backend_.Flush(screen_, true);
}

void TApplication::EnableCommands(const TCommandSet& commands) {
  // The sets are compared so that enabling what is already enabled causes no broadcast.
  const TCommandSet before = commands_;
  commands_ += commands;
  if (!(before == commands_)) commands_changed_ = true;
}

void TApplication::DisableCommands(const TCommandSet& commands) {
  const TCommandSet before = commands_;
  commands_ -= commands;
  if (!(before == commands_)) commands_changed_ = true;
}

void TApplication::DoneVideo() {
  if (!video_) return;
  backend_.DoneVideo();
  video_ = false;
}

void TApplication::DoneEvents() {
  if (!events_) return;
  backend_.DoneEvents();
  events_ = false;
}

void TApplication::InitVideo() {
  if (video_) return;
  backend_.InitVideo();
  video_ = true;
  force_flush_ = true;
  // The terminal may have changed size while the graphics layer held it, so the size is asked for
  // again instead of waiting for an evResize.
  const TPoint size = backend_.ScreenSize();
  if (size.x != screen_.Width() || size.y != screen_.Height()) ApplyResize(size);
}

void TApplication::InitEvents() {
  if (events_) return;
  backend_.InitEvents();
  events_ = true;
}

void TApplication::ApplyResize(TPoint size) {
  if (size.x <= 0 || size.y <= 0) return;
  screen_.Resize(size.x, size.y);
  SetBounds(TRect({0, 0}, size));
  if (menu_bar_) menu_bar_->SetBounds(TRect(0, 0, size.x, 1));
  if (status_line_) status_line_->SetBounds(TRect(0, size.y - 1, size.x, size.y));
  if (desktop_) {
    // The lower edge is exclusive: with 24 rows and both bars present the desktop gets 1..23, that
    // is rows 1 to 22.
    desktop_->SetBounds(TRect(0, menu_bar_ ? 1 : 0, size.x, status_line_ ? size.y - 1 : size.y));
    // Keep windows on the desktop where they can be, so none is lost off screen.
    for (const auto& child : desktop_->Children()) desktop_->KeepOnDesk(*child);
  }
  force_flush_ = true;
}

}  // namespace slx
