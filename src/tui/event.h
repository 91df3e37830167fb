// Events: small values that the event loop hands to the views. Key codes follow the PC keyboard's
// scan-code scheme (scan code in the high byte, character in the low byte), the codes a PC BIOS
// gives for these keys, so kbAltX is 0x2D00 and kbF10 0x4400.
#pragma once

#include <cstdint>

#include "tui/geometry.h"

namespace slx {

// TEvent::What
inline constexpr std::uint16_t evNothing = 0x0000;
inline constexpr std::uint16_t evMouseDown = 0x0001;
inline constexpr std::uint16_t evMouseUp = 0x0002;
inline constexpr std::uint16_t evMouseMove = 0x0004;
inline constexpr std::uint16_t evMouseAuto = 0x0008;
inline constexpr std::uint16_t evMouseWheel = 0x0020;
inline constexpr std::uint16_t evKeyDown = 0x0010;
inline constexpr std::uint16_t evCommand = 0x0100;
inline constexpr std::uint16_t evBroadcast = 0x0200;
inline constexpr std::uint16_t evResize = 0x0400;  // the terminal changed its size
inline constexpr std::uint16_t evMouse =
    evMouseDown | evMouseUp | evMouseMove | evMouseAuto | evMouseWheel;
inline constexpr std::uint16_t evKeyboard = evKeyDown;
inline constexpr std::uint16_t evMessage = evCommand | evBroadcast;

// Mouse buttons
inline constexpr std::uint8_t mbLeftButton = 0x01;
inline constexpr std::uint8_t mbRightButton = 0x02;
inline constexpr std::uint8_t mbMiddleButton = 0x04;

using TKey = std::uint16_t;

inline constexpr TKey kbNoKey = 0x0000;
inline constexpr TKey kbEsc = 0x011B;
inline constexpr TKey kbAltSpace = 0x0200;
inline constexpr TKey kbBack = 0x0E08;
inline constexpr TKey kbTab = 0x0F09;
inline constexpr TKey kbShiftTab = 0x0F00;
inline constexpr TKey kbEnter = 0x1C0D;
inline constexpr TKey kbCtrlEnter = 0x1C0A;
inline constexpr TKey kbF1 = 0x3B00;
inline constexpr TKey kbF2 = 0x3C00;
inline constexpr TKey kbF3 = 0x3D00;
inline constexpr TKey kbF4 = 0x3E00;
inline constexpr TKey kbF5 = 0x3F00;
inline constexpr TKey kbF6 = 0x4000;
inline constexpr TKey kbF7 = 0x4100;
inline constexpr TKey kbF8 = 0x4200;
inline constexpr TKey kbF9 = 0x4300;
inline constexpr TKey kbF10 = 0x4400;
inline constexpr TKey kbF11 = 0x8500;
inline constexpr TKey kbF12 = 0x8600;
inline constexpr TKey kbHome = 0x4700;
inline constexpr TKey kbUp = 0x4800;
inline constexpr TKey kbPgUp = 0x4900;
inline constexpr TKey kbLeft = 0x4B00;
inline constexpr TKey kbRight = 0x4D00;
inline constexpr TKey kbEnd = 0x4F00;
inline constexpr TKey kbDown = 0x5000;
inline constexpr TKey kbPgDn = 0x5100;
inline constexpr TKey kbIns = 0x5200;
inline constexpr TKey kbDel = 0x5300;

inline constexpr TKey kbAltQ = 0x1000, kbAltW = 0x1100, kbAltE = 0x1200, kbAltR = 0x1300,
                      kbAltT = 0x1400, kbAltY = 0x1500, kbAltU = 0x1600, kbAltI = 0x1700,
                      kbAltO = 0x1800, kbAltP = 0x1900, kbAltA = 0x1E00, kbAltS = 0x1F00,
                      kbAltD = 0x2000, kbAltF = 0x2100, kbAltG = 0x2200, kbAltH = 0x2300,
                      kbAltJ = 0x2400, kbAltK = 0x2500, kbAltL = 0x2600, kbAltZ = 0x2C00,
                      kbAltX = 0x2D00, kbAltC = 0x2E00, kbAltV = 0x2F00, kbAltB = 0x3000,
                      kbAltN = 0x3100, kbAltM = 0x3200;
inline constexpr TKey kbAlt1 = 0x7800, kbAlt2 = 0x7900, kbAlt3 = 0x7A00, kbAlt4 = 0x7B00,
                      kbAlt5 = 0x7C00, kbAlt6 = 0x7D00, kbAlt7 = 0x7E00, kbAlt8 = 0x7F00,
                      kbAlt9 = 0x8000, kbAlt0 = 0x8100, kbAltMinus = 0x8200, kbAltEqual = 0x8300;

struct TEvent {
  std::uint16_t What = evNothing;
  // evKeyDown: KeyCode is the key (kbNoKey for a plain character), CharCode the character typed
  // (0 for keys without one, such as arrows or Alt+letter).
  TKey KeyCode = kbNoKey;
  char32_t CharCode = 0;
  // evMouse*: position in screen coordinates; Buttons held (mbLeftButton ...).
  TPoint Where{};
  std::uint8_t Buttons = 0;
  bool Double = false;  // second click of a double click
  int Wheel = 0;        // evMouseWheel: -1 up, +1 down
  // evCommand, evBroadcast
  std::uint16_t Command = 0;
  const void* InfoPtr = nullptr;  // the view that sent the command, or null
  // evResize: the new screen size (columns, rows)
  TPoint NewSize{};
};

// Event constructors, for the backends and for tests.
TEvent KeyEvent(TKey code);     // a key from the table above (character filled in)
TEvent CharEvent(char32_t ch);  // a typed character
TEvent MouseEvent(std::uint16_t what, TPoint where, std::uint8_t buttons = mbLeftButton);
TEvent CommandEvent(std::uint16_t command, const void* source = nullptr);
TEvent ResizeEvent(int columns, int rows);

// The Alt key code for a letter or digit (case-insensitive), kbAltSpace for ' ', else kbNoKey.
TKey GetAltCode(char32_t ch);
// The upper-case letter or digit of an Alt key code, ' ' for kbAltSpace, else 0.
char32_t GetAltChar(TKey code);

// Whether a key event chooses the hot letter `hot`: Alt+letter always, the letter alone only when
// `alone` is allowed. The hot character U+2261 ("≡") answers Alt+Space.
bool HotKeyMatches(char32_t hot, const TEvent& event, bool alone);

}  // namespace slx
