/*
 * Plays a queue of scripted steps in place of a terminal and keeps the last flushed frame for
 * reading. The builder methods append to script_ and return the backend for chaining; WaitEvent
 * takes one step from the front per call. Flush needs video to be on, so a frame drawn between
 * DoneVideo and InitVideo raises an error.
 */
#include "tui/headless_backend.h"

#include "tui/text.h"

namespace slx {

THeadlessBackend::THeadlessBackend(int columns, int rows)
    : size_{columns, rows}, screen_(columns, rows) {}

THeadlessBackend& THeadlessBackend::Event(const TEvent& event) {
  script_.push_back(Step{event, nullptr});
  return *this;
}

THeadlessBackend& THeadlessBackend::Key(TKey code) { return Event(KeyEvent(code)); }
THeadlessBackend& THeadlessBackend::Char(char32_t ch) { return Event(CharEvent(ch)); }

THeadlessBackend& THeadlessBackend::Type(std::string_view utf8) {
  for (char32_t ch : DecodeUtf8(utf8)) Char(ch);
  return *this;
}

THeadlessBackend& THeadlessBackend::MouseDown(TPoint where) {
  return Event(MouseEvent(evMouseDown, where));
}
THeadlessBackend& THeadlessBackend::MouseUp(TPoint where) {
  return Event(MouseEvent(evMouseUp, where, 0));
}
THeadlessBackend& THeadlessBackend::MouseMove(TPoint where) {
  return Event(MouseEvent(evMouseMove, where));
}
THeadlessBackend& THeadlessBackend::Click(TPoint where) { return MouseDown(where).MouseUp(where); }

THeadlessBackend& THeadlessBackend::DoubleClick(TPoint where) {
  Click(where);
  // The second press carries the mark itself, since no time passes in a script. The sequence is
  // down, up, marked down, up.
  TEvent second = MouseEvent(evMouseDown, where);
  second.Double = true;
  return Event(second).MouseUp(where);
}

THeadlessBackend& THeadlessBackend::Resize(int columns, int rows) {
  Step step;
  // size_ stays as it is until WaitEvent takes this step, so ScreenSize reports the old size while
  // earlier steps run.
  step.Event = ResizeEvent(columns, rows);
  script_.push_back(step);
  return *this;
}

THeadlessBackend& THeadlessBackend::Checkpoint(std::function<void()> step) {
  script_.push_back(Step{TEvent{}, std::move(step)});
  return *this;
}

std::vector<std::string> THeadlessBackend::Rows() const {
  std::vector<std::string> rows;
  rows.reserve(static_cast<std::size_t>(screen_.Height()));
  for (int y = 0; y < screen_.Height(); ++y) rows.push_back(screen_.RowText(y));
  return rows;
}

void THeadlessBackend::Flush(const TScreen& screen, bool) {
  if (!video_) throw std::logic_error("frame flushed while the graphics layer owns the device");
  // Stored before the watcher runs, so Row and Text called from it read the new frame.
  screen_ = screen;
  ++flushes_;
  if (on_flush_) on_flush_(screen_);
}

std::optional<TEvent> THeadlessBackend::WaitEvent(int) {
  if (script_.empty()) throw TScriptExhausted();
  // Taken off the queue before it runs, so a checkpoint can append steps and StepsLeft no longer
  // counts it. A checkpoint yields a default event, not nullopt.
  Step step = std::move(script_.front());
  script_.pop_front();
  if (step.Checkpoint) {
    step.Checkpoint();
    return TEvent{};
  }
  if (step.Event.What == evResize) size_ = step.Event.NewSize;
  return step.Event;
}

void THeadlessBackend::DoneVideo() {
  video_ = false;
  ++handovers_;
}
void THeadlessBackend::InitVideo() { video_ = true; }
void THeadlessBackend::DoneEvents() { events_ = false; }
void THeadlessBackend::InitEvents() { events_ = true; }

}  // namespace slx
