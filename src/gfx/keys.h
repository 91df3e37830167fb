// Key events as the presenters deliver them, and the PC scan codes the views see.
#pragma once

#include <cstdint>
#include <optional>

namespace slx {

// One key press. Char is the key's character (1..255), or 0 for a key without one; then Scan is
// its PC scan code. Scan may also be set for a key with a character; it is then not delivered.
struct TKeyEvent {
  std::uint8_t Char = 0;
  std::uint8_t Scan = 0;
  friend constexpr bool operator==(TKeyEvent, TKeyEvent) = default;
};

// Scan codes of the keys without a character.
namespace scan {
inline constexpr std::uint8_t ShiftTab = 15;
inline constexpr std::uint8_t F1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t F10 = 68;
inline constexpr std::uint8_t Home = 71;
inline constexpr std::uint8_t Up = 72;
inline constexpr std::uint8_t PgUp = 73;
inline constexpr std::uint8_t Left = 75;
inline constexpr std::uint8_t Right = 77;
inline constexpr std::uint8_t End = 79;
inline constexpr std::uint8_t Down = 80;
inline constexpr std::uint8_t PgDn = 81;
inline constexpr std::uint8_t Ins = 82;
inline constexpr std::uint8_t Del = 83;
inline constexpr std::uint8_t F11 = 133;
inline constexpr std::uint8_t F12 = 134;
inline constexpr std::uint8_t AltX = 45;
}  // namespace scan

// Character codes the views and the decoders use.
namespace key {
inline constexpr std::uint8_t Backspace = 8;
inline constexpr std::uint8_t Tab = 9;
inline constexpr std::uint8_t Enter = 13;
inline constexpr std::uint8_t Esc = 27;
}  // namespace key

constexpr TKeyEvent CharKey(std::uint8_t c) { return {c, 0}; }
constexpr TKeyEvent ScanKey(std::uint8_t code) { return {0, code}; }
inline constexpr TKeyEvent kEscKey = CharKey(key::Esc);

// F1..F12 by number; nullopt for other numbers.
std::optional<TKeyEvent> FunctionKey(int n);

// Alt with a letter (either case) gives the letter key's scan code, Alt with a digit 120..129
// (1..9, 0), Alt with '-' 130 and '=' 131; nullopt for other characters.
std::optional<TKeyEvent> AltKey(char c);

}  // namespace slx
