// Dialog behaviour: Tab order, focus, labels, the data record, buttons, closing and dragging.
#include "tui/dialog.h"

#include <gtest/gtest.h>

#include "tui/button.h"
#include "tui/input_line.h"
#include "tui/label.h"
#include "tui/palette.h"
#include "tui/radio_buttons.h"
#include "tui/static_text.h"
#include "tui_rig.h"

namespace slx {
namespace {

// A dialog shaped like the catalogue dialog: radio buttons with a label, an input line with a
// label, OK and a cancel button, and a static text that takes no focus.
struct CatalogueLike {
  std::unique_ptr<TDialog> D = std::make_unique<TDialog>(TRect(15, 6, 63, 17), "Volba katalogu");
  TDialog* Raw = D.get();  // for checkpoints: `d` is empty while ExecView runs the dialog
  // These pointers borrow views that the dialog owns, so they are good only as long as it keeps
  // them.
  TRadioButtons* Radio;
  TLabel* RadioLabel;
  TInputLine* Drive;
  TLabel* DriveLabel;
  TButton* Ok;
  TButton* Cancel;

  // The order of the Insert calls matters: it sets both the Tab order and the order of the data
  // record. A control also has to go in before its label, which is built with the pointer that
  // Insert returned.
  CatalogueLike() {
    D->Insert(std::make_unique<TStaticText>(TRect(1, 1, 4, 2), "ST"));
    Radio = D->Insert(std::make_unique<TRadioButtons>(TRect(15, 3, 30, 5),
                                                      NewSItem("HIPPARCOS", NewSItem("TYCHO"))));
    RadioLabel = D->Insert(std::make_unique<TLabel>(
        TRect(5, 2, 43, 3), "Zvolte katalog, který chcete používat", Radio));
    Drive = D->Insert(std::make_unique<TInputLine>(TRect(28, 6, 31, 7), 1));
    DriveLabel = D->Insert(std::make_unique<TLabel>(TRect(12, 6, 28, 7), "~Z~drojový disk", Drive));
    Ok = D->Insert(std::make_unique<TButton>(TRect(9, 8, 21, 10), "~O~K", cmOK, bfDefault));
    Cancel =
        D->Insert(std::make_unique<TButton>(TRect(27, 8, 39, 10), "~Z~rušit", cmCancel, bfNormal));
    // Called once everything is inserted, this puts the focus on the first view that accepts it.
    // The static text is skipped, so that is Radio.
    D->SelectNext(false);
    // Only the radio buttons and the input line take an entry: the index of the choice, then the
    // text. Labels, buttons and static text have none.
    D->SetData(TDataRecord{std::uint16_t{0}, std::string("D")});
  }
  // Screen position of a point in dialog coordinates (the desktop starts on row 1).
  static TPoint At(int x, int y) { return {15 + x, 6 + 1 + y}; }
};

TEST(Dialog, SelectNextFalseFocusesTheFirstSelectableAndTabRunsInInsertionOrder) {
  testing::TuiRig rig;
  CatalogueLike c;
  EXPECT_EQ(c.Raw->Current(), c.Radio);
  std::vector<TView*> seen;
  const auto note = [&] { seen.push_back(c.Raw->Current()); };
  rig.Backend()
      .Key(kbTab)
      .Checkpoint(note)
      .Key(kbTab)
      .Checkpoint(note)
      .Key(kbTab)
      .Checkpoint(note)
      .Key(kbTab)
      .Checkpoint(note)
      .Key(kbShiftTab)
      .Checkpoint(note)
      .Key(kbEsc);
  rig.Exec(c.D);
  // From Radio, three Tabs visit Drive, Ok and Cancel, and the fourth wraps round to Radio.
  // Shift-Tab then wraps the other way, to Cancel. Labels and the static text never take the
  // focus.
  EXPECT_EQ(seen, (std::vector<TView*>{c.Drive, c.Ok, c.Cancel, c.Radio, c.Cancel}));
}

TEST(Dialog, FrameTitleAndCloseIconAsDrawn) {
  testing::TuiRig rig;
  CatalogueLike c;
  rig.Backend()
      .Checkpoint([&] {
        // The dialog spans columns 15 to 62, hence 48 cells, and its top row 6 on the desktop is
        // screen row 7.
        EXPECT_EQ(rig.Text(15, 7, 48), "╔═[■]═══════════ Volba katalogu ═══════════════╗")
            << rig.Dump();
        EXPECT_EQ(rig.Text(15, 17, 48), "╚══════════════════════════════════════════════╝");
        EXPECT_EQ(rig.Text(20, 9, 38), " Zvolte katalog, který chcete používat");
        // The label fills columns 27 to 42 and the input line starts at 15 + 28 = 43. The line's
        // own first cell is blank, so its text \"D\" stands in column 44.
        EXPECT_EQ(rig.Text(27, 13, 32), " Zdrojový disk   D              ");
        EXPECT_EQ(rig.backend.AttrAt(28, 13), palette::kLabelHot);
        EXPECT_EQ(rig.backend.AttrAt(20, 9), palette::kLabelSelected);  // its radio is focused
        EXPECT_EQ(rig.backend.AttrAt(29, 13), palette::kLabelNormal);
        EXPECT_EQ(rig.backend.AttrAt(43, 13), palette::kInputNormal);
        EXPECT_EQ(rig.backend.AttrAt(16, 7), palette::kDialogFrame);
        EXPECT_EQ(rig.backend.AttrAt(18, 7), palette::kDialogCloseIcon);
        // Column 63 is the first one to the right of the dialog, and row 8 is one below its top.
        EXPECT_EQ(rig.backend.AttrAt(63, 8), palette::kShadow);  // the dialog's shadow
      })
      .Key(kbEsc);
  rig.Exec(c.D);
}

TEST(Dialog, LabelHotKeyWithAltAlwaysAndAloneWhenTheFocusTakesNoText) {
  testing::TuiRig rig;
  CatalogueLike c;
  // The same key is sent with different views focused, because the focused view decides whether a
  // plain letter is text or a hot key. Cancel is marked with the same letter as the label, so the
  // Alt-Z step also checks which of the two answers.
  rig.Backend()
      .Type("z")  // radio buttons focused: they take no text, so 'z' alone goes to the label
      .Checkpoint([&] { EXPECT_EQ(c.Raw->Current(), c.Drive); })
      .Type("z")  // now the line takes it as text
      .Checkpoint([&] {
        EXPECT_EQ(c.Raw->Current(), c.Drive);
        // The line already held \"D\" and takes one character at most, so the typed letter has
        // replaced the old text instead of being refused.
        EXPECT_EQ(c.Drive->Text(), "z");
      })
      .Key(kbShiftTab)
      .Key(kbAltZ)  // the label comes before the button with the same letter
      .Checkpoint([&] { EXPECT_EQ(c.Raw->Current(), c.Drive); })
      .Key(kbEsc);
  EXPECT_EQ(rig.Exec(c.D), cmCancel);
}

TEST(Dialog, LabelClickFocusesItsControlAndALabelWithoutTildesHasNoHotKey) {
  testing::TuiRig rig;
  CatalogueLike c;
  // Radio has the focus after construction; moving it to Drive first gives the click on Radio's
  // label something to change.
  c.Drive->Select();
  // Shift-Tab comes before the letter 'v' because Drive would take it as text. On Radio a plain
  // letter may act as a hot key, so the focus staying there shows that none matched.
  rig.Backend()
      .Click(CatalogueLike::At(8, 2))  // "Zvolte katalog..."
      .Checkpoint([&] { EXPECT_EQ(c.Raw->Current(), c.Radio); })
      .Click(CatalogueLike::At(14, 6))  // "Zdrojový disk"
      .Checkpoint([&] { EXPECT_EQ(c.Raw->Current(), c.Drive); })
      .Key(kbShiftTab)
      .Type("v")  // 'v' is in the first label's text but not marked
      .Checkpoint([&] { EXPECT_EQ(c.Raw->Current(), c.Radio); })
      .Key(kbEsc);
  rig.Exec(c.D);
}

TEST(Dialog, DataRecordInInsertionOrderTypeChecked) {
  CatalogueLike c;
  EXPECT_EQ(c.D->GetData(), (TDataRecord{std::uint16_t{0}, std::string("D")}));
  c.D->SetData(TDataRecord{std::uint16_t{1}, std::string("EFG")});  // clipped to MaxLen 1
  EXPECT_EQ(c.D->GetData(), (TDataRecord{std::uint16_t{1}, std::string("E")}));
  // Each entry must have the type its control expects, so swapped entries are refused even though
  // the count is right.
  EXPECT_THROW(c.D->SetData(TDataRecord{std::string("E"), std::uint16_t{1}}),
               std::invalid_argument);
  // The length must match as well: one entry too few and one too many both throw.
  EXPECT_THROW(c.D->SetData(TDataRecord{std::uint16_t{1}}), std::invalid_argument);
  EXPECT_THROW(c.D->SetData(TDataRecord{std::uint16_t{1}, std::string("E"), std::string("x")}),
               std::invalid_argument);
}

// One way to close the dialog: the input to script and the command that must come back. Name
// becomes part of the test's name, so it must be unique and hold only letters and digits.
struct CloseCase {
  const char* Name;
  std::function<void(THeadlessBackend&, CatalogueLike&)> Script;
  std::uint16_t Result;
};

class DialogCloses : public ::testing::TestWithParam<CloseCase> {};

TEST_P(DialogCloses, WithTheCommand) {
  testing::TuiRig rig;
  CatalogueLike c;
  // The whole script is queued first, since Exec does not return until the dialog closes.
  GetParam().Script(rig.backend, c);
  EXPECT_EQ(rig.Exec(c.D), GetParam().Result);
  EXPECT_FALSE(rig.app.Desktop()->IsChild(c.D.get()));
  ASSERT_NE(c.D, nullptr);  // handed back to the caller
}

// Each script starts with Radio focused, so one Tab reaches the input line, two reach OK and three
// reach Cancel. Enter presses the default button OK from the first two controls, but on Cancel it
// presses Cancel itself. The click points are in dialog coordinates, so At(3, 0) is the close icon
// in the top frame row. In the last case only Esc may close the dialog.
INSTANTIATE_TEST_SUITE_P(
    Ways, DialogCloses,
    ::testing::Values(
        CloseCase{"EnterFromRadio", [](auto& b, auto&) { b.Key(kbEnter); }, cmOK},
        CloseCase{"EnterFromInputLine", [](auto& b, auto&) { b.Key(kbTab).Key(kbEnter); }, cmOK},
        CloseCase{"EnterOnFocusedCancel",
                  [](auto& b, auto&) { b.Key(kbTab).Key(kbTab).Key(kbTab).Key(kbEnter); },
                  cmCancel},
        CloseCase{"SpaceOnFocusedOK", [](auto& b, auto&) { b.Key(kbTab).Key(kbTab).Type(" "); },
                  cmOK},
        CloseCase{"HotLetterAloneFromRadio", [](auto& b, auto&) { b.Type("o"); }, cmOK},
        CloseCase{"AltHotLetterFromInputLine", [](auto& b, auto&) { b.Key(kbTab).Key(kbAltO); },
                  cmOK},
        CloseCase{"Esc", [](auto& b, auto&) { b.Key(kbEsc); }, cmCancel},
        CloseCase{"CloseIcon", [](auto& b, auto&) { b.Click(CatalogueLike::At(3, 0)); }, cmCancel},
        CloseCase{"ClickOK", [](auto& b, auto&) { b.Click(CatalogueLike::At(12, 8)); }, cmOK},
        CloseCase{"ClickCancel", [](auto& b, auto&) { b.Click(CatalogueLike::At(30, 9 - 1)); },
                  cmCancel},
        CloseCase{"StatusKeysAreDropped",
                  [](auto& b, auto&) { b.Key(kbAltX).Key(kbF10).Key(kbEsc); }, cmCancel}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(Dialog, AnyOwnButtonEndsItWithItsCommand) {
  testing::TuiRig rig;
  auto d = std::make_unique<TDialog>(TRect(10, 3, 50, 12), "Files");
  // The command is neither cmOK nor cmCancel, which shows that any button of the dialog can end it
  // and that Exec returns that button's command.
  d->Insert(std::make_unique<TButton>(TRect(2, 2, 14, 4), "O~p~en", cmFileOpen, bfDefault));
  d->SelectNext(false);
  rig.Backend().Type("p");
  EXPECT_EQ(rig.Exec(d), cmFileOpen);
}

TEST(Dialog, ForeignCommandsDoNotEndIt) {
  testing::TuiRig rig;
  auto d = std::make_unique<TDialog>(TRect(10, 3, 50, 12), "X");
  d->Insert(std::make_unique<TButton>(TRect(2, 2, 14, 4), "~O~K", cmOK, bfDefault));
  // The posted command belongs to no button here, so the title must still be showing at the next
  // checkpoint. Enter then presses the default button and supplies the result.
  rig.Backend()
      .Checkpoint([&] { rig.app.PutEvent(CommandEvent(cmFileOpen)); })  // nobody's button
      .Checkpoint([&] { EXPECT_TRUE(rig.Shows(" X ")); })
      .Key(kbEnter);
  EXPECT_EQ(rig.Exec(d), cmOK);
}

TEST(Dialog, DisabledCommandGreysItsButtonWhichCannotBePressed) {
  testing::TuiRig rig;
  rig.app.DisableCommands(TCommandSet{200});
  auto d = std::make_unique<TDialog>(TRect(10, 3, 50, 12), "X");
  d->Insert(std::make_unique<TButton>(TRect(2, 2, 14, 4), "~G~o", 200, bfNormal));
  d->Insert(std::make_unique<TButton>(TRect(16, 2, 28, 4), "~O~K", cmOK, bfNormal));
  // The button starts at screen column 10 + 2 = 12 and row 3 + 1 + 2 = 6, so the click lands on
  // it.
  rig.Backend()
      .Type("g")
      .Click({13, 6})
      .Checkpoint([&] { EXPECT_EQ(rig.backend.AttrAt(13, 6), palette::kButtonDisabled); })
      .Type("o");
  // Had the hot key or the click worked, the result would be 200.
  EXPECT_EQ(rig.Exec(d), cmOK);
}

TEST(Dialog, DraggedByItsFrameAndKeptOnTheDesktop) {
  testing::TuiRig rig;
  auto d = std::make_unique<TDialog>(TRect(10, 3, 30, 9), "Drag");
  TDialog* raw = d.get();
  rig.Backend()
      .MouseDown({15, 4})  // top frame row (screen row = desktop row + 1)
      .MouseMove({20, 8})
      .MouseUp({20, 8})
      .Checkpoint([&] {
        // The pointer moved by (5, 4), and the origin moves with it from (10, 3) to (15, 7).
        EXPECT_EQ(raw->Origin(), (TPoint{15, 7}));
      })
      .MouseDown({15 + 19, 10})  // right frame column
      .MouseMove({200, 100})     // far off: clamped to the desktop's corner
      .MouseUp({200, 100})
      .Checkpoint([&] {
        // The dialog is 20 by 6 and the desktop 80 by 23, so the furthest origin that keeps it
        // wholly inside is (60, 17). That is screen row 18 in the next check.
        EXPECT_EQ(raw->Origin(), (TPoint{80 - 20, 23 - 6}));
        EXPECT_EQ(rig.Text(60, 18, 20), "╔═[■]══ Drag ══════╗") << rig.Dump();
      })
      .Key(kbEsc);
  rig.Exec(d);
}

}  // namespace
}  // namespace slx
