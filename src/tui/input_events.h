// The terminal's input as the text interface's events: the terminal layer decodes the bytes into
// neutral key and mouse values (term/input_decoder.h), this turns them into TEvents and tells a
// double click by time. Pure: given the bytes and the time that passed, never a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "term/input_decoder.h"
#include "tui/event.h"

namespace slx {

// The event of one decoded input; nullopt for one the text interface has no use for (Ctrl+Space).
// Alt with a key that has no Alt code is the key alone (ESC + is +). Mouse events come without
// the double-click mark, which needs the time (TInputEvents).
std::optional<TEvent> EventOf(const TTermInput& input);

class TInputEvents {
 public:
  static constexpr std::chrono::milliseconds kDoubleClick{400};

  // bytes: what arrived (may be empty); elapsed: time since the previous call. Returns the
  // events completed by now, in order.
  std::vector<TEvent> Feed(std::string_view bytes, std::chrono::milliseconds elapsed);
  // True while an incomplete sequence waits for more bytes or for the timeout.
  bool Pending() const { return decoder_.Pending(); }
  // How long to wait before calling Feed with no bytes; nullopt when nothing is pending.
  std::optional<std::chrono::milliseconds> TimeLeft() const { return decoder_.TimeLeft(); }

 private:
  TInputDecoder decoder_;
  std::int64_t clock_ms_ = 0;  // the sum of the elapsed times
  std::int64_t last_down_ms_ = -1'000'000;
  TPoint last_down_where_{-1, -1};
};

}  // namespace slx
