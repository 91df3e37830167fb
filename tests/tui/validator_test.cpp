/*
 * Checks the filter validator alone and then attached to an input line in a dialog. It acts at two
 * moments: while typing, where a refused character is dropped, and when the dialog is closed with
 * OK, where bad contents bring up an error box and keep the dialog open. SetData passes by the
 * first check, which is how the tests get bad text into the line.
 */
#include "tui/validator.h"

#include <gtest/gtest.h>

#include "tui/button.h"
#include "tui/input_line.h"
#include "tui_rig.h"

namespace slx {
namespace {

constexpr const char* kNumberChars = "+-.0123456789";

TEST(FilterValidator, ChecksEveryCharacter) {
  const TFilterValidator v(kNumberChars);
  EXPECT_TRUE(v.IsValid(U"-12.5"));
  EXPECT_TRUE(v.IsValid(U""));
  // The test is for membership in the set, not for a number: "1e5" fails because of the "e".
  EXPECT_FALSE(v.IsValid(U"1e5"));
  EXPECT_FALSE(v.IsValidInput(U"1 "));
  // The set is given as UTF-8 but compared by characters, and their order does not matter.
  EXPECT_TRUE(TFilterValidator("čř").IsValidInput(U"řč"));
}

struct Rig {
  // Declared first, so it outlives the dialog.
  testing::TuiRig Tui;
  std::unique_ptr<TDialog> Dialog = std::make_unique<TDialog>(TRect(10, 3, 50, 13), "Test");
  TInputLine* Line = nullptr;

  Rig() {
    Line = Dialog->Insert(std::make_unique<TInputLine>(TRect(3, 2, 12, 3), 7));
    Line->SetValidator(std::make_unique<TFilterValidator>(kNumberChars));
    Dialog->Insert(std::make_unique<TButton>(TRect(3, 5, 13, 7), "~O~K", cmOK, bfDefault));
    Dialog->Insert(std::make_unique<TButton>(TRect(15, 5, 25, 7), "Cancel", cmCancel, bfNormal));
    // Gives the focus to the line, the first view inserted, so that typed text goes there.
    Dialog->SelectNext(false);
  }
};

TEST(FilterValidator, RefusesTypedCharactersOutsideTheSet) {
  Rig r;
  r.Dialog->SetData(TDataRecord{std::string("")});
  // 'K' is the OK button's hot letter: typed into the line it is swallowed, not a button press.
  r.Tui.Backend().Type("1aK-2 x.5").Key(kbEnter);
  EXPECT_EQ(r.Tui.Exec(r.Dialog), cmOK);
  // Of "1aK-2 x.5" the letters and the blank are dropped.
  EXPECT_EQ(std::get<std::string>(r.Dialog->GetData()[0]), "1-2.5");
}

TEST(FilterValidator, InvalidCharacterBoxKeepsTheDialogOpen) {
  Rig r;
  r.Dialog->SetData(TDataRecord{std::string("12x")});  // loaded data is not filtered
  r.Tui.Backend()
      .Key(kbEnter)
      .Checkpoint([&] {
        // Shows searches row by row, so the message has to stand on one screen row.
        EXPECT_TRUE(r.Tui.Shows("Invalid character in input")) << r.Tui.Dump();
        EXPECT_TRUE(r.Tui.Shows(" Error "));
      })
      .Key(kbEnter)  // closes the box
      .Checkpoint([&] {
        EXPECT_FALSE(r.Tui.Shows("Invalid character"));
        EXPECT_TRUE(r.Tui.Shows(" Test ")) << r.Tui.Dump();
      })
      .Click({15, 9})  // the OK button: the box comes again
      .Checkpoint([&] { EXPECT_TRUE(r.Tui.Shows("Invalid character in input")); })
      .Key(kbEsc)
      .Key(kbEnd)
      .Key(kbBack)
      .Key(kbEnter);  // now valid
  EXPECT_EQ(r.Tui.Exec(r.Dialog), cmOK);
  // End and Backspace have removed the "x", so the line had the focus again although the click was
  // on the button.
  EXPECT_EQ(std::get<std::string>(r.Dialog->GetData()[0]), "12");
}

TEST(FilterValidator, CancelClosesWithoutTheBox) {
  Rig r;
  r.Dialog->SetData(TDataRecord{std::string("bad")});
  // The script ends here: if a box came up, there would be no key left to answer it.
  r.Tui.Backend().Key(kbEsc);
  EXPECT_EQ(r.Tui.Exec(r.Dialog), cmCancel);
}

}  // namespace
}  // namespace slx
