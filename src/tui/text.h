// Text helpers: UTF-8 to code points and back, the tilde markup of hot letters, and the visible
// substitutes for characters that must never reach a terminal raw.
#pragma once

#include <string>
#include <string_view>

namespace slx {

inline constexpr char32_t kReplacementChar = U'\uFFFD';
// A text that begins with this character is drawn with every line centred.
inline constexpr char kCentreMark = '\x03';

// Decodes UTF-8; every byte that is not part of a well-formed sequence becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);
void AppendUtf8(std::string& out, char32_t ch);

// Like DecodeUtf8, but a lone byte 0xF0 (the first menu's title character) becomes U+2261 "≡".
std::u32string DecodeMenuText(std::string_view text);

// Control characters (0-31, 127, 128-159) and surrogates become U+FFFD; everything else is kept.
char32_t VisibleChar(char32_t ch);

// Length of a text in columns with the tildes that mark a hot letter left out.
int CStrLen(std::u32string_view text);
// The character between the first pair of tildes, or 0 when the text has no hot letter.
char32_t HotChar(std::u32string_view text);
// The text with the tildes removed.
std::u32string StripTildes(std::u32string_view text);

// Upper case for ASCII and Latin-1 letters (enough for hot letters); others unchanged.
char32_t ToUpper(char32_t ch);

// A stand-in from printable ASCII for terminals whose locale is not UTF-8: box and block
// characters become their ASCII look-alikes, Czech letters lose their accents, anything else '?'.
char AsciiFallback(char32_t ch);

}  // namespace slx
