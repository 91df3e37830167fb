/*
 * Checks a single-line text editor inside a dialog by scripted keys and clicks, reading back its
 * text, cursor and scroll position as well as the cells on the screen. The table cases go through
 * one helper that builds a dialog, queues the input and reads the line before Esc closes it; the
 * drawing, focus and mouse tests queue their own scripts. A script has to be complete before the
 * dialog is executed and must end with a key that closes it. Positions count characters, not
 * bytes, and screen rows are one more than desktop rows.
 */
#include "tui/input_line.h"

#include <gtest/gtest.h>

#include "tui/button.h"
#include "tui/label.h"
#include "tui/palette.h"
#include "tui_rig.h"

namespace slx {
namespace {

// Cursor lies between 0 and the number of characters, the latter meaning after the last one. First
// is the index of the leftmost visible character, 0 when the text is not scrolled.
struct EditResult {
  std::string Text;
  int Cursor;
  int First;
};

// Opens a dialog with one input line holding `initial`, sends the keys, and reads the line.
EditResult Edit(const std::string& initial, int max_len, int width,
                const std::vector<TEvent>& keys) {
  testing::TuiRig rig;
  auto d = std::make_unique<TDialog>(TRect(0, 0, 40, 6), "");
  // The dialog owns the line; the pointer is good for as long as d holds the dialog.
  auto* line = d->Insert(std::make_unique<TInputLine>(TRect(2, 2, 2 + width, 3), max_len));
  // Puts the focus on the line, so that the queued keys reach it.
  d->SelectNext(false);
  d->SetData(TDataRecord{initial});
  for (const TEvent& e : keys) rig.Backend().Event(e);
  EditResult r;
  // The line is read by a checkpoint queued behind the keys, so it is seen after the last of them
  // and before Esc. The lambda writes to r by reference, which is filled only once Exec has run.
  rig.Backend()
      .Checkpoint([&] {
        r = {line->Text(), line->CursorPos(), line->FirstPos()};
      })
      .Key(kbEsc);
  rig.Exec(d);
  return r;
}

std::vector<TEvent> Keys(std::initializer_list<TKey> keys) {
  std::vector<TEvent> v;
  for (TKey k : keys) v.push_back(KeyEvent(k));
  return v;
}
// Takes UTF-32 so that each element is a whole character and a letter such as "č" becomes one
// event.
std::vector<TEvent> Text(std::u32string_view s) {
  std::vector<TEvent> v;
  for (char32_t c : s) v.push_back(CharEvent(c));
  return v;
}
// Lets a table row join special keys and typed text in the order they are sent.
std::vector<TEvent> operator+(std::vector<TEvent> a, const std::vector<TEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct EditCase {
  const char* Name;
  std::string Initial;
  int MaxLen;
  // Width of the whole line in cells. Two of them are kept for the scroll arrows, so a width of 6
  // shows 4 characters.
  int Width;
  std::vector<TEvent> Keys;
  EditResult Expected;
};

class InputLineEditing : public ::testing::TestWithParam<EditCase> {};

TEST_P(InputLineEditing, GivesTextAndCursor) {
  const EditCase& c = GetParam();
  const EditResult r = Edit(c.Initial, c.MaxLen, c.Width, c.Keys);
  EXPECT_EQ(r.Text, c.Expected.Text);
  EXPECT_EQ(r.Cursor, c.Expected.Cursor);
  EXPECT_EQ(r.First, c.Expected.First);
}

// The text opens selected with the cursor at its end: typing replaces it, while Left only drops
// the selection, so Left and Backspace turn "abc" into "ac" with the cursor at 1. With 4 visible
// characters, End in "abcdefgh" puts the cursor at 8 and the first character at 4. Five steps left
// lead to 3; the view stays at 4 until the cursor passes it and then follows to 3. When "wxyz"
// replaces "abc" at a maximum of 3, the "z" is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, InputLineEditing,
    ::testing::Values(
        EditCase{"OpenedTextIsSelectedTypingReplaces", "*.SLX", 12, 14, Text(U"s"), {"s", 1, 0}},
        EditCase{"EndThenTypeAppends", "abc", 12, 14, Keys({kbEnd}) + Text(U"de"), {"abcde", 5, 0}},
        EditCase{"HomeThenTypeInserts", "abc", 12, 14, Keys({kbHome}) + Text(U"x"), {"xabc", 1, 0}},
        EditCase{"LeftAndBackspace", "abc", 12, 14, Keys({kbLeft, kbBack}), {"ac", 1, 0}},
        EditCase{"DelAtHome", "abc", 12, 14, Keys({kbHome, kbDel}), {"bc", 0, 0}},
        EditCase{"BackspaceOnSelectionClears", "abc", 12, 14, Keys({kbBack}), {"", 0, 0}},
        EditCase{"DelOnSelectionClears", "abc", 12, 14, Keys({kbDel}), {"", 0, 0}},
        EditCase{
            "BackspaceAtStartDoesNothing", "abc", 12, 14, Keys({kbHome, kbBack}), {"abc", 0, 0}},
        EditCase{"RightStopsAtTheEnd",
                 "ab",
                 12,
                 14,
                 Keys({kbHome, kbRight, kbRight, kbRight}) + Text(U"z"),
                 {"abz", 3, 0}},
        EditCase{"MaxLenRefusesMore", "abc", 3, 14, Keys({kbEnd}) + Text(U"d"), {"abc", 3, 0}},
        EditCase{"MaxLenWhenReplacing", "abc", 3, 14, Text(U"wxyz"), {"wxy", 3, 0}},
        EditCase{"MaxLenOne", "D", 1, 3, Text(U"e"), {"e", 1, 0}},
        EditCase{"InsSwitchesToOverwrite",
                 "abc",
                 12,
                 14,
                 Keys({kbHome, kbIns}) + Text(U"XY"),
                 {"XYc", 2, 0}},
        EditCase{"OverwriteAtTheEndAppends",
                 "ab",
                 3,
                 14,
                 Keys({kbEnd, kbIns}) + Text(U"cd"),
                 {"abc", 3, 0}},
        EditCase{"CzechLettersCountAsOne", "", 3, 14, Text(U"čřž"), {"čřž", 3, 0}},
        EditCase{"ScrollsWithTheCursor", "abcdefgh", 10, 6, Keys({kbEnd}), {"abcdefgh", 8, 4}},
        EditCase{"ScrollsBackHome", "abcdefgh", 10, 6, Keys({kbEnd, kbHome}), {"abcdefgh", 0, 0}},
        EditCase{"ScrollsLeftOneByOne",
                 "abcdefgh",
                 10,
                 6,
                 Keys({kbEnd, kbLeft, kbLeft, kbLeft, kbLeft, kbLeft}),
                 {"abcdefgh", 3, 3}},
        EditCase{"AltKeysAreNotText", "ab", 12, 14, Keys({kbEnd, kbAltX}), {"ab", 2, 0}}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(InputLine, SetDataClipsToMaxLenAndTakesOnlyStrings) {
  TInputLine line(TRect(0, 0, 10, 1), 5);
  // Text that is too long is cut to the first five characters without an error; a field of another
  // type is refused by an exception and not converted.
  line.SetData(TDataField{std::string("abcdefgh")});
  TDataField f;
  line.GetData(f);
  EXPECT_EQ(std::get<std::string>(f), "abcde");
  EXPECT_THROW(line.SetData(TDataField{std::uint16_t{3}}), std::invalid_argument);
}

TEST(InputLine, DrawsBlueWithSelectionScrollArrowsAndCursor) {
  testing::TuiRig rig;
  auto d = std::make_unique<TDialog>(TRect(0, 0, 40, 6), "");
  auto* line = d->Insert(std::make_unique<TInputLine>(TRect(2, 2, 8, 3), 10));  // 4 visible
  d->SelectNext(false);
  d->SetData(TDataRecord{std::string("abcdefgh")});
  // The dialog at desktop (0, 0) is screen (0, 1): the line is columns 2..7 of row 3.
  rig.Backend()
      .Checkpoint([&] {
        // Eight characters with four visible start at "e". The left arrow takes the first cell,
        // and the last one stays blank because nothing follows on the right.
        EXPECT_EQ(rig.Text(2, 3, 6), "◄efgh ");  // cursor after the end, text scrolled
        // Column 4 is the "f", inside the selection; column 7 lies beyond the text and keeps the
        // normal colour.
        EXPECT_EQ(rig.backend.AttrAt(4, 3), palette::kInputSelected);
        EXPECT_EQ(rig.backend.AttrAt(7, 3), palette::kInputNormal);
        EXPECT_TRUE(rig.backend.Screen().CursorVisible());
        // Text starts in column 3, so cursor 8 with first character 4 stands at 3 + 8 - 4 = 7.
        EXPECT_EQ(rig.backend.Screen().Cursor(), (TPoint{7, 3}));
      })
      .Key(kbHome)
      .Checkpoint([&] {
        // After Home the view starts at "a" again, so the arrow changes sides: nothing is hidden
        // on the left, and "efgh" on the right.
        EXPECT_EQ(rig.Text(2, 3, 6), " abcd►");
        EXPECT_EQ(rig.backend.AttrAt(3, 3), palette::kInputNormal);  // selection gone
        EXPECT_EQ(rig.backend.Screen().Cursor(), (TPoint{3, 3}));
      })
      .Key(kbEsc);
  rig.Exec(d);
  EXPECT_EQ(line->Text(), "abcdefgh");
}

TEST(InputLine, OnlyTheFocusedLineShowsItsSelection) {
  testing::TuiRig rig;
  auto d = std::make_unique<TDialog>(TRect(0, 0, 40, 8), "");
  d->Insert(std::make_unique<TInputLine>(TRect(2, 2, 12, 3), 8));
  d->Insert(std::make_unique<TInputLine>(TRect(2, 4, 12, 5), 8));
  d->SelectNext(false);
  // The fields are handed to the lines in the order of their insertion, so "aaaa" goes to the
  // upper one.
  d->SetData(TDataRecord{std::string("aaaa"), std::string("bbbb")});
  // Both lines hold a whole selected text; the lines' first text cells are (3, 3) and (3, 5).
  const auto expect_selected = [&](bool first, bool second) {
    EXPECT_EQ(rig.backend.AttrAt(3, 3), first ? palette::kInputSelected : palette::kInputNormal);
    EXPECT_EQ(rig.backend.AttrAt(3, 5), second ? palette::kInputSelected : palette::kInputNormal);
  };
  // Going back with Shift+Tab must show the first line selected again, so moving the focus away
  // may only hide the selection.
  rig.Backend()
      .Checkpoint([&] { expect_selected(true, false); })
      .Key(kbTab)
      .Checkpoint([&] { expect_selected(false, true); })
      .Key(kbShiftTab)
      .Checkpoint([&] { expect_selected(true, false); })
      .Key(kbEsc);
  rig.Exec(d);
}

TEST(InputLine, TabSelectsTheTextAndAClickPlacesTheCursor) {
  testing::TuiRig rig;
  auto d = std::make_unique<TDialog>(TRect(0, 0, 40, 8), "");
  auto* a = d->Insert(std::make_unique<TInputLine>(TRect(2, 2, 12, 3), 8));
  auto* b = d->Insert(std::make_unique<TInputLine>(TRect(2, 4, 12, 5), 8));
  d->SelectNext(false);
  d->SetData(TDataRecord{std::string("aaaa"), std::string("bbbb")});
  // A click focuses a line without selecting its text, otherwise "z" would replace the "x" instead
  // of following it. Column 3 is the first text cell, so column 5 means index 2, which is limited
  // to the end of "x" at 1; column 4 means index 1, right after the "y".
  rig.Backend()
      .Key(kbTab)
      .Type("x")  // replaces all of b
      .Key(kbShiftTab)
      .Type("y")      // replaces all of a
      .Click({5, 5})  // b's third text column: past its one character, so at its end
      .Type("z")
      .Click({4, 3})  // a's second text column: after the "y"
      .Type("w")
      .Key(kbEsc);
  rig.Exec(d);
  EXPECT_EQ(a->Text(), "yw");
  EXPECT_EQ(b->Text(), "xz");
}

}  // namespace
}  // namespace slx
