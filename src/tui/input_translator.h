// Turns the bytes a terminal sends into key and mouse events. Pure: it is given the bytes and the
// time that passed since the previous call, never a terminal, so a table of cases tests it.
//
// Understood: UTF-8 text; Enter, Tab, Backspace; CSI and SS3 sequences of xterm-like terminals
// (arrows, Home/End, Ins/Del, PgUp/PgDn, F1-F12, Shift-Tab, modifiers ignored); Alt+key as an
// ESC prefix; SGR (1006) and X10 mouse reports. A lone Esc is told from the start of a sequence
// by time: when kEscTimeoutMs pass with the sequence incomplete, what is pending is taken as
// typed (ESC alone is Esc, ESC O is Alt+O, ...).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/event.h"

namespace slx {

class TInputTranslator {
 public:
  static constexpr int kEscTimeoutMs = 50;
  static constexpr int kDoubleClickMs = 400;

  // bytes: what arrived (may be empty); elapsed_ms: time since the previous call. Returns the
  // events completed by now, in order.
  std::vector<TEvent> Feed(std::string_view bytes, int elapsed_ms);
  // True while an incomplete sequence waits for more bytes or for the timeout.
  bool Pending() const { return !buffer_.empty(); }

 private:
  // Parses one event from the front of buffer_. Returns the bytes consumed, 0 when incomplete.
  std::size_t ParseOne(bool flush, std::vector<TEvent>& out);
  std::size_t ParseCsi(bool flush, std::vector<TEvent>& out);
  void EmitMouse(std::uint16_t what, int button_bits, int x, int y, std::vector<TEvent>& out);

  std::string buffer_;
  std::int64_t clock_ms_ = 0;
  std::int64_t last_down_ms_ = -1'000'000;
  TPoint last_down_where_{-1, -1};
};

}  // namespace slx
