/*
 * Builds event values and converts between characters and Alt key codes. The two lookup strings
 * serve both directions, so GetAltChar undoes GetAltCode for letters and digits, apart from case.
 * HotKeyMatches relies on that conversion to compare a key press with a hot letter.
 */
#include "tui/event.h"

#include <string_view>

#include "tui/text.h"

namespace slx {

namespace {
// Letters in scan-code order: index = scan code - 0x10; '.' marks codes that are no letter.
constexpr std::string_view kAltLetters = "QWERTYUIOP....ASDFGHJKL.....ZXCVBNM";
// Index = scan code - 0x78; '0' stands last, so its code is 0x81.
constexpr std::string_view kAltDigits = "1234567890";
}  // namespace

TEvent KeyEvent(TKey code) {
  TEvent e;
  e.What = evKeyDown;
  e.KeyCode = code;
  // The low byte is the character: kbEnter (0x1C0D) gives 0x0D, kbF10 (0x4400) gives 0.
  e.CharCode = static_cast<char32_t>(code & 0xFF);
  return e;
}

TEvent CharEvent(char32_t ch) {
  TEvent e;
  e.What = evKeyDown;
  e.KeyCode = kbNoKey;
  e.CharCode = ch;
  return e;
}

TEvent MouseEvent(std::uint16_t what, TPoint where, std::uint8_t buttons) {
  TEvent e;
  e.What = what;
  e.Where = where;
  e.Buttons = buttons;
  return e;
}

TEvent CommandEvent(std::uint16_t command, const void* source) {
  TEvent e;
  e.What = evCommand;
  e.Command = command;
  e.InfoPtr = source;
  return e;
}

TEvent ResizeEvent(int columns, int rows) {
  TEvent e;
  e.What = evResize;
  e.NewSize = {columns, rows};
  return e;
}

TKey GetAltCode(char32_t ch) {
  if (ch == U' ') return kbAltSpace;
  if (ch == U'-') return kbAltMinus;
  if (ch == U'=') return kbAltEqual;
  ch = ToUpper(ch);
  if (ch >= U'A' && ch <= U'Z') {
    // Every letter A to Z is in the table, so the search cannot fail: 'X' is at index 0x1D, and
    // 0x10 + 0x1D gives 0x2D00, kbAltX.
    const auto p = kAltLetters.find(static_cast<char>(ch));
    return static_cast<TKey>((0x10 + p) << 8);
  }
  if (ch >= U'0' && ch <= U'9') {
    const auto p = kAltDigits.find(static_cast<char>(ch));
    return static_cast<TKey>((0x78 + p) << 8);
  }
  return kbNoKey;
}

char32_t GetAltChar(TKey code) {
  if (code == kbAltSpace) return U' ';
  if (code == kbAltMinus) return U'-';
  if (code == kbAltEqual) return U'=';
  if ((code & 0xFF) != 0) return 0;
  const int scan = code >> 8;
  if (scan >= 0x10 && scan < 0x10 + static_cast<int>(kAltLetters.size())) {
    const char c = kAltLetters[static_cast<std::size_t>(scan - 0x10)];
    return c == '.' ? 0 : static_cast<char32_t>(c);
  }
  if (scan >= 0x78 && scan <= 0x81) return static_cast<char32_t>(kAltDigits[scan - 0x78]);
  return 0;
}

bool HotKeyMatches(char32_t hot, const TEvent& event, bool alone) {
  if (hot == 0 || event.What != evKeyDown) return false;
  if (hot == U'\u2261') return event.KeyCode == kbAltSpace;
  const char32_t want = ToUpper(hot);
  // An Alt letter or digit is decided here, match or not. Alt+Space falls through and fails below,
  // since its key code is not kbNoKey.
  if (const char32_t alt = GetAltChar(event.KeyCode); alt != 0 && alt != U' ') return alt == want;
  // The lower bound of 0x20 keeps control characters from counting as typed letters.
  if (alone && event.KeyCode == kbNoKey && event.CharCode >= 0x20)
    return ToUpper(event.CharCode) == want;
  return false;
}

}  // namespace slx
