// Turns the bytes a terminal sends into neutral key and mouse values. Pure: it is handed the bytes
// and the time that passed since the previous call and never touches a device, so a table of
// inputs tests it. The text interface maps the values to its events, the graphics views to
// character / scan-code pairs.
//
// Understood: UTF-8 text (a malformed byte sequence gives one U+FFFD per maximal broken part);
// Enter, Tab, Backspace (DEL and BS), Ctrl+letter; CSI and SS3 keys of xterm-like terminals, rxvt
// and the Linux console (arrows, Home/End, Ins/Del, PgUp/PgDn, F1..F12, Shift-Tab, the keypad in
// application mode, CSI u), modifier parameters ignored; ESC before a key as Alt with that key;
// SGR (1006) and X10 mouse reports; the answer to a private mode request (CSI ? n ; s $ y).
// Other terminal replies (device attributes, APC answers of the graphics protocol) give nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace slx {

// A lone ESC is told from the start of a sequence by time: when no further byte came within this,
// what is pending is taken as typed (ESC alone is Esc, ESC O is Alt+O, ...). A terminal writes a
// whole sequence at once, so locally its bytes arrive together; over a network link they may come
// in pieces some tens of milliseconds apart. 100 ms covers that, and is still below the gap at
// which a person notices that Esc took effect late.
inline constexpr std::chrono::milliseconds kEscTimeout{100};

enum class TKeyName : std::uint8_t {
  Char,  // TTermInput::ch is the character
  Esc,
  Enter,
  Tab,
  ShiftTab,
  Backspace,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Mouse,       // TTermInput::mouse is the report
  ModeReport,  // the terminal's answer to a mode request (DECRQM): TTermInput::Mode
};

enum class TMouseAction : std::uint8_t { Press, Release, Move, WheelUp, WheelDown };

struct TMouseReport {
  TMouseAction Action = TMouseAction::Press;
  int Button = 0;  // 0 left, 1 middle, 2 right, 3 none (a release, a move without a button)
  int x = 0;       // cell, 0-based; may lie outside the screen
  int y = 0;
  friend bool operator==(const TMouseReport&, const TMouseReport&) = default;
};

// A terminal's answer to a private mode request: the mode and its state (0 not recognised,
// 1 set, 2 reset, 3 permanently set, 4 permanently reset).
struct TModeReport {
  int Number = 0;
  int State = 0;
  friend bool operator==(const TModeReport&, const TModeReport&) = default;
};

// One key press or mouse report.
struct TTermInput {
  TKeyName Key = TKeyName::Char;
  // key == Char: the character; a control code below 0x20 for Ctrl+letter (0 for Ctrl+Space),
  // U+FFFD for bytes that are no character.
  char32_t Ch = 0;
  bool Alt = false;      // typed with ESC before it (the Alt key)
  TMouseReport Mouse{};  // key == Mouse
  TModeReport Mode{};    // key == ModeReport
  friend bool operator==(const TTermInput&, const TTermInput&) = default;
};

// F1..F12 by number (1..12).
TKeyName FunctionKeyName(int n);

class TInputDecoder {
 public:
  // Decodes `bytes`, which arrived `elapsed` after the previous call. An unfinished sequence from
  // before is first completed as it stands if it has waited kEscTimeout; otherwise the new bytes
  // continue it. Call with no bytes when a wait for input ran out. How the bytes are split over
  // calls does not change the result while they come within the timeout.
  std::vector<TTermInput> Feed(std::string_view bytes, std::chrono::milliseconds elapsed);

  // True while something unfinished waits for more bytes or for the timeout.
  bool Pending() const { return !pending_.empty() || state_ != State::Normal; }

  // How long to wait for more input before calling Feed again with no bytes; nullopt when
  // nothing is unfinished (wait as long as it takes).
  std::optional<std::chrono::milliseconds> TimeLeft() const;

 private:
  enum class State : std::uint8_t {
    Normal,
    SkipSequence,  // an overlong CSI or SS3: its parameter bytes are dropped as they come
    Reply,         // inside an APC reply: dropped up to its terminator
  };
  void Decode(std::vector<TTermInput>& out);
  void Complete(std::vector<TTermInput>& out);

  std::string pending_;  // bytes of a sequence not yet complete
  State state_ = State::Normal;
  std::chrono::milliseconds waited_{0};  // time since the last byte arrived
};

}  // namespace slx
