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
  testing::TuiRig rig;
  std::unique_ptr<TDialog> d = std::make_unique<TDialog>(TRect(0, 0, 40, 10), "");
  TListBox* list;
  int focus_changes = 0;
  int selections = 0;

  explicit ListRig(int items) {
    // A group that counts what the list tells it.
    struct Counter : TView {
      ListRig& r;
      explicit Counter(ListRig& rig) : TView(TRect(0, 0, 0, 0)), r(rig) {}
      void HandleEvent(TEvent& e) override {
        if (e.What != evBroadcast) return;
        if (e.Command == cmListFocusChanged) ++r.focus_changes;
        if (e.Command == cmListItemSelected) ++r.selections;
      }
    };
    list = d->Insert(std::make_unique<TListBox>(TRect(2, 2, 16, 6), Names(items)));
    d->Insert(std::make_unique<Counter>(*this));
    d->Insert(std::make_unique<TButton>(TRect(20, 7, 30, 9), "O~K~", cmOK, bfDefault));
    d->SelectNext(false);
  }
};

struct KeyCase {
  const char* name;
  int items;
  std::vector<TKey> keys;
  int focused;
  int top;
};

class ListBoxKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ListBoxKeys, MoveTheFocusAndScroll) {
  ListRig r(GetParam().items);
  for (TKey k : GetParam().keys) r.rig.Backend().Key(k);
  r.rig.Backend().Key(kbEsc);
  r.rig.Exec(r.d);
  EXPECT_EQ(r.list->FocusedItem(), GetParam().focused);
  EXPECT_EQ(r.list->TopItem(), GetParam().top);
}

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
    [](const auto& p) { return std::string(p.param.name); });

TEST(ListBox, DrawsItemsFocusAndScrollBar) {
  ListRig r(10);
  r.rig.Backend()
      .Key(kbDown)
      .Checkpoint([&] {
        EXPECT_EQ(r.rig.Text(2, 3, 14), " file0.SLX   ▲");
        EXPECT_EQ(r.rig.Text(2, 4, 14), " file1.SLX   ■");
        EXPECT_EQ(r.rig.Text(2, 6, 14), " file3.SLX   ▼");
        EXPECT_EQ(r.rig.backend.AttrAt(3, 4), palette::kListFocused);
        EXPECT_EQ(r.rig.backend.AttrAt(3, 3), palette::kListNormal);
      })
      .Key(kbTab)  // the focus leaves: the focused item keeps a mark of its own
      .Checkpoint([&] { EXPECT_EQ(r.rig.backend.AttrAt(3, 4), palette::kListSelected); })
      .Key(kbEsc);
  r.rig.Exec(r.d);
  EXPECT_EQ(r.focus_changes, 1);
}

TEST(ListBox, MouseFocusesScrollsAndDoubleClickSelects) {
  ListRig r(10);
  r.rig.Backend()
      .Click({5, 5})  // third row
      .Checkpoint([&] { EXPECT_EQ(r.list->FocusedItem(), 2); })
      .Click({15, 6})  // the scroll bar's down arrow
      .Click({15, 6})
      .Checkpoint([&] { EXPECT_EQ(r.list->TopItem(), 2); })
      .Event([] {
        TEvent e = MouseEvent(evMouseWheel, {5, 4}, 0);
        e.Wheel = 1;
        return e;
      }())
      .Checkpoint([&] { EXPECT_EQ(r.list->TopItem(), 5); })
      .DoubleClick({5, 3})  // top row: item 5
      .Key(kbEnter);        // left to the default button
  EXPECT_EQ(r.rig.Exec(r.d), cmOK);
  EXPECT_EQ(r.list->FocusedItem(), 5);
  EXPECT_EQ(r.selections, 1);
}

TEST(ListBox, ItemNamesAreDrawnWithoutControlCharacters) {
  ListRig r(0);
  r.list->SetItems(
      {"a\x1b]0;x\x07"
       "b"});
  r.rig.Backend()
      .Checkpoint([&] { EXPECT_EQ(r.rig.Text(3, 3, 7), "a\uFFFD]0;x\uFFFD"); })
      .Key(kbEsc);
  r.rig.Exec(r.d);
}

TEST(HistoryList, MostRecentFirstWithoutDuplicates) {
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
