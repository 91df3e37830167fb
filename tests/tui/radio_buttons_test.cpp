/*
 * Checks how radio buttons react to arrows, hot letters and clicks, and how they share a dialog
 * with an input line. Each test inserts the views, gives one of them the focus, loads the values
 * with SetData, queues the script and runs the dialog. The result comes from GetData or from the
 * views after Exec, as closing with Esc does not take the changes back. Data records hold one
 * entry per data view, in the order of insertion.
 */
#include "tui/radio_buttons.h"

#include <gtest/gtest.h>

#include "tui/input_line.h"
#include "tui/palette.h"
#include "tui_rig.h"

namespace slx {
namespace {

struct KeysCase {
  const char* Name;
  int Rows;  // height of the cluster: items fill columns of this many
  std::uint16_t Start;
  // Ready-made events rather than key codes, so that a case can mix keys from K with characters
  // from C.
  std::vector<TEvent> Keys;
  std::uint16_t Expected;
};

TEvent K(TKey k) { return KeyEvent(k); }
TEvent C(char32_t c) { return CharEvent(c); }

class RadioKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(RadioKeys, MoveTheChoice) {
  const KeysCase& c = GetParam();
  testing::TuiRig rig;
  auto d = std::make_unique<TDialog>(TRect(0, 0, 50, 8), "");
  // The height of the rectangle decides the columns: with 2 rows the four items stand as 0, 1 and
  // 2, 3.
  d->Insert(std::make_unique<TRadioButtons>(
      TRect(2, 2, 40, 2 + c.Rows),
      NewSItem("~A~lfa", NewSItem("~B~eta", NewSItem("Gama", NewSItem("~D~elta"))))));
  d->SelectNext(false);
  d->SetData(TDataRecord{c.Start});
  for (const TEvent& e : c.Keys) rig.Backend().Event(e);
  rig.Backend().Key(kbEsc);
  rig.Exec(d);
  EXPECT_EQ(std::get<std::uint16_t>(d->GetData()[0]), c.Expected);
}

// Down and Up wrap around the whole list, while Right and Left move by the number of rows and do
// not wrap: with 2 rows Right goes from 0 to 2, and from 2 it stays because 4 is no item. An item
// without tildes has no hot letter, so "g" changes nothing.
INSTANTIATE_TEST_SUITE_P(Table, RadioKeys,
                         ::testing::Values(KeysCase{"Down", 4, 0, {K(kbDown)}, 1},
                                           KeysCase{"DownWraps", 4, 3, {K(kbDown)}, 0},
                                           KeysCase{"UpWraps", 4, 0, {K(kbUp)}, 3},
                                           KeysCase{"RightMovesAColumn", 2, 0, {K(kbRight)}, 2},
                                           KeysCase{
                                               "RightAtLastColumnStays", 2, 2, {K(kbRight)}, 2},
                                           KeysCase{"LeftMovesBack", 2, 3, {K(kbLeft)}, 1},
                                           KeysCase{"SpaceKeeps", 4, 2, {C(' ')}, 2},
                                           KeysCase{"HotLetterAlone", 4, 0, {C('d')}, 3},
                                           KeysCase{"HotLetterWithAlt", 4, 3, {K(kbAltB)}, 1},
                                           KeysCase{"NoHotLetterForPlainItem", 4, 0, {C('g')}, 0}),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(RadioButtons, DrawnWithMarkerAndChosenByClick) {
  testing::TuiRig rig;
  auto d = std::make_unique<TDialog>(TRect(0, 0, 50, 8), "");
  d->Insert(std::make_unique<TRadioButtons>(TRect(15, 3, 30, 5),
                                            NewSItem("HIPPARCOS", NewSItem("TYCHO"))));
  // The dialog owns the view; the pointer stays valid after Exec because d still holds the dialog.
  auto* line = d->Insert(std::make_unique<TInputLine>(TRect(28, 6, 31, 7), 1));
  d->SelectNext(false);
  // The types are spelled out because an entry is read back by its exact type: a plain 0 would be
  // an int.
  d->SetData(TDataRecord{std::uint16_t{0}, std::string("D")});
  // The dialog's (15, 3) is screen (15, 4).
  rig.Backend()
      .Checkpoint([&] {
        EXPECT_EQ(rig.Text(15, 4, 15), " (•) HIPPARCOS ");
        EXPECT_EQ(rig.Text(15, 5, 15), " ( ) TYCHO     ");
        // Column 20 is the first letter of the label: a blank, the three cells of the marker and
        // another blank come before it.
        EXPECT_EQ(rig.backend.AttrAt(20, 4), palette::kClusterSelected);  // focused choice
        EXPECT_EQ(rig.backend.AttrAt(20, 5), palette::kClusterNormal);
      })
      .Click({22, 5})
      .Checkpoint([&] { EXPECT_EQ(rig.Text(15, 5, 5), " (•) "); })
      .Key(kbTab)  // to the input line: typing goes there, arrows no longer move the choice
      .Type("e")
      .Key(kbEsc);
  rig.Exec(d);
  // The 1 comes from the click on the label of the second item; the typed "e" has replaced the
  // loaded "D".
  EXPECT_EQ(d->GetData(), (TDataRecord{std::uint16_t{1}, std::string("e")}));
  EXPECT_EQ(line->Text(), "e");
}

TEST(RadioButtons, HotLetterAloneIsTextWhileAnInputLineHasTheFocus) {
  testing::TuiRig rig;
  auto d = std::make_unique<TDialog>(TRect(0, 0, 50, 8), "");
  // Inserted first, so it gets the focus and the first entry of the data record.
  d->Insert(std::make_unique<TInputLine>(TRect(2, 5, 10, 6), 5));
  auto* radio = d->Insert(
      std::make_unique<TRadioButtons>(TRect(2, 2, 20, 4), NewSItem("~A~", NewSItem("~B~"))));
  d->SelectNext(false);
  d->SetData(TDataRecord{std::string(""), std::uint16_t{0}});
  // The plain "b" goes into the line and leaves the choice at 0. Alt-B reaches the radio buttons
  // although the line has the focus, and adds nothing to its text.
  rig.Backend().Type("b").Checkpoint([&] { EXPECT_EQ(radio->Value(), 0); }).Key(kbAltB).Key(kbEsc);
  rig.Exec(d);
  EXPECT_EQ(radio->Value(), 1);
  EXPECT_EQ(std::get<std::string>(d->GetData()[0]), "b");
}

}  // namespace
}  // namespace slx
