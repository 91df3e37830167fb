/*
 * Maps function key numbers and Alt combinations to events that carry just a scan code, with
 * nullopt for the rest.
 */
#include "gfx/keys.h"

#include <array>

namespace slx {
namespace {

// Scan codes of the letter keys a..z on the PC keyboard (US positions).
constexpr std::array<std::uint8_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                      36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                      31, 20, 22, 47, 17, 45, 21, 44};

}  // namespace

std::optional<TKeyEvent> FunctionKey(int n) {
  // F1..F10 are consecutive, so F5 gives 59 + 5 - 1 = 63.
  if (n >= 1 && n <= 10) return ScanKey(static_cast<std::uint8_t>(scan::F1 + n - 1));
  if (n == 11) return ScanKey(scan::F11);
  if (n == 12) return ScanKey(scan::F12);
  return std::nullopt;
}

std::optional<TKeyEvent> AltKey(char c) {
  // Folding the case lets one table serve both: 'X' becomes 'x', index 23, scan code 45, the same
  // as scan::AltX.
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (c >= 'a' && c <= 'z') return ScanKey(kLetterScan[static_cast<std::size_t>(c - 'a')]);
  if (c >= '1' && c <= '9') return ScanKey(static_cast<std::uint8_t>(120 + (c - '1')));
  if (c == '0') return ScanKey(129);
  if (c == '-') return ScanKey(130);
  if (c == '=') return ScanKey(131);
  return std::nullopt;
}

}  // namespace slx
