/*
 * Makes text of unknown origin fit for a terminal. PrintableText walks its input one UTF-8
 * character at a time with Utf8Char and either copies the character or appends an escape. Quoted
 * takes the same walk to cut a long value between characters, not inside one. Both step over an
 * undecodable byte singly, so the walk still advances.
 */
#include "cli/message_text.h"

#include <cstdint>

namespace slx {
namespace {

// The length of the valid UTF-8 character at the start of `s` and its code point; 0 when the
// bytes there are none (a stray continuation byte, a cut or overlong sequence, a surrogate,
// beyond U+10FFFF).
std::size_t Utf8Char(std::string_view s, char32_t& code) {
  // Reads the first byte unchecked, so `s` must not be empty; both callers test for that.
  const auto b0 = static_cast<std::uint8_t>(s[0]);
  if (b0 < 0x80) {
    code = b0;
    return 1;
  }
  std::size_t len = 0;
  char32_t min = 0;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte leads start at 0xC2.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    code = b0 & 0x1Fu;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    code = b0 & 0x0Fu;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    code = b0 & 0x07u;
    min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if ((b & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (b & 0x3Fu);
  }
  // E0 80 AF decodes to 0x2F, below the 0x800 a three-byte form must reach, and is refused as
  // overlong.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return len;
}

bool HidesOrReorders(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

void AppendHex(std::string& out, std::uint32_t value, int digits) {
  constexpr char kHex[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xFu];
}

void AppendByte(std::string& out, std::uint8_t b) {
  out += "\\x";
  AppendHex(out, b, 2);
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t c = 0;
    const std::size_t len = Utf8Char(text, c);
    if (len == 0) {
      AppendByte(out, static_cast<std::uint8_t>(text[0]));
      text.remove_prefix(1);
      continue;
    }
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      AppendByte(out, static_cast<std::uint8_t>(c));
    } else if (c >= 0x80 && c <= 0x9F) {  // C1: a terminal may take U+009B as CSI
      // Escapes the bytes, not the code point: U+009B is stored as C2 9B and comes out as
      // \xc2\x9b.
      for (std::size_t i = 0; i < len; ++i) AppendByte(out, static_cast<std::uint8_t>(text[i]));
    } else if (HidesOrReorders(c)) {
      out += "\\u";
      // Four digits are enough, since HidesOrReorders accepts nothing above U+2069.
      AppendHex(out, static_cast<std::uint32_t>(c), 4);
    } else {
      out.append(text.substr(0, len));
    }
    text.remove_prefix(len);
  }
  return out;
}

std::string Quoted(std::string_view value) {
  std::size_t end = 0;
  std::size_t chars = 0;
  while (end < value.size() && chars < kQuotedChars) {
    char32_t c = 0;
    const std::size_t len = Utf8Char(value.substr(end), c);
    // An invalid byte counts as one character towards the limit.
    end += len == 0 ? 1 : len;
    ++chars;
  }
  const bool cut = end < value.size();
  std::string out = "\"";
  out.append(value.substr(0, end));
  out += cut ? "...\"" : "\"";
  if (cut) out += " (" + std::to_string(value.size()) + " bytes)";
  return out;
}

}  // namespace slx
