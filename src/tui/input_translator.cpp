#include "tui/input_translator.h"

#include <algorithm>

#include "tui/text.h"

namespace slx {

namespace {

// The largest number a sequence parameter is read as.
constexpr int kMaxParameter = 1 << 16;
// An unfinished sequence longer than this is dropped: a terminal's are far shorter, and bytes that
// never end one must not pile up (each read would scan them all again).
constexpr std::size_t kMaxSequence = 64;

// Length of the UTF-8 sequence a lead byte starts, 0 for a byte that cannot start one.
std::size_t Utf8Length(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 0;
}

TKey TildeKey(int code) {
  switch (code) {
    case 1:
    case 7:
      return kbHome;
    case 2:
      return kbIns;
    case 3:
      return kbDel;
    case 4:
    case 8:
      return kbEnd;
    case 5:
      return kbPgUp;
    case 6:
      return kbPgDn;
    case 11:
      return kbF1;
    case 12:
      return kbF2;
    case 13:
      return kbF3;
    case 14:
      return kbF4;
    case 15:
      return kbF5;
    case 17:
      return kbF6;
    case 18:
      return kbF7;
    case 19:
      return kbF8;
    case 20:
      return kbF9;
    case 21:
      return kbF10;
    case 23:
      return kbF11;
    case 24:
      return kbF12;
    default:
      return kbNoKey;
  }
}

TKey FinalKey(char final) {
  switch (final) {
    case 'A':
      return kbUp;
    case 'B':
      return kbDown;
    case 'C':
      return kbRight;
    case 'D':
      return kbLeft;
    case 'H':
      return kbHome;
    case 'F':
      return kbEnd;
    case 'P':
      return kbF1;
    case 'Q':
      return kbF2;
    case 'R':
      return kbF3;
    case 'S':
      return kbF4;
    case 'Z':
      return kbShiftTab;
    case 'M':
      return kbEnter;  // keypad Enter in application mode (SS3 M)
    default:
      return kbNoKey;
  }
}

TEvent ControlKey(unsigned char b) {
  switch (b) {
    case '\r':
    case '\n':
      return KeyEvent(kbEnter);
    case '\t':
      return KeyEvent(kbTab);
    case 0x08:
    case 0x7F:
      return KeyEvent(kbBack);
    case 0x1B:
      return KeyEvent(kbEsc);
    default: {
      TEvent e = KeyEvent(b);  // Ctrl+letter: key code and character are the control code
      e.CharCode = b;
      return e;
    }
  }
}

}  // namespace

std::vector<TEvent> TInputTranslator::Feed(std::string_view bytes, int elapsed_ms) {
  std::vector<TEvent> out;
  clock_ms_ += elapsed_ms;
  // What waited longer than the timeout is complete as it stands.
  if (elapsed_ms >= kEscTimeoutMs) {
    while (!buffer_.empty()) buffer_.erase(0, ParseOne(true, out));
  }
  buffer_.append(bytes);
  while (!buffer_.empty()) {
    const std::size_t n = ParseOne(false, out);
    if (n == 0) break;
    buffer_.erase(0, n);
  }
  return out;
}

void TInputTranslator::EmitMouse(std::uint16_t what, int bits, int x, int y,
                                 std::vector<TEvent>& out) {
  const int button = bits & 3;
  const std::uint8_t buttons = button == 0   ? mbLeftButton
                               : button == 1 ? mbMiddleButton
                               : button == 2 ? mbRightButton
                                             : 0;
  TEvent e = MouseEvent(what, {x, y}, what == evMouseUp ? 0 : buttons);
  if (what == evMouseDown) {
    e.Double = clock_ms_ - last_down_ms_ <= kDoubleClickMs && last_down_where_ == e.Where;
    last_down_ms_ = e.Double ? -1'000'000 : clock_ms_;
    last_down_where_ = e.Where;
  }
  out.push_back(e);
}

std::size_t TInputTranslator::ParseCsi(bool flush, std::vector<TEvent>& out) {
  // buffer_ starts with ESC '['.
  const std::string& b = buffer_;
  if (b.size() < 3) {
    if (!flush) return 0;
    out.push_back(KeyEvent(kbEsc));  // ESC then a literal '['
    return 1;
  }
  if (b[2] == 'M') {  // X10 mouse: ESC [ M b x y
    if (b.size() < 6) return flush ? b.size() : 0;
    const int cb = static_cast<unsigned char>(b[3]) - 32;
    const int x = static_cast<unsigned char>(b[4]) - 33;
    const int y = static_cast<unsigned char>(b[5]) - 33;
    if (cb & 64)
      ;  // wheel: not reported in this mode
    else if ((cb & 3) == 3)
      EmitMouse(evMouseUp, cb, x, y, out);
    else
      EmitMouse((cb & 32) ? evMouseMove : evMouseDown, cb, x, y, out);
    return 6;
  }
  // Parameters, intermediates, final byte.
  std::size_t i = 2;
  while (i < b.size() && static_cast<unsigned char>(b[i]) >= 0x20 &&
         static_cast<unsigned char>(b[i]) <= 0x3F)
    ++i;
  if (i >= b.size()) return flush || b.size() > kMaxSequence ? b.size() : 0;
  const char final = b[i];
  if (static_cast<unsigned char>(final) < 0x40 || static_cast<unsigned char>(final) > 0x7E)
    return i;  // malformed: drop what came before the odd byte
  const std::string_view params(b.data() + 2, i - 2);
  std::vector<int> nums;
  bool sgr = false;
  {
    std::string_view p = params;
    if (!p.empty() && p.front() == '<') {
      sgr = true;
      p.remove_prefix(1);
    }
    int cur = 0;
    bool have = false;
    for (char c : p) {
      if (c >= '0' && c <= '9') {
        // Saturates far above any key number or screen cell: a terminal (or a paste) may send
        // any number of digits, and an overflowing int would decode as some other key.
        cur = std::min(cur * 10 + (c - '0'), kMaxParameter);
        have = true;
      } else if (c == ';') {
        nums.push_back(have ? cur : 0);
        cur = 0;
        have = false;
      }
    }
    if (have || !nums.empty()) nums.push_back(have ? cur : 0);
  }
  if (sgr) {
    if ((final == 'M' || final == 'm') && nums.size() >= 3) {
      const int cb = nums[0];
      const int x = nums[1] - 1;
      const int y = nums[2] - 1;
      if (cb & 64) {
        TEvent e = MouseEvent(evMouseWheel, {x, y}, 0);
        e.Wheel = (cb & 1) ? 1 : -1;
        out.push_back(e);
      } else if (final == 'm') {
        EmitMouse(evMouseUp, cb, x, y, out);
      } else {
        EmitMouse((cb & 32) ? evMouseMove : evMouseDown, cb, x, y, out);
      }
    }
    return i + 1;
  }
  TKey key = kbNoKey;
  if (final == '~')
    key = nums.empty() ? kbNoKey : TildeKey(nums[0]);
  else
    key = FinalKey(final);
  if (key != kbNoKey) out.push_back(KeyEvent(key));
  return i + 1;
}

std::size_t TInputTranslator::ParseOne(bool flush, std::vector<TEvent>& out) {
  const std::string& b = buffer_;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(b[k]); };
  const unsigned char b0 = byte(0);
  if (b0 == 0x1B) {
    if (b.size() == 1) {
      if (!flush) return 0;
      out.push_back(KeyEvent(kbEsc));
      return 1;
    }
    const unsigned char b1 = byte(1);
    if (b1 == '[') return ParseCsi(flush, out);
    if (b1 == 'O') {
      if (b.size() < 3) {
        if (!flush) return 0;
        out.push_back(KeyEvent(kbAltO));
        return 2;
      }
      if (const TKey key = FinalKey(b[2]); key != kbNoKey) out.push_back(KeyEvent(key));
      return 3;
    }
    if (b1 == 0x1B) {
      out.push_back(KeyEvent(kbEsc));
      return 1;
    }
    // Alt+key: ESC followed by one character.
    const std::size_t len = Utf8Length(b1);
    if (len == 0) {
      out.push_back(KeyEvent(kbEsc));
      return 1;
    }
    if (b.size() < 1 + len) {
      if (!flush) return 0;
      out.push_back(KeyEvent(kbEsc));
      return 1;
    }
    const std::u32string ch = DecodeUtf8(std::string_view(b).substr(1, len));
    const char32_t c = ch.size() == 1 ? ch[0] : kReplacementChar;
    if (const TKey alt = GetAltCode(c); alt != kbNoKey) {
      TEvent e = KeyEvent(alt);
      e.CharCode = 0;
      out.push_back(e);
    } else if (c < 0x20 || c == 0x7F) {
      out.push_back(ControlKey(static_cast<unsigned char>(c)));
    } else {
      out.push_back(CharEvent(VisibleChar(c)));
    }
    return 1 + len;
  }
  if (b0 == 0) return 1;  // Ctrl+Space: nothing
  if (b0 < 0x20 || b0 == 0x7F) {
    out.push_back(ControlKey(b0));
    return 1;
  }
  const std::size_t len = Utf8Length(b0);
  if (len == 0) {
    out.push_back(CharEvent(kReplacementChar));
    return 1;
  }
  if (b.size() < len) {
    if (!flush) return 0;
    out.push_back(CharEvent(kReplacementChar));
    return 1;
  }
  const std::u32string ch = DecodeUtf8(std::string_view(b).substr(0, len));
  if (ch.size() != 1) {  // malformed: one replacement for the lead byte, resync after it
    out.push_back(CharEvent(kReplacementChar));
    return 1;
  }
  out.push_back(CharEvent(VisibleChar(ch[0])));
  return len;
}

}  // namespace slx
