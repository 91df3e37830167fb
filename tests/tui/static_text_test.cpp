/*
 * Checks how static text is split into lines, by calling WrapLines directly, and how it looks when
 * a dialog draws it. A leading character 3 asks for centring and is not part of the text.
 */
#include "tui/static_text.h"

#include <gtest/gtest.h>

#include "tui/text.h"
#include "tui_rig.h"

namespace slx {
namespace {

struct WrapCase {
  std::u32string Text;
  int Width;
  std::vector<std::u32string> Lines;
  bool Centred;
};

TEST(StaticText, WrapsWordsBreaksAtNewlinesAndCentres) {
  // At width 8 "one two" still stands alone, and the blank at the break is dropped. Empty text
  // gives one empty line, not none. The \x03 stands in its own literal because the "Da" of "Data"
  // would be read as more hex digits.
  const WrapCase cases[] = {
      {U"exactly ten", 11, {U"exactly ten"}, false},  // fits: no wrap
      {U"one two three", 7, {U"one two", U"three"}, false},
      {U"one two three", 8, {U"one two", U"three"}, false},
      {U"abcdefghij", 4, {U"abcd", U"efgh", U"ij"}, false},  // no blank: hard break
      {U"a\nb", 10, {U"a", U"b"}, false},
      {U"\x03"
       U"Data byla načtena",
       10,
       {U"Data byla", U"načtena"},
       true},
      {U"\x03", 10, {U""}, true},
      {U"", 5, {U""}, false},
  };
  for (const WrapCase& c : cases) {
    // Reset for each case, so that a true from an earlier one cannot carry over.
    bool centred = false;
    EXPECT_EQ(TStaticText::WrapLines(c.Text, c.Width, &centred), c.Lines)
        << EncodeUtf8(c.Text) << " @" << c.Width;
    EXPECT_EQ(centred, c.Centred);
  }
}

TEST(StaticText, DrawnLeftOrCentredAndControlCharactersVisible) {
  testing::TuiRig rig;
  auto d = std::make_unique<TDialog>(TRect(0, 0, 30, 8), "");
  // An octal escape ends after three digits, so the "a" behind \003 stays a letter. Both lines are
  // centred in 10 columns: "ab cd" gets (10 - 5) / 2 = 2 blanks before it, "ef" gets 4.
  d->Insert(std::make_unique<TStaticText>(TRect(2, 1, 12, 3), "\003ab cd\nef"));
  // A file name with an escape sequence and a bell in it must not reach the terminal raw.
  d->Insert(std::make_unique<TStaticText>(TRect(2, 4, 28, 5), "x\x1b[31my\x07z"));
  rig.Backend()
      .Checkpoint([&] {
        EXPECT_EQ(rig.Text(2, 2, 10), "  ab cd   ");
        EXPECT_EQ(rig.Text(2, 3, 10), "    ef    ");
        EXPECT_EQ(rig.Text(2, 5, 9), "x\uFFFD[31my\uFFFDz");
      })
      .Key(kbEsc);
  rig.Exec(d);
}

}  // namespace
}  // namespace slx
