/*
 * Checks the text helpers one by one: UTF-8 in both directions, the menu variant of decoding, the
 * replacement of control characters, the tilde markup of hot letters and the fallback to ASCII.
 * They are plain functions, so each test compares results without an application or a screen.
 */
#include "tui/text.h"

#include <gtest/gtest.h>

namespace slx {
namespace {

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
  struct Case {
    std::string In;
    std::u32string Out;
  };
  // Each byte that cannot be used gives one replacement character, so the overlong pair gives two
  // and the surrogate three. A lead byte does not swallow what follows it: the "z" after \xC4 is
  // kept.
  const Case cases[] = {
      {"abc", U"abc"},
      {"Číst ~d~ata", U"Číst ~d~ata"},
      {"≡░▄", U"≡░▄"},
      {"\xF0\x9F\x8C\x9F", U"\U0001F31F"},
      {"a\xFFz", U"a\uFFFDz"},                  // a byte that starts nothing
      {"a\xC4", U"a\uFFFD"},                    // cut short at the end
      {"\xC4z", U"\uFFFDz"},                    // lead byte without continuation
      {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong encoding
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.In), c.Out) << c.In;
}

// This holds for valid text only, since a replaced byte cannot be recovered.
TEST(Utf8, EncodeIsTheInverseForValidText) {
  const std::string s = "Zdrojový disk ▀▀ ≡ \U0001F31F";
  EXPECT_EQ(EncodeUtf8(DecodeUtf8(s)), s);
}

TEST(MenuText, LoneF0ByteIsTheMenuSign) {
  // 0xF0 also starts four-byte sequences, so it counts as the menu sign only when no continuation
  // bytes follow.
  EXPECT_EQ(DecodeMenuText("~\xF0~"), U"~≡~");
  EXPECT_EQ(DecodeMenuText("\xF0\x9F\x8C\x9F"), U"\U0001F31F");  // a real 4-byte sequence stays
}

TEST(VisibleChar, ControlCharactersBecomeReplacement) {
  for (char32_t c : {char32_t{0}, char32_t{7}, char32_t{27}, char32_t{31}, char32_t{127},
                     char32_t{0x80}, char32_t{0x9B}, char32_t{0x9F}})
    EXPECT_EQ(VisibleChar(c), kReplacementChar) << static_cast<unsigned>(c);
  // Neighbours of the replaced ranges: the blank follows 31, the tilde precedes 127 and U+00A0
  // follows 0x9F.
  for (char32_t c : {U' ', U'~', U'á', U'\u00A0', U'≡'}) EXPECT_EQ(VisibleChar(c), c);
}

TEST(HotLetters, TildeMarkup) {
  // Tildes take no column: 17 characters, two of them tildes, give 15. HotChar keeps the case of
  // the marked letter and returns 0 when nothing is marked.
  EXPECT_EQ(CStrLen(U"~O~tevřít katalog"), 15);
  EXPECT_EQ(HotChar(U"Číst ~d~ata"), U'd');
  EXPECT_EQ(HotChar(U"O~K~"), U'K');
  EXPECT_EQ(HotChar(U"Cancel"), 0);
  EXPECT_EQ(StripTildes(U"~Alt-X~ Konec"), U"Alt-X Konec");
}

TEST(AsciiFallback, LookAlikes) {
  // Letters lose their accent but keep their case; a character without a look-alike becomes a
  // question mark.
  const std::pair<char32_t, char> cases[] = {
      {U'a', 'a'}, {U'═', '='}, {U'║', '|'}, {U'╔', '+'},      {U'─', '-'},      {U'░', ' '},
      {U'▄', '_'}, {U'▀', '~'}, {U'■', '#'}, {U'•', '*'},      {U'≡', '='},      {U'č', 'c'},
      {U'Ř', 'R'}, {U'ů', 'u'}, {U'ý', 'y'}, {U'\uFFFD', '?'}, {U'\u4E2D', '?'},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(AsciiFallback(in), out) << static_cast<unsigned>(in);
}

}  // namespace
}  // namespace slx
