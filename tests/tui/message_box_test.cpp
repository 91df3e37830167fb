/*
 * Checks the message box in three ways: the geometry of the box that MakeMessageBox builds, its
 * picture on the screen, and the command MessageBox returns for each kind of answer. The layout
 * tests need no application, only a desktop size. The others queue a script on the headless
 * backend first, because MessageBox runs a loop of its own and returns only when the script has
 * closed the box.
 */
#include "tui/message_box.h"

#include <gtest/gtest.h>

#include "tui/button.h"
#include "tui/palette.h"
#include "tui/static_text.h"
#include "tui_rig.h"

namespace slx {
namespace {

TEST(MessageBoxLayout, FortyByNineCentredWithButtonsInOrder) {
  // On the 80x23 desktop a 40x9 box starts at ((80 - 40) / 2, (23 - 9) / 2) = (20, 7). Three
  // buttons of 10 with gaps of 2 take 34 columns, so the first starts at (40 - 34) / 2 = 3.
  auto box = MakeMessageBox({80, 23}, "\003Text", mfConfirmation | mfYesNoCancel);
  EXPECT_EQ(box->GetBounds(), TRect(20, 7, 60, 16));
  EXPECT_EQ(box->Title(), U"Confirm");
  std::vector<std::pair<std::u32string, TRect>> buttons;
  for (const auto& child : box->Children())
    if (auto* b = dynamic_cast<TButton*>(child.get()))
      buttons.emplace_back(b->Title(), b->GetBounds());
  // ASSERT rather than EXPECT, as the lines below index the vector.
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[0], (std::pair<std::u32string, TRect>{U"~Y~es", TRect(3, 6, 13, 8)}));
  EXPECT_EQ(buttons[1], (std::pair<std::u32string, TRect>{U"~N~o", TRect(15, 6, 25, 8)}));
  EXPECT_EQ(buttons[2], (std::pair<std::u32string, TRect>{U"Cancel", TRect(27, 6, 37, 8)}));
  EXPECT_EQ(box->Current(), box->Children()[1].get());  // the first button has the focus
  // The static_cast relies on the order of the children: the buttons start at index 1.
  EXPECT_TRUE(static_cast<TButton*>(box->Children()[1].get())->IsDefault());
  EXPECT_FALSE(static_cast<TButton*>(box->Children()[2].get())->IsDefault());
}

// The height is the number of lines plus 5, at least 9 and otherwise at most the desktop's. Six
// lines give 11 rows from (23 - 11) / 2 = 6; twenty would need 25 and get 23. On a desktop of 5
// rows the box keeps its 9 and starts at row 0, not at a negative one. The buttons start 3 rows
// above the bottom edge.
TEST(MessageBoxLayout, ALongerTextMakesTheBoxTallerUpToTheDesktop) {
  const struct {
    const char* Text;
    TPoint Desktop;
    TRect Bounds;
    int ButtonY;
  } cases[] = {
      {"\003a\nb\nc\nd", {80, 23}, TRect(20, 7, 60, 16), 6},  // four lines: the usual 40x9
      {"\003a\nb\nc\nd\ne\nf", {80, 23}, TRect(20, 6, 60, 17), 8},
      {"\003a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no\np\nq\nr\ns\nt",
       {80, 23},
       TRect(20, 0, 60, 23),
       20},
      {"\003a\nb\nc\nd\ne\nf", {80, 5}, TRect(20, 0, 60, 9), 6},  // never below 9
  };
  for (const auto& c : cases) {
    auto box = MakeMessageBox(c.Desktop, c.Text, mfError | mfOKButton);
    EXPECT_EQ(box->GetBounds(), c.Bounds) << c.Text;
    for (const auto& child : box->Children()) {
      if (auto* b = dynamic_cast<TButton*>(child.get())) {
        EXPECT_EQ(b->GetBounds().a.y, c.ButtonY) << c.Text;
      }
      if (auto* t = dynamic_cast<TStaticText*>(child.get())) {
        // The text gets the rows from 2 up to the button row: 4 in a box of 9, 6 in a box of 11.
        EXPECT_EQ(t->GetBounds(), TRect(3, 2, 38, c.Bounds.b.y - c.Bounds.a.y - 3)) << c.Text;
      }
    }
  }
}

TEST(MessageBoxLayout, TitlesOfTheKinds) {
  const std::pair<std::uint16_t, std::u32string> kinds[] = {{mfError, U"Error"},
                                                            {mfInformation, U"Information"},
                                                            {mfConfirmation, U"Confirm"},
                                                            {mfWarning, U"Warning"}};
  for (const auto& [kind, title] : kinds)
    EXPECT_EQ(MakeMessageBox({80, 23}, "x", kind | mfOKButton)->Title(), title);
}

TEST(MessageBoxLayout, OnTheScreen) {
  testing::TuiRig rig;
  rig.Backend()
      .Checkpoint([&] {
        // Screen rows are desktop rows plus 1, so the box from desktop row 7 has its top border in
        // row 8.
        EXPECT_EQ(rig.Text(20, 8, 40), "╔═[■]════════ Information ═════════════╗") << rig.Dump();
        // The text is 35 columns wide. The first line takes 30 of them and the next word, with 12
        // letters, no longer fits; centring adds (35 - 30) / 2 = 2 blanks to the text's own offset
        // of 3.
        EXPECT_EQ(rig.Text(20, 10, 40), "║    Data byla načtena, nalezeno 12    ║");
        EXPECT_EQ(rig.Text(20, 11, 40), "║         vyhovujících položek         ║");
        EXPECT_EQ(rig.Text(35, 14, 10), "   OK    ▄");
        EXPECT_EQ(rig.Text(35, 15, 10), " ▀▀▀▀▀▀▀▀▀");
        EXPECT_EQ(rig.Text(20, 16, 40), "╚══════════════════════════════════════╝");
        // The single button starts at box column (40 - 10) / 2 = 15, screen column 35; three
        // blanks and the O come before the K.
        EXPECT_EQ(rig.backend.AttrAt(39, 14), palette::kButtonHot);  // O~K~: the K
        // The box ends at column 59, so this cell lies just outside its right edge, one row below
        // its top.
        EXPECT_EQ(rig.backend.AttrAt(60, 9), palette::kShadow);
      })
      .Key(kbEnter);
  EXPECT_EQ(MessageBox(rig.app, "\003Data byla načtena, nalezeno 12 vyhovujících položek",
                       mfInformation | mfOKButton),
            cmOK);
  EXPECT_FALSE(rig.app.Desktop()->Current());  // the box is gone
}

struct AnswerCase {
  const char* Name;
  std::uint16_t Options;
  // Queues the input of a case. It is a function because the table is built before the test has a
  // backend.
  std::function<void(THeadlessBackend&)> Keys;
  std::uint16_t Result;
};

class MessageBoxAnswers : public ::testing::TestWithParam<AnswerCase> {};

// The second checkpoint opens the box from inside the application's loop and does not return until
// the box closes. What Keys queues is therefore played by the box's nested loop, and the entries
// after it by the outer loop again. Each Keys has to close the box, or the closing checkpoint
// would run with the box still open.
TEST_P(MessageBoxAnswers, GiveTheCommandAndLeaveTheScreenAsBefore) {
  testing::TuiRig rig;
  // The checkpoints write to these locals by reference, so they have to live until Run returns.
  std::string before;
  std::uint16_t got = 0;
  rig.Backend().Checkpoint([&] { before = rig.Dump(); }).Checkpoint([&] {
    got = MessageBox(rig.app, "\003Question?", GetParam().Options);
  });
  GetParam().Keys(rig.backend);
  // Alt-X ends Run here, while the same key inside an open box is ignored, as the AltXIgnored case
  // shows.
  rig.Backend().Checkpoint([&] { EXPECT_EQ(rig.Dump(), before) << "box not gone"; }).Key(kbAltX);
  rig.app.Run();
  EXPECT_EQ(got, GetParam().Result);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MessageBoxAnswers,
    ::testing::Values(
        AnswerCase{"YLetter", mfConfirmation | mfYesNoCancel, [](auto& b) { b.Type("y"); }, cmYes},
        AnswerCase{"NLetterUpper", mfConfirmation | mfYesNoCancel, [](auto& b) { b.Type("N"); },
                   cmNo},
        AnswerCase{"EnterIsFirstButton", mfConfirmation | mfYesNoCancel,
                   [](auto& b) { b.Key(kbEnter); }, cmYes},
        AnswerCase{"TabThenEnter", mfConfirmation | mfYesNoCancel,
                   [](auto& b) { b.Key(kbTab).Key(kbEnter); }, cmNo},
        AnswerCase{"Esc", mfConfirmation | mfYesNoCancel, [](auto& b) { b.Key(kbEsc); }, cmCancel},
        AnswerCase{"EscWithoutCancelButton", mfConfirmation | mfYesButton | mfNoButton,
                   [](auto& b) { b.Key(kbEsc); }, cmCancel},
        AnswerCase{"CloseIcon", mfConfirmation | mfYesButton | mfNoButton,
                   [](auto& b) {
                     // The box starts at screen (20, 8), and its top border has the icon's square
                     // at column 20 + 3.
                     b.Click({23, 8});
                   },
                   cmCancel},
        AnswerCase{"ClickCancel", mfConfirmation | mfYesNoCancel,
                   [](auto& b) {
                     // The Cancel button starts at (27, 6) in the box, which is screen (47, 14);
                     // the click lands one column inside.
                     b.Click({48, 14});
                   },
                   cmCancel},
        AnswerCase{"OKByK", mfError | mfOKButton, [](auto& b) { b.Type("k"); }, cmOK},
        AnswerCase{"OKByEnter", mfError | mfOKCancel, [](auto& b) { b.Key(kbEnter); }, cmOK},
        AnswerCase{"AltXIgnored", mfError | mfOKButton, [](auto& b) { b.Key(kbAltX).Key(kbEnter); },
                   cmOK}),
    [](const auto& p) { return std::string(p.param.Name); });

}  // namespace
}  // namespace slx
