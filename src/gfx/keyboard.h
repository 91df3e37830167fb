// The keyboard as the views read it: a key's character, or 0 and then its scan code.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "gfx/keys.h"

namespace slx {

// Owned by the application for the whole run and handed to each graphics session, because a scan
// code left pending by one view is the first key of the next. This is the one place where a key
// event is split into character and scan code.
class TKeyboard {
 public:
  TKeyboard() = default;
  TKeyboard(const TKeyboard&) = delete;
  TKeyboard& operator=(const TKeyboard&) = delete;

  // A pending scan code is returned at once, without calling `wait`. Otherwise `wait` is called
  // once (it may block until a key arrives): a key with a character gives the character; a key
  // without one gives 0 and keeps its scan code pending for the next call.
  int ReadKey(const std::function<TKeyEvent()>& wait);

  // True while a scan code waits to be returned.
  bool KeyPending() const { return pending_scan_.has_value(); }
  std::optional<std::uint8_t> PendingScan() const { return pending_scan_; }

 private:
  std::optional<std::uint8_t> pending_scan_;  // set iff the last key had no character
};

}  // namespace slx
