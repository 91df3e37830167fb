#include "gfx/key_decoder.h"

#include <cstddef>
#include <cstdint>

namespace slx {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::size_t kMaxSequence = 64;       // a longer CSI is garbage and dropped
constexpr std::size_t kMaxReplyString = 4096;  // APC replies of the graphics protocol are short

enum class Step {
  Key,       // a key: `key`, `length` bytes
  Nothing,   // `length` bytes that make no key (a reply, an unknown sequence)
  NeedMore,  // the bytes so far are the start of a sequence
};

struct TParsed {
  Step step = Step::Nothing;
  std::size_t length = 0;
  TKeyEvent key{};
};

constexpr TParsed KeyOf(std::size_t length, TKeyEvent key) { return {Step::Key, length, key}; }
constexpr TParsed Skip(std::size_t length) { return {Step::Nothing, length, {}}; }
constexpr TParsed kNeedMore{Step::NeedMore, 0, {}};

unsigned char At(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// A plain byte as a key.
TKeyEvent PlainKey(unsigned char b) {
  if (b == 0x7F) return CharKey(key::Backspace);  // what terminals send for Backspace
  if (b == '\n') return CharKey(key::Enter);
  if (b == 0) return ScanKey(3);  // Ctrl+@ has no character either
  return CharKey(b);
}

bool IsAltable(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Number of bytes of the UTF-8 character led by b; 0 for a byte that cannot lead one.
std::size_t Utf8Length(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

TParsed ParseUtf8(std::string_view s) {
  const std::size_t n = Utf8Length(At(s, 0));
  if (n == 0) return KeyOf(1, CharKey('?'));
  for (std::size_t i = 1; i < n; ++i) {
    if (i >= s.size()) return kNeedMore;
    if ((At(s, i) & 0xC0) != 0x80) return KeyOf(i, CharKey('?'));
  }
  // No key of the views has a character beyond ASCII; it still counts as a key press.
  return KeyOf(n, CharKey('?'));
}

std::optional<TKeyEvent> TildeKey(int code) {
  switch (code) {
    case 1:
    case 7:
      return ScanKey(scan::Home);
    case 2:
      return ScanKey(scan::Ins);
    case 3:
      return ScanKey(scan::Del);
    case 4:
    case 8:
      return ScanKey(scan::End);
    case 5:
      return ScanKey(scan::PgUp);
    case 6:
      return ScanKey(scan::PgDn);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKey(code - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKey(code - 11);
    case 23:
    case 24:
      return FunctionKey(code - 12);
    default:
      return std::nullopt;
  }
}

// Final bytes shared by CSI and SS3 forms (ESC [ A, ESC O A, ESC [ 1 ; 5 A ...).
std::optional<TKeyEvent> LetterKey(unsigned char final_byte) {
  switch (final_byte) {
    case 'A':
      return ScanKey(scan::Up);
    case 'B':
      return ScanKey(scan::Down);
    case 'C':
      return ScanKey(scan::Right);
    case 'D':
      return ScanKey(scan::Left);
    case 'H':
      return ScanKey(scan::Home);
    case 'F':
      return ScanKey(scan::End);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return FunctionKey(final_byte - 'P' + 1);
    case 'Z':
      return ScanKey(scan::ShiftTab);
    default:
      return std::nullopt;
  }
}

TParsed ParseCsi(std::string_view s) {
  // Linux console F1..F5: ESC [ [ A..E.
  if (s.size() >= 3 && At(s, 2) == '[') {
    if (s.size() < 4) return kNeedMore;
    const unsigned char c = At(s, 3);
    if (c >= 'A' && c <= 'E') return KeyOf(4, *FunctionKey(c - 'A' + 1));
    return Skip(4);
  }
  std::size_t i = 2;
  const bool private_form =
      i < s.size() && (At(s, i) == '?' || At(s, i) == '>' || At(s, i) == '<' || At(s, i) == '=');
  int first = -1;  // first numeric parameter, -1 if none
  bool in_first = true;
  for (; i < s.size(); ++i) {  // parameter bytes 0x30..0x3F
    const unsigned char c = At(s, i);
    if (c >= '0' && c <= '9') {
      if (in_first && first < 10000) first = (first < 0 ? 0 : first * 10) + (c - '0');
    } else if (c == ';' || c == ':') {
      in_first = false;
    } else if (c < 0x3C || c > 0x3F) {
      break;
    }
  }
  // Intermediate bytes 0x20..0x2F, except rxvt's '$', which marks Shift+key in place of '~'.
  while (i < s.size() && At(s, i) >= 0x20 && At(s, i) <= 0x2F && At(s, i) != '$') ++i;
  if (i >= s.size()) return s.size() > kMaxSequence ? Skip(s.size()) : kNeedMore;
  const unsigned char final_byte = At(s, i);
  const std::size_t length = i + 1;
  if (final_byte != '$' && (final_byte < 0x40 || final_byte > 0x7E))
    return Skip(i);                       // broken: drop what came before, decode the rest anew
  if (private_form) return Skip(length);  // a terminal's reply
  std::optional<TKeyEvent> key;
  if (final_byte == '~' || final_byte == '$' || final_byte == '^' || final_byte == '@') {
    key = TildeKey(first);
  } else if (final_byte == 'u') {  // CSI code u: a key by its character code
    if (first > 0 && first < 0x80) key = PlainKey(static_cast<unsigned char>(first));
  } else if (first <= 1) {
    key = LetterKey(final_byte);  // CSI 1;5P and friends: modifiers ignored
  }
  return key ? KeyOf(length, *key) : Skip(length);
}

TParsed ParseSs3(std::string_view s) {
  std::size_t i = 2;
  while (i < s.size() && ((At(s, i) >= '0' && At(s, i) <= '9') || At(s, i) == ';')) ++i;
  if (i >= s.size()) return i > kMaxSequence ? Skip(i) : kNeedMore;
  const unsigned char c = At(s, i);
  const std::size_t length = i + 1;
  if (auto key = LetterKey(c)) return KeyOf(length, *key);
  // The keypad in application mode.
  if (c == 'M') return KeyOf(length, CharKey(key::Enter));
  if (c >= 'j' && c <= 'y')
    return KeyOf(length, CharKey(static_cast<std::uint8_t>("*+,-./0123456789"[c - 'j'])));
  if (c == 'X') return KeyOf(length, CharKey('='));
  return Skip(length);
}

// ESC _ ... ST (or BEL): an answer of the graphics protocol, no key.
TParsed ParseReplyString(std::string_view s) {
  for (std::size_t i = 2; i < s.size(); ++i) {
    if (At(s, i) == 0x07) return Skip(i + 1);
    if (At(s, i) == '\\' && At(s, i - 1) == kEsc) return Skip(i + 1);
  }
  return s.size() > kMaxReplyString ? Skip(s.size()) : kNeedMore;
}

TParsed ParseOne(std::string_view s) {
  const unsigned char b = At(s, 0);
  if (b != kEsc) return b < 0x80 ? KeyOf(1, PlainKey(b)) : ParseUtf8(s);
  if (s.size() < 2) return kNeedMore;
  const unsigned char c = At(s, 1);
  if (c == '[') return s.size() < 3 ? kNeedMore : ParseCsi(s);
  if (c == 'O') return s.size() < 3 ? kNeedMore : ParseSs3(s);
  if (c == '_') return ParseReplyString(s);
  if (IsAltable(c)) return KeyOf(2, *AltKey(static_cast<char>(c)));
  // ESC before anything else was a key of its own; what follows is decoded next.
  return KeyOf(1, kEscKey);
}

}  // namespace

std::vector<TKeyEvent> TKeyDecoder::Feed(std::string_view bytes,
                                         std::chrono::milliseconds elapsed) {
  std::vector<TKeyEvent> out;
  if (!pending_.empty()) {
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

std::optional<std::chrono::milliseconds> TKeyDecoder::TimeLeft() const {
  if (pending_.empty()) return std::nullopt;
  return waited_ >= kEscTimeout ? std::chrono::milliseconds{0} : kEscTimeout - waited_;
}

void TKeyDecoder::Decode(std::vector<TKeyEvent>& out) {
  std::size_t used = 0;
  while (used < pending_.size()) {
    const TParsed parsed = ParseOne(std::string_view(pending_).substr(used));
    if (parsed.step == Step::NeedMore) break;
    if (parsed.step == Step::Key) out.push_back(parsed.key);
    used += parsed.length;
  }
  pending_.erase(0, used);
}

// No more bytes came: what is unfinished is taken as it stands.
void TKeyDecoder::Complete(std::vector<TKeyEvent>& out) {
  if (pending_.empty()) return;
  if (pending_[0] != kEsc) {
    out.push_back(CharKey('?'));  // a UTF-8 character cut short
  } else if (pending_.size() == 1) {
    out.push_back(kEscKey);  // the lone ESC
  } else if (pending_.size() == 2) {
    const auto c = static_cast<unsigned char>(pending_[1]);
    if (IsAltable(c)) {
      out.push_back(*AltKey(static_cast<char>(c)));  // ESC O alone is Alt+O
    } else {
      out.push_back(kEscKey);
      out.push_back(PlainKey(c));
    }
  }
  // A longer unfinished sequence is garbage and dropped.
  pending_.clear();
  waited_ = std::chrono::milliseconds{0};
}

}  // namespace slx
