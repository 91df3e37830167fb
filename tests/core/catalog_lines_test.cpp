/*
 * Checks how catalogue text is cut into lines, and the search for the next break byte. A table
 * pairs texts with the lines expected of them; one parameterised test feeds each text whole and
 * then in pieces of every size, so that what the splitter carries from one Feed to the next is
 * tried at each possible cut. Two more tests drive a splitter by hand, and the last compares the
 * byte search with a known position.
 */
#include "core/catalog_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace slx {
namespace {

// Finish is called only while Feed still returns true, since false means that a Ctrl-Z has ended
// the text. An empty text reaches Finish without any Feed.
std::vector<std::string> Split(std::string_view text, std::size_t piece = SIZE_MAX) {
  std::vector<std::string> lines;
  CatalogLineSplitter splitter;
  auto on_line = [&](std::string_view line) { lines.emplace_back(line); };
  bool going = true;
  // With the default SIZE_MAX the first step takes pos beyond any text, so the loop runs once.
  for (std::size_t pos = 0; pos < text.size() && going; pos += piece) {
    going = splitter.Feed(text.substr(pos, std::min(piece, text.size() - pos)), on_line);
  }
  if (going) splitter.Finish(on_line);
  return lines;
}

struct Case {
  std::string Name;
  std::string Text;
  std::vector<std::string> Lines;
};

std::string Long(char c, std::size_t n) { return std::string(n, c); }

// Built on the first call, so the table does not depend on the order in which globals are
// initialised.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"Empty", "", {}},
      {"CrLf", "a\r\nbb\r\n", {"a", "bb"}},
      {"CrAlone", "a\rbb\r", {"a", "bb"}},
      {"LfAlone", "a\nbb\n", {"a", "bb"}},
      {"Mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LfCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
      {"CrCrIsTwoEnds", "a\r\rb", {"a", "", "b"}},
      {"CrLfLf", "a\r\n\nb", {"a", "", "b"}},
      {"EmptyLines", "\r\n\r\n\n\r", {"", "", "", ""}},
      {"NoFinalEnd", "a\r\nlast", {"a", "last"}},
      {"OnlyOneLineNoEnd", "x", {"x"}},
      // A HIPPARCOS line, 450 characters, is handed on whole; only a longer line than any
      // catalogue prints is cut.
      {"CatalogueLineWhole", Long('x', 450) + "\r\nb", {Long('x', 450), "b"}},
      {"ExactlyTheLongest",
       Long('x', kWholeLineLength) + "\r\nb",
       {Long('x', kWholeLineLength), "b"}},
      {"CutOneLonger", Long('x', kWholeLineLength) + "y\r\nb", {Long('x', kWholeLineLength), "b"}},
      {"CutRestSkipped",
       Long('x', kWholeLineLength) + Long('y', 1000) + "\nb",
       {Long('x', kWholeLineLength), "b"}},
      {"CutLastLine", Long('x', kWholeLineLength + 45), {Long('x', kWholeLineLength)}},
      {"CtrlZEnds",
       "a\r\nb\x1a"
       "c\r\nd\r\n",
       {"a", "b"}},
      {"CtrlZAfterEnd",
       "a\r\n\x1a"
       "b",
       {"a"}},
      {"CtrlZFirst",
       "\x1a"
       "a\r\n",
       {}},
      {"CtrlZAfterCr", "a\r\x1a\n", {"a"}},
      {"CtrlZInSkippedPart",
       Long('x', kWholeLineLength + 45) + "\x1a"
                                          "y\nb",
       {Long('x', kWholeLineLength)}},
      {"OtherControlCharsStay", "a\tb\x01\x19\x1b\r\n", {"a\tb\x01\x19\x1b"}},
      {"HighBytesStay", "\xff\xfe\x80\n", {"\xff\xfe\x80"}},
  };
  return cases;
}

class LineSplitting : public ::testing::TestWithParam<Case> {};

TEST_P(LineSplitting, WholeAndInEveryPieceSize) {
  const Case& c = GetParam();
  EXPECT_EQ(Split(c.Text), c.Lines);
  // Pieces of every size up to the text's: a piece may end between CR and LF, inside a cut
  // line, or just before a Ctrl-Z.
  for (std::size_t piece = 1; piece <= c.Text.size(); ++piece) {
    // ASSERT ends the test at the first size that fails.
    ASSERT_EQ(Split(c.Text, piece), c.Lines) << "piece size " << piece;
  }
}

// GoogleTest wants these names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, LineSplitting, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return p.param.Name; });

TEST(LineSplitting, CrAtTheEndOfAPieceTakesTheLfOfTheNext) {
  CatalogLineSplitter splitter;
  std::vector<std::string> lines;
  auto on_line = [&](std::string_view l) { lines.emplace_back(l); };
  splitter.Feed("a\r", on_line);
  splitter.Feed("", on_line);  // an empty piece in between changes nothing
  splitter.Feed("\nb\r", on_line);
  splitter.Feed("c", on_line);
  splitter.Finish(on_line);
  // The LF that opens the third piece belongs to the CR before it; taken as an end of its own it
  // would give an empty line after "a".
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(LineSplitting, NothingAfterTheCtrlZ) {
  CatalogLineSplitter splitter;
  int lines = 0;
  auto on_line = [&](std::string_view) { ++lines; };
  EXPECT_TRUE(splitter.Feed("a\n", on_line));
  EXPECT_FALSE(splitter.Feed("b\x1a\n", on_line));
  EXPECT_TRUE(splitter.Ended());
  EXPECT_FALSE(splitter.Feed("c\n", on_line));
  splitter.Finish(on_line);
  // "a" and the "b" that the Ctrl-Z cuts off; neither the later Feed nor Finish may add a third.
  EXPECT_EQ(lines, 2);
}

TEST(FindLineBreak, FindsTheFirstBreakAtEveryOffset) {
  // Every alignment of the vector loops (64 and 32 bytes a step, or 16) and their tails.
  for (std::size_t len = 0; len < 140; ++len) {
    for (char brk : {'\r', '\n', '\x1a'}) {
      // `at` equal to `len` leaves the text without a break, and the search must then return its
      // end.
      for (std::size_t at = 0; at <= len; ++at) {
        std::string s(len, 'x');
        if (at < len) s[at] = brk;
        // A control character that is no break, right behind the one to be found.
        if (at + 1 < len) s[at + 1] = '\t';
        const char* found = FindLineBreak(s.data(), s.data() + s.size());
        ASSERT_EQ(found - s.data(), static_cast<std::ptrdiff_t>(at)) << len << " " << at;
      }
    }
  }
}

}  // namespace
}  // namespace slx
