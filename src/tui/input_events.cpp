/*
 * Turns decoded terminal input into the events that views handle. EventOf maps one input without
 * any memory of earlier ones, while TInputEvents::Feed runs the decoder, drops inputs that yield
 * no event and marks double clicks from its own running clock. That clock advances only by the
 * elapsed times passed in, so the caller must report them on each call.
 */
#include "tui/input_events.h"

#include "tui/text.h"

namespace slx {
namespace {

TKey NamedKey(TKeyName key) {
  switch (key) {
    case TKeyName::Esc:
      return kbEsc;
    case TKeyName::Enter:
      return kbEnter;
    case TKeyName::Tab:
      return kbTab;
    case TKeyName::ShiftTab:
      return kbShiftTab;
    case TKeyName::Backspace:
      return kbBack;
    case TKeyName::Up:
      return kbUp;
    case TKeyName::Down:
      return kbDown;
    case TKeyName::Left:
      return kbLeft;
    case TKeyName::Right:
      return kbRight;
    case TKeyName::Home:
      return kbHome;
    case TKeyName::End:
      return kbEnd;
    case TKeyName::PageUp:
      return kbPgUp;
    case TKeyName::PageDown:
      return kbPgDn;
    case TKeyName::Insert:
      return kbIns;
    case TKeyName::Delete:
      return kbDel;
    case TKeyName::F1:
      return kbF1;
    case TKeyName::F2:
      return kbF2;
    case TKeyName::F3:
      return kbF3;
    case TKeyName::F4:
      return kbF4;
    case TKeyName::F5:
      return kbF5;
    case TKeyName::F6:
      return kbF6;
    case TKeyName::F7:
      return kbF7;
    case TKeyName::F8:
      return kbF8;
    case TKeyName::F9:
      return kbF9;
    case TKeyName::F10:
      return kbF10;
    case TKeyName::F11:
      return kbF11;
    case TKeyName::F12:
      return kbF12;
    // EventOf deals with these three before it calls NamedKey. They are listed instead of a
    // default so that a compiler can warn about a name added later.
    case TKeyName::Char:
    case TKeyName::Mouse:
    case TKeyName::ModeReport:
      break;
  }
  return kbNoKey;
}

TEvent MouseOf(const TMouseReport& m) {
  const TPoint where{m.x, m.y};
  switch (m.Action) {
    case TMouseAction::WheelUp:
    case TMouseAction::WheelDown: {
      TEvent e = MouseEvent(evMouseWheel, where, 0);
      e.Wheel = m.Action == TMouseAction::WheelDown ? 1 : -1;
      return e;
    }
    case TMouseAction::Release:
      return MouseEvent(evMouseUp, where, 0);
    case TMouseAction::Press:
    case TMouseAction::Move:
      break;
  }
  // A button number other than 0, 1 or 2 gives an empty mask, and the press or move is still
  // reported.
  const std::uint8_t buttons = m.Button == 0   ? mbLeftButton
                               : m.Button == 1 ? mbMiddleButton
                               : m.Button == 2 ? mbRightButton
                                               : 0;
  return MouseEvent(m.Action == TMouseAction::Press ? evMouseDown : evMouseMove, where, buttons);
}

}  // namespace

std::optional<TEvent> EventOf(const TTermInput& input) {
  if (input.Key == TKeyName::Mouse) return MouseOf(input.Mouse);
  if (input.Key == TKeyName::ModeReport) return std::nullopt;  // an answer, not a key
  if (input.Key != TKeyName::Char) return KeyEvent(NamedKey(input.Key));
  const char32_t c = input.Ch;
  if (c == 0) return std::nullopt;  // Ctrl+Space
  // For example, Ctrl+A arrives as 1 and gives key code 1 and character 1.
  if (c < 0x20) {                   // Ctrl+letter: key code and character are the control code
    TEvent e = KeyEvent(static_cast<TKey>(c));
    e.CharCode = c;
    return e;
  }
  if (input.Alt) {
    // An Alt combination without a code falls through to the plain character below.
    if (const TKey alt = GetAltCode(c); alt != kbNoKey) {
      TEvent e = KeyEvent(alt);
      e.CharCode = 0;
      return e;
    }
  }
  return CharEvent(VisibleChar(c));
}

std::vector<TEvent> TInputEvents::Feed(std::string_view bytes, std::chrono::milliseconds elapsed) {
  // Advanced before decoding, so the events of one call share one time: two presses in the same
  // cell within one batch count as a double click.
  clock_ms_ += elapsed.count();
  std::vector<TEvent> out;
  for (const TTermInput& input : decoder_.Feed(bytes, elapsed)) {
    std::optional<TEvent> e = EventOf(input);
    if (!e) continue;
    if (e->What == evMouseDown) {
      e->Double = clock_ms_ - last_down_ms_ <= kDoubleClick.count() && last_down_where_ == e->Where;
      // After a double click the time is pushed far back so that a third press starts a new pair.
      // Presses in one cell at 1000, 1300 and 1500 ms give plain, double, plain; without this the
      // third would be double too.
      last_down_ms_ = e->Double ? -1'000'000 : clock_ms_;
      last_down_where_ = e->Where;
    }
    out.push_back(*e);
  }
  return out;
}

}  // namespace slx
