// The keys of a terminal as the views read them: the terminal layer's neutral key values turned
// into the character / scan-code pairs of ReadKey. The terminal itself, its queries and the
// decoder of its bytes live in src/term.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "gfx/keys.h"
#include "term/input_decoder.h"
#include "term/probe.h"
#include "term/terminal_device.h"

namespace slx {

// The key events of one decoded input: none for a mouse report or a mode report; Esc and then the
// key for an Alt combination that has no scan code of its own (ESC + is Esc, then +); a character
// beyond ASCII is '?', since no key of the views has one.
void AppendKeyEvents(const TTermInput& input, std::vector<TKeyEvent>& out);

// Keys from a terminal: bytes through the decoder, a lone Esc after its timeout.
class TTerminalKeys {
 public:
  explicit TTerminalKeys(TTerminalDevice& terminal) : terminal_(terminal) {}

  // Bytes that arrived before (during the probe), to be decoded first.
  void Preload(std::string_view bytes);

  // Blocks until the next key; a terminal that went away gives Esc. `idle` is called about every
  // kIdlePeriod while nothing arrives, and at once when a signal wakes the wait (the presenters
  // look for a changed window size, a continue after a stop and a stop request there); when it
  // returns false the wait ends with Esc.
  static constexpr std::chrono::milliseconds kIdlePeriod{200};
  TKeyEvent Wait(const std::function<bool()>& idle);

  // A key that is ready or arrives within `wait` (a signal ends the wait early); nullopt when
  // none did. `closed` is set when the terminal went away.
  std::optional<TKeyEvent> Poll(std::chrono::milliseconds wait, bool& closed);

  // Called with every mouse report as it is decoded (a key is never made of one); empty: dropped.
  void OnPointer(std::function<void(const TMouseReport&)> report) {
    on_pointer_ = std::move(report);
  }

  // Called with the terminal's answers to mode requests; empty: dropped.
  void OnModeReport(std::function<void(const TModeReport&)> report) {
    on_mode_ = std::move(report);
  }

  // Drops everything typed and not taken yet: decoded keys, an unfinished sequence and the bytes
  // the terminal holds, so none of it reaches whoever reads the terminal next.
  void Discard();

 private:
  void Take(const std::vector<TTermInput>& inputs);

  TTerminalDevice& terminal_;
  TInputDecoder decoder_;
  std::deque<TKeyEvent> ready_;
  std::function<void(const TMouseReport&)> on_pointer_;
  std::function<void(const TModeReport&)> on_mode_;
};

}  // namespace slx
