// The headless backend: the screen stays in memory and input comes from a script of keys, mouse
// events, resizes and checkpoints (functions run when the loop reaches them, so a test can read
// the screen while a dialog is open). When the script runs out while the program waits for input,
// WaitEvent throws TScriptExhausted instead of waiting: a test can never hang on a missing key.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tui/backend.h"

namespace slx {

struct TScriptExhausted : std::runtime_error {
  TScriptExhausted()
      : std::runtime_error("headless script ran out while the program waited for input") {}
};

class THeadlessBackend : public TBackend {
 public:
  explicit THeadlessBackend(int columns = 80, int rows = 25);

  // Script steps, taken in the order given.
  THeadlessBackend& Key(TKey code);
  THeadlessBackend& Char(char32_t ch);
  THeadlessBackend& Type(std::string_view utf8);  // one character event per code point
  THeadlessBackend& MouseDown(TPoint where);
  THeadlessBackend& MouseUp(TPoint where);
  THeadlessBackend& MouseMove(TPoint where);  // with the left button held
  THeadlessBackend& Click(TPoint where);      // down and up
  THeadlessBackend& DoubleClick(TPoint where);
  THeadlessBackend& Resize(int columns, int rows);
  THeadlessBackend& Event(const TEvent& event);
  THeadlessBackend& Checkpoint(std::function<void()> step);
  std::size_t StepsLeft() const { return script_.size(); }

  TPoint ScreenSize() const override { return size_; }
  void Flush(const TScreen& screen, bool force) override;
  std::optional<TEvent> WaitEvent(int timeout_ms) override;
  void DoneVideo() override;
  void InitVideo() override;
  void DoneEvents() override;
  void InitEvents() override;
  void Shutdown() override { shut_down_ = true; }

  // The last frame put on the "device".
  const TScreen& Screen() const { return screen_; }
  std::string Row(int y) const { return screen_.RowText(y); }
  std::vector<std::string> Rows() const;
  std::string Text(int x, int y, int count) const { return screen_.Text(x, y, count); }
  TAttr AttrAt(int x, int y) const { return screen_.At(x, y).Attr; }
  char32_t CharAt(int x, int y) const { return screen_.At(x, y).Ch; }

  int FlushCount() const { return flushes_; }
  // Called with every frame as it is flushed, for tests that look at frames drawn while no input
  // is read (a progress box).
  void OnFlush(std::function<void(const TScreen&)> watch) { on_flush_ = std::move(watch); }
  bool VideoActive() const { return video_; }
  bool EventsActive() const { return events_; }
  int VideoHandovers() const { return handovers_; }  // DoneVideo calls
  bool ShutDown() const { return shut_down_; }

 private:
  struct Step {
    TEvent Event;
    std::function<void()> Checkpoint;  // set for a checkpoint step
  };

  TPoint size_;
  TScreen screen_;
  std::deque<Step> script_;
  std::function<void(const TScreen&)> on_flush_;
  int flushes_ = 0;
  int handovers_ = 0;
  bool video_ = true;
  bool events_ = true;
  bool shut_down_ = false;
};

}  // namespace slx
