// Turns the bytes a terminal sends into key events. Pure: it is handed the bytes and the time that
// passed since the previous call, and never touches a device, so a table of inputs tests it.
//
// Understood: plain characters (DEL becomes Backspace 8, LF becomes Enter 13, a UTF-8 character
// beyond ASCII becomes '?'); CSI and SS3 cursor keys, Home/End/Ins/Del/PgUp/PgDn, F1..F12 in the
// usual xterm, rxvt and Linux console forms, with modifier parameters ignored; ESC followed by a
// letter or digit as Alt with that key (ESC x is Alt+X). A lone ESC becomes Esc once no further
// byte has arrived within kEscTimeout. Terminal replies (device attributes, APC answers of the
// graphics protocol) are swallowed.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/keys.h"

namespace slx {

class TKeyDecoder {
 public:
  static constexpr std::chrono::milliseconds kEscTimeout{100};

  // Decodes `bytes`, which arrived `elapsed` after the previous call. An unfinished sequence from
  // before is first completed as it stands if it has waited kEscTimeout; otherwise the new bytes
  // continue it. Call with no bytes when a wait for input ran out.
  std::vector<TKeyEvent> Feed(std::string_view bytes, std::chrono::milliseconds elapsed);

  // How long to wait for more input before calling Feed again with no bytes; nullopt when
  // nothing is unfinished (wait as long as it takes).
  std::optional<std::chrono::milliseconds> TimeLeft() const;

 private:
  void Decode(std::vector<TKeyEvent>& out);
  void Complete(std::vector<TKeyEvent>& out);

  std::string pending_;                  // bytes of a sequence not yet complete
  std::chrono::milliseconds waited_{0};  // time since the last byte of pending_ arrived
};

}  // namespace slx
