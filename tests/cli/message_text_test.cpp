// What the tools' messages make of hostile bytes: no byte reaches the terminal that it would act
// on, invalid UTF-8 is shown byte by byte, and a long value is cut.
#include "cli/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace slx {
namespace {

// Feeds byte strings to PrintableText and Quoted and compares the results exactly. The
// parameterised cases pair an input with its expected display, and one test body also scans the
// result for control bytes, so a wrong expectation in the table cannot hide one. The Quoted tests
// then cover values at the length limit and beyond it, and pass a cut value back through
// PrintableText to show that the cut left valid UTF-8.
struct PrintableCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* Name;
  std::string Text;
  std::string Shown;
};

class PrintableTexts : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTexts, ShowEveryByteAsTextOnly) {
  const PrintableCase& c = GetParam();
  const std::string shown = PrintableText(c.Text);
  EXPECT_EQ(shown, c.Shown);
  for (const char ch : shown) {
    // Where char is signed, the bytes of "ě" are negative and would fail the 0x20 comparison
    // without this cast.
    const auto b = static_cast<unsigned char>(ch);
    EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "a control byte left: " << static_cast<int>(b);
  }
}

// The NUL case passes its length of 4 because a plain literal would end at the NUL. Literals are
// split after \x9B and \xAE because a hex escape would swallow the hex digits that follow.
INSTANTIATE_TEST_SUITE_P(
    Messages, PrintableTexts,
    ::testing::Values(PrintableCase{"Plain", "x.csv: line 3", "x.csv: line 3"},
                      PrintableCase{"Czech", "hvězdy/Oříon.csv", "hvězdy/Oříon.csv"},
                      PrintableCase{"FourByteCharacter", "\xF0\x9F\x8C\x9F", "\xF0\x9F\x8C\x9F"},
                      PrintableCase{"TitleSequence", "a\x1b]0;pwned\x07z", "a\\x1b]0;pwned\\x07z"},
                      PrintableCase{"ColourAndClear", "\x1b[31m\x1b[2J", "\\x1b[31m\\x1b[2J"},
                      PrintableCase{"LineControls", "a\tb\nc\rd", "a\\tb\\nc\\rd"},
                      PrintableCase{"NulAndDel", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
                      PrintableCase{"C1Csi",
                                    "a\xC2\x9B"
                                    "31m",
                                    "a\\xc2\\x9b31m"},
                      PrintableCase{"Backslash", "C:\\CATS\\x1b", "C:\\\\CATS\\\\x1b"},
                      PrintableCase{"Latin1Byte", "Ori\xF3n", "Ori\\xf3n"},
                      PrintableCase{"StrayContinuation", "\x80z", "\\x80z"},
                      PrintableCase{"CutSequence", "\xE2\x82", "\\xe2\\x82"},
                      PrintableCase{"Overlong", "\xC0\xAF", "\\xc0\\xaf"},
                      PrintableCase{"Surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
                      PrintableCase{"BeyondUnicode", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
                      PrintableCase{"RightToLeftOverride",
                                    "a\xE2\x80\xAE"
                                    "cba",
                                    "a\\u202ecba"},
                      PrintableCase{"IsolateAndSeparator", "\xE2\x81\xA6x\xE2\x80\xA8",
                                    "\\u2066x\\u2028"}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(Quoted, KeepsAShortValueWhole) {
  EXPECT_EQ(Quoted("three"), "\"three\"");
  EXPECT_EQ(Quoted(""), "\"\"");
  // Exactly at the limit: nothing is cut and no size is added.
  const std::string forty(kQuotedChars, 'x');
  EXPECT_EQ(Quoted(forty), "\"" + forty + "\"");
}

TEST(Quoted, CutsALongValueAtACharacterAndSaysItsSize) {
  const std::string huge(10u << 20, '7');
  EXPECT_EQ(Quoted(huge), "\"" + std::string(kQuotedChars, '7') + "...\" (10485760 bytes)");
  // Counted in characters, never cutting one in half.
  std::string stars;
  for (std::size_t i = 0; i < kQuotedChars + 5; ++i) stars += "\xE2\x98\x85";  // U+2605
  const std::string shown = Quoted(stars);
  // Each star takes 3 bytes, so the limit of 40 characters keeps 120 bytes, while the size told is
  // that of the whole value: 45 * 3 = 135.
  EXPECT_EQ(shown, "\"" + stars.substr(0, 3 * kQuotedChars) + "...\" (135 bytes)");
  EXPECT_EQ(PrintableText(shown), shown) << "a cut character would show as bytes";
}

}  // namespace
}  // namespace slx
