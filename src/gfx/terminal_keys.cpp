/*
 * Turns decoded terminal input into the key events the views read, and queues them. Bytes go
 * through the decoder to Take, which hands mouse and mode reports to their callbacks and appends
 * the keys to ready_; Wait and Poll take from the front of that queue and read the terminal only
 * when it is empty. Bytes left over from the probe have to be preloaded before the first wait to
 * keep their place in the order.
 */
#include "gfx/terminal_keys.h"

#include <algorithm>
#include <optional>
#include <string>

namespace slx {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

std::optional<TKeyEvent> NamedKeyEvent(TKeyName key) {
  switch (key) {
    case TKeyName::Esc:
      return kEscKey;
    case TKeyName::Enter:
      return CharKey(key::Enter);
    case TKeyName::Tab:
      return CharKey(key::Tab);
    case TKeyName::Backspace:
      return CharKey(key::Backspace);
    case TKeyName::ShiftTab:
      return ScanKey(scan::ShiftTab);
    case TKeyName::Up:
      return ScanKey(scan::Up);
    case TKeyName::Down:
      return ScanKey(scan::Down);
    case TKeyName::Left:
      return ScanKey(scan::Left);
    case TKeyName::Right:
      return ScanKey(scan::Right);
    case TKeyName::Home:
      return ScanKey(scan::Home);
    case TKeyName::End:
      return ScanKey(scan::End);
    case TKeyName::PageUp:
      return ScanKey(scan::PgUp);
    case TKeyName::PageDown:
      return ScanKey(scan::PgDn);
    case TKeyName::Insert:
      return ScanKey(scan::Ins);
    case TKeyName::Delete:
      return ScanKey(scan::Del);
    case TKeyName::Char:
    case TKeyName::Mouse:
    case TKeyName::ModeReport:
      return std::nullopt;
    // Counts from F1, so F3 gives 3. This needs the function keys to be consecutive in TKeyName,
    // and a new name without a case of its own would land here.
    default:  // F1..F12
      return FunctionKey(static_cast<int>(key) - static_cast<int>(TKeyName::F1) + 1);
  }
}

TKeyEvent CharKeyEvent(char32_t ch) {
  if (ch == 0) return ScanKey(3);  // Ctrl+@ has no character either
  return CharKey(ch < 0x80 ? static_cast<std::uint8_t>(ch) : '?');
}

// AppendKeyEvents dereferences AltKey's result for these without a check, so a character added
// here needs an Alt form there.
bool IsAltable(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

void AppendKeyEvents(const TTermInput& input, std::vector<TKeyEvent>& out) {
  if (input.Key == TKeyName::Mouse || input.Key == TKeyName::ModeReport) return;
  if (input.Key == TKeyName::Char && input.Alt && IsAltable(input.Ch)) {
    out.push_back(*AltKey(static_cast<char>(input.Ch)));
    return;
  }
  if (input.Alt) out.push_back(kEscKey);  // ESC before a key without an Alt form
  // NamedKeyEvent cannot give nullopt here: the reports returned above and Char takes the other
  // branch.
  out.push_back(input.Key == TKeyName::Char ? CharKeyEvent(input.Ch) : *NamedKeyEvent(input.Key));
}

void TTerminalKeys::Take(const std::vector<TTermInput>& inputs) {
  std::vector<TKeyEvent> keys;
  // Callbacks run during this loop, before the keys of the same batch reach ready_.
  for (const TTermInput& input : inputs) {
    if (input.Key == TKeyName::Mouse && on_pointer_) on_pointer_(input.Mouse);
    if (input.Key == TKeyName::ModeReport && on_mode_) on_mode_(input.Mode);
    AppendKeyEvents(input, keys);
  }
  ready_.insert(ready_.end(), keys.begin(), keys.end());
}

void TTerminalKeys::Preload(std::string_view bytes) { Take(decoder_.Feed(bytes, milliseconds{0})); }

TKeyEvent TTerminalKeys::Wait(const std::function<bool()>& idle) {
  while (ready_.empty()) {
    const std::optional<milliseconds> left = decoder_.TimeLeft();
    const milliseconds timeout = left ? std::min(*left, kIdlePeriod) : kIdlePeriod;
    const Clock::time_point start = Clock::now();
    bool closed = false;
    const std::string bytes = terminal_.Read(timeout, closed);
    const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    Take(decoder_.Feed(bytes, elapsed));
    if (closed && ready_.empty()) return kEscKey;  // hung up: the view must end
    // Bytes that make no key, such as a mouse report, restart the wait without calling idle.
    if (bytes.empty() && ready_.empty() && idle && !idle()) return kEscKey;
  }
  const TKeyEvent key = ready_.front();
  ready_.pop_front();
  return key;
}

// Makes at most one read, so it can return nullopt before wait is over: with 30 ms left in the
// decoder and a wait of 100, the read is given only 30. A key and a set closed can come back
// together.
std::optional<TKeyEvent> TTerminalKeys::Poll(milliseconds wait, bool& closed) {
  closed = false;
  if (ready_.empty()) {
    const std::optional<milliseconds> left = decoder_.TimeLeft();
    const Clock::time_point start = Clock::now();
    const std::string bytes = terminal_.Read(left ? std::min(*left, wait) : wait, closed);
    Take(decoder_.Feed(bytes, std::chrono::duration_cast<milliseconds>(Clock::now() - start)));
  }
  if (ready_.empty()) return std::nullopt;
  const TKeyEvent key = ready_.front();
  ready_.pop_front();
  return key;
}

void TTerminalKeys::Discard() {
  // Bounded: a key held down must not keep the caller here.
  constexpr int kMaxReads = 64;
  for (int i = 0; i < kMaxReads; ++i) {
    bool closed = false;
    if (terminal_.Read(milliseconds{0}, closed).empty() || closed) break;
  }
  // A fresh decoder forgets a half-read sequence, which the next bytes would otherwise continue;
  // the callbacks stay set.
  decoder_ = TInputDecoder{};
  ready_.clear();
}

}  // namespace slx
