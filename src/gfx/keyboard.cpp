/*
 * Serves a key without a character in two calls: Left gives 0, then its scan code 75.
 */
#include "gfx/keyboard.h"

namespace slx {

int TKeyboard::ReadKey(const std::function<TKeyEvent()>& wait) {
  if (pending_scan_) {
    const std::uint8_t code = *pending_scan_;
    pending_scan_.reset();
    return code;
  }
  const TKeyEvent event = wait();
  if (event.Char != 0) return event.Char;
  pending_scan_ = event.Scan;
  return 0;
}

}  // namespace slx
