#include "tui/text.h"

namespace slx {

namespace {

// Returns the code point starting at text[i] and advances i; malformed input gives U+FFFD for
// the first byte only, so decoding resynchronises at the next byte.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    ++i;
    return kReplacementChar;
  }
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return kReplacementChar;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacementChar;
  }
  i += extra + 1;
  return cp;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out.push_back(NextCodePoint(text, i));
  return out;
}

std::u32string DecodeMenuText(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t cp = NextCodePoint(text, i);
    if (cp == kReplacementChar && static_cast<unsigned char>(text[start]) == 0xF0 && i == start + 1)
      out.push_back(U'\u2261');
    else
      out.push_back(cp);
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t ch : text) AppendUtf8(out, ch);
  return out;
}

char32_t VisibleChar(char32_t ch) {
  if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch <= 0x9F)) return kReplacementChar;
  if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) return kReplacementChar;
  return ch;
}

int CStrLen(std::u32string_view text) {
  int n = 0;
  for (char32_t ch : text)
    if (ch != U'~') ++n;
  return n;
}

char32_t HotChar(std::u32string_view text) {
  const auto p = text.find(U'~');
  if (p == std::u32string_view::npos || p + 1 >= text.size() || text[p + 1] == U'~') return 0;
  return text[p + 1];
}

std::u32string StripTildes(std::u32string_view text) {
  std::u32string out;
  for (char32_t ch : text)
    if (ch != U'~') out.push_back(ch);
  return out;
}

char32_t ToUpper(char32_t ch) {
  if (ch >= U'a' && ch <= U'z') return ch - 32;
  if (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7) return ch - 32;
  if (ch >= 0x100 && ch <= 0x17F) {
    // Latin Extended-A pairs upper/lower as even/odd, except the ranges that pair odd/even.
    const bool odd_upper = (ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E);
    if (odd_upper) return (ch % 2 == 0) ? ch - 1 : ch;
    if (ch == 0x131 || ch == 0x138 || ch == 0x149 || ch == 0x17F) return ch;
    return (ch % 2 == 1) ? ch - 1 : ch;
  }
  return ch;
}

char AsciiFallback(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
  switch (ch) {
    case U'═':
      return '=';
    case U'║':
      return '|';
    case U'╔':
    case U'╗':
    case U'╚':
    case U'╝':
    case U'┌':
    case U'┐':
    case U'└':
    case U'┘':
    case U'├':
    case U'┤':
    case U'┬':
    case U'┴':
    case U'┼':
      return '+';
    case U'─':
      return '-';
    case U'│':
      return '|';
    case U'░':
      return ' ';
    case U'▒':
    case U'▓':
    case U'█':
    case U'■':
      return '#';
    case U'▄':
      return '_';
    case U'▀':
      return '~';
    case U'•':
      return '*';
    case U'≡':
      return '=';
    case U'◄':
      return '<';
    case U'►':
      return '>';
    case U'▲':
      return '^';
    case U'▼':
      return 'v';
    case 0xA0:
      return ' ';
    default:
      break;
  }
  // Czech and other Latin letters lose their accents.
  static constexpr std::u32string_view kAccented =
      U"áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽäöüÄÖÜàèìòùÀÈÌÒÙâêîôûÂÊÎÔÛľĺŕĽĹŔ";
  static constexpr std::string_view kPlain =
      "acdeeinorstuuyzACDEEINORSTUUYZaouAOUaeiouAEIOUaeiouAEIOUllrLLR";
  const auto p = kAccented.find(ch);
  if (p != std::u32string_view::npos) return kPlain[p];
  return '?';
}

}  // namespace slx
