#include "term/input_decoder.h"

#include <algorithm>
#include <cstddef>

namespace slx {
namespace {

constexpr unsigned char kEsc = 0x1B;
// The longest CSI or SS3 taken whole. A terminal's own are far shorter (an SGR mouse report at a
// huge screen is about 20 bytes); one without a final byte within this is abandoned, so bytes
// that never end a sequence cannot pile up. The limit counts from the sequence's start, never
// from where a read ended, so how the bytes came in pieces does not change the keys.
constexpr std::size_t kMaxSequence = 96;
// A sequence parameter saturates here: beyond every key number and screen cell, and no Unicode
// scalar value, so an endless run of digits cannot overflow into some other key.
constexpr int kMaxParameter = 0x110000;

enum class Step : std::uint8_t {
  Input,     // one input, `length` bytes
  Nothing,   // `length` bytes that give no input (a reply, an unknown sequence)
  NeedMore,  // the bytes so far are the start of something
  Overlong,  // `length` bytes of a sequence too long to take: skip the rest of its parameters
  Reply,     // `length` bytes open a reply string: drop up to its terminator
};

struct Parsed {
  Step Kind = Step::Nothing;
  std::size_t Length = 0;
  TTermInput Input{};
};

constexpr Parsed kNeedMore{Step::NeedMore, 0, {}};
constexpr Parsed Skip(std::size_t length) { return {Step::Nothing, length, {}}; }
constexpr Parsed InputOf(std::size_t length, TTermInput input) {
  return {Step::Input, length, input};
}

constexpr TTermInput Named(TKeyName key) { return {.Key = key}; }
constexpr TTermInput Char(char32_t ch) { return {.Key = TKeyName::Char, .Ch = ch}; }

unsigned char At(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

bool IsSequenceByte(unsigned char c) { return c >= 0x20 && c <= 0x3F; }

// A byte below 0x80 as typed.
TTermInput Plain(unsigned char b) {
  switch (b) {
    case '\r':
    case '\n':
      return Named(TKeyName::Enter);
    case '\t':
      return Named(TKeyName::Tab);
    case 0x08:
    case 0x7F:
      return Named(TKeyName::Backspace);
    case kEsc:
      return Named(TKeyName::Esc);
    default:
      return Char(b);
  }
}

struct Utf8Result {
  Step Kind;           // Input (valid or not), NeedMore
  std::size_t Length;  // bytes taken
  char32_t Ch;         // U+FFFD when the bytes are no character
};

// The UTF-8 character at s[k]. A malformed sequence gives U+FFFD for its longest broken prefix
// (one for a lone bad byte), and decoding goes on after it.
Utf8Result DecodeUtf8At(std::string_view s, std::size_t k) {
  const unsigned char b = At(s, k);
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  char32_t ch = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    ch = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    ch = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;  // no overlong forms
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    ch = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return {Step::Input, 1, U'\uFFFD'};
  }
  for (std::size_t i = 1; i < n; ++i) {
    if (k + i >= s.size()) return {Step::NeedMore, 0, 0};
    const unsigned char c = At(s, k + i);
    const bool ok = i == 1 ? c >= lo && c <= hi : (c & 0xC0) == 0x80;
    if (!ok) return {Step::Input, i, U'\uFFFD'};
    ch = (ch << 6) | (c & 0x3F);
  }
  return {Step::Input, n, ch};
}

std::optional<TKeyName> TildeKey(int code) {
  switch (code) {
    case 1:
    case 7:
      return TKeyName::Home;
    case 2:
      return TKeyName::Insert;
    case 3:
      return TKeyName::Delete;
    case 4:
    case 8:
      return TKeyName::End;
    case 5:
      return TKeyName::PageUp;
    case 6:
      return TKeyName::PageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKeyName(code - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKeyName(code - 11);
    case 23:
    case 24:
      return FunctionKeyName(code - 12);
    default:
      return std::nullopt;
  }
}

// Final bytes shared by the CSI and SS3 forms (ESC [ A, ESC O A, ESC [ 1 ; 5 A ...).
std::optional<TKeyName> LetterKey(unsigned char final_byte) {
  switch (final_byte) {
    case 'A':
      return TKeyName::Up;
    case 'B':
      return TKeyName::Down;
    case 'C':
      return TKeyName::Right;
    case 'D':
      return TKeyName::Left;
    case 'H':
      return TKeyName::Home;
    case 'F':
      return TKeyName::End;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return FunctionKeyName(final_byte - 'P' + 1);
    case 'Z':
      return TKeyName::ShiftTab;
    default:
      return std::nullopt;
  }
}

// The numbers of a parameter string ("1;5", "0;12;7"); an empty field counts as 0.
std::vector<int> Numbers(std::string_view params) {
  std::vector<int> nums;
  int cur = 0;
  bool have = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      cur = std::min(cur * 10 + (c - '0'), kMaxParameter);
      have = true;
    } else if (c == ';' || c == ':') {
      nums.push_back(have ? cur : 0);
      cur = 0;
      have = false;
    }
  }
  if (have || !nums.empty()) nums.push_back(have ? cur : 0);
  return nums;
}

TTermInput Mouse(TMouseAction action, int button, int x, int y) {
  return {.Key = TKeyName::Mouse, .Mouse = {action, button, x, y}};
}

Parsed SgrMouse(std::string_view params, unsigned char final_byte, std::size_t length) {
  const std::vector<int> nums = Numbers(params);
  if ((final_byte != 'M' && final_byte != 'm') || nums.size() < 3) return Skip(length);
  const int cb = nums[0];
  const int x = nums[1] - 1;
  const int y = nums[2] - 1;
  if (cb & 64)
    return InputOf(length,
                   Mouse((cb & 1) ? TMouseAction::WheelDown : TMouseAction::WheelUp, 3, x, y));
  if (final_byte == 'm') return InputOf(length, Mouse(TMouseAction::Release, cb & 3, x, y));
  return InputOf(length, Mouse((cb & 32) ? TMouseAction::Move : TMouseAction::Press, cb & 3, x, y));
}

Parsed X10Mouse(std::string_view s) {
  if (s.size() < 6) return kNeedMore;
  const int cb = At(s, 3) - 32;
  const int x = At(s, 4) - 33;
  const int y = At(s, 5) - 33;
  if (cb & 64) return Skip(6);  // the wheel is not reported in this form
  if ((cb & 3) == 3) return InputOf(6, Mouse(TMouseAction::Release, 3, x, y));
  return InputOf(6, Mouse((cb & 32) ? TMouseAction::Move : TMouseAction::Press, cb & 3, x, y));
}

Parsed ParseCsi(std::string_view s) {
  if (At(s, 2) == '[') {  // Linux console F1..F5: ESC [ [ A..E
    if (s.size() < 4) return kNeedMore;
    const unsigned char c = At(s, 3);
    if (c >= 'A' && c <= 'E') return InputOf(4, Named(FunctionKeyName(c - 'A' + 1)));
    return Skip(4);
  }
  if (At(s, 2) == 'M') return X10Mouse(s);  // ESC [ M b x y
  const unsigned char marker = At(s, 2);
  const std::size_t limit = std::min(s.size(), kMaxSequence);
  std::size_t i = 2;
  // Parameter and intermediate bytes, except rxvt's '$', which marks Shift+key in place of '~'.
  while (i < limit && IsSequenceByte(At(s, i)) && At(s, i) != '$') ++i;
  if (i == limit) return limit == kMaxSequence ? Parsed{Step::Overlong, limit, {}} : kNeedMore;
  const unsigned char final_byte = At(s, i);
  const std::size_t length = i + 1;
  if (final_byte != '$' && (final_byte < 0x40 || final_byte > 0x7E))
    return Skip(i);  // broken: drop what came before the odd byte, decode it anew
  const std::string_view params = s.substr(2, i - 2);
  if (marker == '<') return SgrMouse(params.substr(1), final_byte, length);
  if (marker == '?' && final_byte == '$') {  // CSI ? mode ; state $ y: a mode request's answer
    if (s.size() <= length) return kNeedMore;
    if (At(s, length) != 'y') return Skip(length + 1);
    const std::vector<int> nums = Numbers(params.substr(1));
    if (nums.size() < 2) return Skip(length + 1);
    TTermInput report{.Key = TKeyName::ModeReport};
    report.Mode = {nums[0], nums[1]};
    return InputOf(length + 1, report);
  }
  if (marker == '?' || marker == '>' || marker == '=') return Skip(length);  // a reply
  const std::vector<int> nums = Numbers(params);
  const int first = nums.empty() ? -1 : nums[0];
  std::optional<TKeyName> key;
  if (final_byte == '~' || final_byte == '$' || final_byte == '^' || final_byte == '@') {
    key = TildeKey(first);
  } else if (final_byte == 'u') {  // CSI code u: a key by its character code
    if (first > 0 && first < 0x80) return InputOf(length, Plain(static_cast<unsigned char>(first)));
    if (first >= 0xA0 && first <= 0x10FFFF && (first < 0xD800 || first > 0xDFFF))
      return InputOf(length, Char(static_cast<char32_t>(first)));
  } else if (first <= 1) {
    key = LetterKey(final_byte);  // CSI 1;5P and friends: modifiers ignored
  }
  return key ? InputOf(length, Named(*key)) : Skip(length);
}

Parsed ParseSs3(std::string_view s) {
  const std::size_t limit = std::min(s.size(), kMaxSequence);
  std::size_t i = 2;
  while (i < limit && ((At(s, i) >= '0' && At(s, i) <= '9') || At(s, i) == ';')) ++i;
  if (i == limit) return limit == kMaxSequence ? Parsed{Step::Overlong, limit, {}} : kNeedMore;
  const unsigned char c = At(s, i);
  const std::size_t length = i + 1;
  if (const auto key = LetterKey(c)) return InputOf(length, Named(*key));
  // The keypad in application mode.
  if (c == 'M') return InputOf(length, Named(TKeyName::Enter));
  if (c >= 'j' && c <= 'y') return InputOf(length, Char(U"*+,-./0123456789"[c - 'j']));
  if (c == 'X') return InputOf(length, Char('='));
  return Skip(length);
}

Parsed ParseOne(std::string_view s) {
  const unsigned char b = At(s, 0);
  if (b != kEsc) {
    if (b < 0x80) return InputOf(1, Plain(b));
    const Utf8Result u = DecodeUtf8At(s, 0);
    return u.Kind == Step::NeedMore ? kNeedMore : InputOf(u.Length, Char(u.Ch));
  }
  if (s.size() < 2) return kNeedMore;
  const unsigned char c = At(s, 1);
  if (c == '[' || c == 'O' || c == '_') {
    if (s.size() < 3) return kNeedMore;
    if (c == '[') return ParseCsi(s);
    if (c == 'O') return ParseSs3(s);
    return {Step::Reply, 2, {}};  // ESC _ ... ST: an answer of the graphics protocol
  }
  if (c == kEsc) return InputOf(1, Named(TKeyName::Esc));  // the first ESC was a key of its own
  TTermInput input;
  std::size_t length = 2;
  if (c < 0x80) {
    input = Plain(c);
  } else {
    const Utf8Result u = DecodeUtf8At(s, 1);
    if (u.Kind == Step::NeedMore) return kNeedMore;
    if (u.Ch == U'\uFFFD') return InputOf(1, Named(TKeyName::Esc));  // what follows decodes anew
    input = Char(u.Ch);
    length = 1 + u.Length;
  }
  input.Alt = true;
  return InputOf(length, input);
}

}  // namespace

TKeyName FunctionKeyName(int n) {
  return static_cast<TKeyName>(static_cast<int>(TKeyName::F1) + std::clamp(n, 1, 12) - 1);
}

std::vector<TTermInput> TInputDecoder::Feed(std::string_view bytes,
                                            std::chrono::milliseconds elapsed) {
  std::vector<TTermInput> out;
  if (Pending()) {
    waited_ += elapsed;
    if (waited_ >= kEscTimeout) Complete(out);
  }
  if (!bytes.empty()) {
    pending_.append(bytes);
    waited_ = std::chrono::milliseconds{0};
  }
  Decode(out);
  return out;
}

std::optional<std::chrono::milliseconds> TInputDecoder::TimeLeft() const {
  if (!Pending()) return std::nullopt;
  return waited_ >= kEscTimeout ? std::chrono::milliseconds{0} : kEscTimeout - waited_;
}

void TInputDecoder::Decode(std::vector<TTermInput>& out) {
  std::size_t used = 0;
  while (used < pending_.size()) {
    const std::string_view s = std::string_view(pending_).substr(used);
    const unsigned char b = At(s, 0);
    if (state_ == State::SkipSequence) {
      if (IsSequenceByte(b)) {
        ++used;
      } else {
        state_ = State::Normal;  // this byte is decoded anew
      }
      continue;
    }
    if (state_ == State::Reply) {
      if (b == 0x07) {
        ++used;
        state_ = State::Normal;
      } else if (b == kEsc) {
        if (s.size() < 2) break;
        if (At(s, 1) == '\\') used += 2;
        state_ = State::Normal;  // an ESC not starting ST starts something new
      } else {
        ++used;
      }
      continue;
    }
    const Parsed parsed = ParseOne(s);
    if (parsed.Kind == Step::NeedMore) break;
    if (parsed.Kind == Step::Input) out.push_back(parsed.Input);
    if (parsed.Kind == Step::Overlong) state_ = State::SkipSequence;
    if (parsed.Kind == Step::Reply) state_ = State::Reply;
    used += parsed.Length;
  }
  pending_.erase(0, used);
}

// No more bytes came in time: what is unfinished is taken as it stands.
void TInputDecoder::Complete(std::vector<TTermInput>& out) {
  state_ = State::Normal;  // an abandoned sequence or reply ends here
  waited_ = std::chrono::milliseconds{0};
  if (pending_.empty()) return;
  const std::string_view s = pending_;
  if (At(s, 0) != kEsc) {
    out.push_back(Char(U'\uFFFD'));  // a UTF-8 character cut short
  } else if (s.size() == 1) {
    out.push_back(Named(TKeyName::Esc));  // the lone Esc
  } else if (At(s, 1) >= 0x80) {
    out.push_back(Named(TKeyName::Esc));  // Esc, then a character cut short
    out.push_back(Char(U'\uFFFD'));
  } else if (s.size() == 2) {
    if (At(s, 1) == '[') {
      out.push_back(Named(TKeyName::Esc));
      out.push_back(Char('['));
    } else {
      TTermInput alt = Char(At(s, 1));  // ESC O alone is Alt+O
      alt.Alt = true;
      out.push_back(alt);
    }
  }
  // A longer unfinished sequence is garbage and dropped.
  pending_.clear();
}

}  // namespace slx
