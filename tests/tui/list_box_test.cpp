/*
 * Checks a list box inside a dialog through scripted input, and the history list by direct calls.
 * Each list box test builds a ListRig, queues keys, clicks and checkpoints on the headless backend
 * and then calls Exec, whose nested loop plays them. The script has to be queued before Exec and
 * has to end with input that closes the dialog. Checkpoints look at the screen while the dialog is
 * open; the list itself can also be read after Exec, because the rig still owns the dialog.
 */
#include "tui/list_box.h"

#include <gtest/gtest.h>

#include "tui/button.h"
#include "tui/history.h"
#include "tui/palette.h"
#include "tui_rig.h"

namespace slx {
namespace {

std::vector<std::string> Names(int n) {
  std::vector<std::string> v;
  v.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v.push_back("file" + std::to_string(i) + ".SLX");
  return v;
}

// A dialog at desktop (0, 0) (screen row 1) holding a 4-row list at dialog (2, 2): the list's
// rows are screen rows 3..6, its columns 2..15, the scroll bar column 15.
struct ListRig {
  // Declared before the dialog and so destroyed after it: the views go while the application still
  // exists.
  testing::TuiRig Rig;
  std::unique_ptr<TDialog> D = std::make_unique<TDialog>(TRect(0, 0, 40, 10), "");
  // Points to a view that D owns.
  TListBox* List;
  int FocusChanges = 0;
  int Selections = 0;

  explicit ListRig(int items) {
    // A group that counts what the list tells it.
    struct Counter : TView {
      ListRig& R;
      // The empty rectangle covers no cell, so the counter hides nothing of the dialog.
      explicit Counter(ListRig& rig) : TView(TRect(0, 0, 0, 0)), R(rig) {}
      void HandleEvent(TEvent& e) override {
        if (e.What != evBroadcast) return;
        if (e.Command == cmListFocusChanged) ++R.FocusChanges;
        if (e.Command == cmListItemSelected) ++R.Selections;
      }
    };
    List = D->Insert(std::make_unique<TListBox>(TRect(2, 2, 16, 6), Names(items)));
    D->Insert(std::make_unique<Counter>(*this));
    D->Insert(std::make_unique<TButton>(TRect(20, 7, 30, 9), "O~K~", cmOK, bfDefault));
    // Has to follow the inserts: it gives the focus to the list, the first view inserted, so that
    // scripted keys go there.
    D->SelectNext(false);
  }
};

struct KeyCase {
  const char* Name;
  int Items;
  std::vector<TKey> Keys;
  int Focused;
  int Top;
};

class ListBoxKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ListBoxKeys, MoveTheFocusAndScroll) {
  ListRig r(GetParam().Items);
  for (TKey k : GetParam().Keys) r.Rig.Backend().Key(k);
  r.Rig.Backend().Key(kbEsc);
  r.Rig.Exec(r.D);
  EXPECT_EQ(r.List->FocusedItem(), GetParam().Focused);
  EXPECT_EQ(r.List->TopItem(), GetParam().Top);
}

// With 4 rows, a focus below the visible part sets the top to focus - 3: End gives 9 and 6, one
// PgDn 4 and 1. A focus above it becomes the top itself: PgUp after End goes from 9 to 5, above
// the top 6. Repeated PgDn goes to 4, to 8 and then stops at 9. A list without items has the focus
// -1.
INSTANTIATE_TEST_SUITE_P(
    Table, ListBoxKeys,
    ::testing::Values(KeyCase{"Down", 10, {kbDown}, 1, 0},
                      KeyCase{"DownPastTheRowsScrolls", 10, {kbDown, kbDown, kbDown, kbDown}, 4, 1},
                      KeyCase{"UpAtTopStays", 10, {kbUp}, 0, 0}, KeyCase{"End", 10, {kbEnd}, 9, 6},
                      KeyCase{"EndThenHome", 10, {kbEnd, kbHome}, 0, 0},
                      KeyCase{"PgDn", 10, {kbPgDn}, 4, 1},
                      KeyCase{"PgDnTwiceStopsAtLast", 10, {kbPgDn, kbPgDn, kbPgDn}, 9, 6},
                      KeyCase{"PgUpFromEnd", 10, {kbEnd, kbPgUp}, 5, 5},
                      KeyCase{"EmptyListIgnoresKeys", 0, {kbDown, kbEnd}, -1, 0}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(ListBox, DrawsItemsFocusAndScrollBar) {
  ListRig r(10);
  r.Rig.Backend()
      .Key(kbDown)
      .Checkpoint([&] {
        // The 14 cells are a blank, nine of the name, three blanks and the scroll bar.
        EXPECT_EQ(r.Rig.Text(2, 3, 14), " file0.SLX   ▲");
        EXPECT_EQ(r.Rig.Text(2, 4, 14), " file1.SLX   ■");
        EXPECT_EQ(r.Rig.Text(2, 6, 14), " file3.SLX   ▼");
        EXPECT_EQ(r.Rig.backend.AttrAt(3, 4), palette::kListFocused);
        EXPECT_EQ(r.Rig.backend.AttrAt(3, 3), palette::kListNormal);
      })
      .Key(kbTab)  // the focus leaves: the focused item keeps a mark of its own
      .Checkpoint([&] { EXPECT_EQ(r.Rig.backend.AttrAt(3, 4), palette::kListSelected); })
      .Key(kbEsc);
  r.Rig.Exec(r.D);
  // Down is the one change counted; leaving the list with Tab announces none.
  EXPECT_EQ(r.FocusChanges, 1);
}

// A click on screen row 5 means item 5 - 3 = 2, as the top is still 0. Two clicks on the arrow
// bring the top to 2, and one wheel step adds three rows, giving 5, so the double click on the
// first row hits item 5.
TEST(ListBox, MouseFocusesScrollsAndDoubleClickSelects) {
  ListRig r(10);
  r.Rig.Backend()
      .Click({5, 5})  // third row
      .Checkpoint([&] { EXPECT_EQ(r.List->FocusedItem(), 2); })
      .Click({15, 6})  // the scroll bar's down arrow
      .Click({15, 6})
      .Checkpoint([&] { EXPECT_EQ(r.List->TopItem(), 2); })
      .Event([] {
        TEvent e = MouseEvent(evMouseWheel, {5, 4}, 0);
        e.Wheel = 1;
        return e;
      }())
      .Checkpoint([&] { EXPECT_EQ(r.List->TopItem(), 5); })
      .DoubleClick({5, 3})  // top row: item 5
      .Key(kbEnter);        // left to the default button
  // The double click announces the item but leaves the dialog open; it is Enter that returns cmOK.
  EXPECT_EQ(r.Rig.Exec(r.D), cmOK);
  EXPECT_EQ(r.List->FocusedItem(), 5);
  EXPECT_EQ(r.Selections, 1);
}

TEST(ListBox, ItemNamesAreDrawnWithoutControlCharacters) {
  ListRig r(0);
  // One item in two literals: a hex escape takes every hex digit after it, so a "b" written
  // directly behind \x07 would become part of the number.
  r.List->SetItems(
      {"a\x1b]0;x\x07"
       "b"});
  r.Rig.Backend()
      .Checkpoint([&] { EXPECT_EQ(r.Rig.Text(3, 3, 7), "a\uFFFD]0;x\uFFFD"); })
      .Key(kbEsc);
  r.Rig.Exec(r.D);
}

TEST(HistoryList, MostRecentFirstWithoutDuplicates) {
  // Each id has its own list. Adding A.SLX again moves it to the front, and the empty text is not
  // stored.
  THistoryList h;
  h.Add(100, "A.SLX");
  h.Add(100, "B.SLX");
  h.Add(100, "A.SLX");
  h.Add(100, "");
  h.Add(7, "other");
  EXPECT_EQ(h.Entries(100), (std::vector<std::string>{"A.SLX", "B.SLX"}));
  EXPECT_EQ(h.Entries(7), (std::vector<std::string>{"other"}));
  EXPECT_TRUE(h.Entries(1).empty());
  for (int i = 0; i < 30; ++i) h.Add(5, std::to_string(i));
  // Of 0 to 29 the newest stay, 29 down to 10, which makes 20. The ASSERT ends the test on a wrong
  // size, since front() and back() need a vector that is not empty.
  ASSERT_EQ(h.Entries(5).size(), THistoryList::kMaxEntries);
  EXPECT_EQ(h.Entries(5).front(), "29");
  EXPECT_EQ(h.Entries(5).back(), "10");
  // A full list: an entry that moves up drops no other.
  h.Add(5, "15");
  ASSERT_EQ(h.Entries(5).size(), THistoryList::kMaxEntries);
  EXPECT_EQ(h.Entries(5).front(), "15");
  EXPECT_EQ(h.Entries(5).back(), "10");
}

}  // namespace
}  // namespace slx
