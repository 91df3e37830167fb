/*
 * Drives the field-of-view dialog that ReadCatalog shows, on a small catalogue opened from a
 * scratch drive. The tests cover its drawing, focus order, character filter, the values it accepts
 * or rejects, and cancelling. Accepted entries reach State().View and the catalogue is read;
 * rejected ones bring the dialog back with its default texts, leaving the earlier view alone. Each
 * test builds an OpenSky, queues ReadCatalog and the steps that the dialog will consume, then
 * calls Run() and looks at the state left behind.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "app/catalog/catalog_commands.h"
#include "app/catalog/catalog_test_util.h"

namespace slx::testing {
namespace {

// Differs from the dialog's defaults in all five values, so a stray write to one of them shows up
// after a rejection or a cancel.
const FieldOfView kEarlier{1, 2, 3, 4, 5};

// Serves both as the expected drawing and as the test for "shown again with the defaults": a row
// with a leftover typed value would not match.
const std::vector<std::string> kDefaultRows = {
    "╔═[■]══════ Parametry zorného pole ═══════════╗",
    "║       Nastavte parametry zorného pole.      ║",
    "║      Souřadnice se udávají ve stupních.     ║",
    "║                                             ║",
    "║  Rektascenze   0          -   360           ║",
    "║                                             ║",
    "║  Deklinace     -90        -   90            ║",
    "║                                             ║",
    "║  Limitní magnituda  10                      ║",
    "║                                             ║",
    "║                                             ║",
    "║         OK     ▄          Zrušit   ▄        ║",
    "║      ▀▀▀▀▀▀▀▀▀▀▀         ▀▀▀▀▀▀▀▀▀▀▀        ║",
    "╚═════════════════════════════════════════════╝",
};

// A harness with the test sky open on drive D.
struct OpenSky {
  AppHarness H;
  CatalogDrive D;
  // Opening the catalogue is only queued here and happens first once the test calls Run(). The
  // queued step holds a pointer to H, so an OpenSky must stay where it was built and not be copied
  // or moved.
  OpenSky() {
    D.Put("hip_main.dat", CatalogText(kSky));
    D.MapTo(H, 'D');
    H.State().View = kEarlier;
    OpenWithDefaults(H);
  }
};

TEST(FieldOfViewDialog, RowsAsDrawn) {
  OpenSky s;
  // ReadCatalog runs the dialog inside this step, so the check and Esc go to the dialog, and Alt-X
  // to the application after it has closed.
  s.H.Invoke([](AppContext& c) { ReadCatalog(c); })
      .Check(
          [&] { EXPECT_EQ(BoxRows(s.H, kFieldOfViewDialog, 47, 14), kDefaultRows) << s.H.Dump(); })
      .Key(kbEsc)
      .Key(kbAltX);
  s.H.Run();
}

TEST(FieldOfViewDialog, FocusStartsOnRAMinAndTabRunsTheSevenControls) {
  OpenSky s;
  // Bounds are relative to the dialog, not to the screen. The eighth entry repeats the first to
  // prove that Tab wraps around after the seven controls.
  const std::vector<TRect> order = {
      TRect(16, 4, 25, 5),    // RAMinText
      TRect(31, 4, 40, 5),    // RAMaxText
      TRect(16, 6, 25, 7),    // DecMinText
      TRect(31, 6, 40, 7),    // DecMaxText
      TRect(21, 8, 26, 9),    // LimitMagText
      TRect(6, 11, 18, 13),   // OK
      TRect(26, 11, 38, 13),  // Zrušit
      TRect(16, 4, 25, 5),    // round again
  };
  std::vector<TRect> seen;
  s.H.Invoke([](AppContext& c) { ReadCatalog(c); });
  for (std::size_t i = 0; i < order.size(); ++i) {
    s.H.Check([&] { seen.push_back(FocusedBounds(s.H)); });
    // No Tab follows the last check, so the focus is back on RAMinText when the label is clicked
    // and the jump to LimitMagText can be seen.
    if (i + 1 < order.size()) s.H.Key(kbTab);
  }
  // The label "Limitní magnituda" hands the focus to its line when clicked; the static texts
  // "Rektascenze" and "Deklinace" are no labels and do nothing.
  s.H.Click(kFieldOfViewDialog.x + 5, kFieldOfViewDialog.y + 8)
      .Check([&] { seen.push_back(FocusedBounds(s.H)); })
      .Click(kFieldOfViewDialog.x + 5, kFieldOfViewDialog.y + 4)
      .Check([&] { seen.push_back(FocusedBounds(s.H)); })
      .Key(kbEsc)
      .Key(kbAltX);
  s.H.Run();
  std::vector<TRect> want = order;
  // The first extra entry is the result of clicking the label; the second is the same line again,
  // because the click on the static text leaves the focus where it was.
  want.push_back(TRect(21, 8, 26, 9));
  want.push_back(TRect(21, 8, 26, 9));
  EXPECT_EQ(seen, want);
}

// --- the entries and their outcomes ------------------------------------------------------------

struct Entry {
  // Also becomes part of the test's name, so it has to be unique in the table.
  const char* Name;
  // What is typed into RAMin, RAMax, DecMin, DecMax, LimitMag: null leaves the default, "" clears
  // the line.
  std::array<const char*, 5> Typed;
  std::optional<FieldOfView> Accepted;  // nullopt: rejected
  // Found by GoogleTest through the argument's type; a failure then shows the entry's name instead
  // of a dump of its bytes.
  friend void PrintTo(const Entry& e, std::ostream* os) { *os << e.Name; }
};

class FieldOfViewEntries : public ::testing::TestWithParam<Entry> {};

// Fills in the five lines, presses Enter and follows one of two scripts: the success message for
// an accepted entry, the rebuilt dialog for a rejected one. The state is compared after the
// program has quit.
TEST_P(FieldOfViewEntries, AcceptedOrShownAgainWithTheDefaults) {
  const Entry& e = GetParam();
  OpenSky s;
  AppHarness& h = s.H;
  // A marker value: a rejected entry must not touch the star count.
  h.State().StarCount = 77;
  h.Invoke([](AppContext& c) { ReadCatalog(c); });
  for (std::size_t i = 0; i < e.Typed.size(); ++i) {
    // The first character typed must replace the default text, and one Backspace must clear all of
    // it. Were "360" only cut to "36", the row EmptyRAMaxIsNotAboveRAMin would be accepted and
    // fail.
    if (e.Typed[i]) {
      if (*e.Typed[i])
        h.Type(e.Typed[i]);
      else
        h.Key(kbBack);
    }
    // Tab only between lines: after the fifth the focus stays on LimitMag, and Enter confirms the
    // dialog from there.
    if (i + 1 < e.Typed.size()) h.Key(kbTab);
  }
  h.Key(kbEnter);
  // These are set only inside checkpoints, so they stay false if the expected screen does not
  // appear, and the comparisons after Run() catch it.
  bool rebuilt = false;
  bool scanned = false;
  if (e.Accepted) {
    h.Check([&] { scanned = h.Shows("Data byla načtena"); }).Key(kbEnter);
  } else {
    // Built anew, with the default texts, without a word.
    h.Check([&] {
       rebuilt = BoxRows(h, kFieldOfViewDialog, 47, 14) == kDefaultRows;
       EXPECT_TRUE(rebuilt) << h.Dump();
       EXPECT_FALSE(h.Shows("Invalid character"));
       EXPECT_EQ(FocusedBounds(h), TRect(16, 4, 25, 5));
     }).Key(kbEsc);
  }
  h.Key(kbAltX);
  h.Run();

  const FieldOfView& v = h.State().View;
  // For a rejected entry the view must still be the one set before the dialog opened.
  const FieldOfView want = e.Accepted.value_or(kEarlier);
  EXPECT_EQ(v.RAMin, want.RAMin);
  EXPECT_EQ(v.RAMax, want.RAMax);
  EXPECT_EQ(v.DecMin, want.DecMin);
  EXPECT_EQ(v.DecMax, want.DecMax);
  EXPECT_EQ(v.LimitMag, want.LimitMag);
  EXPECT_EQ(scanned, e.Accepted.has_value());
  EXPECT_EQ(rebuilt, !e.Accepted.has_value());
  EXPECT_EQ(h.State().DataLoaded, e.Accepted.has_value());
  if (!e.Accepted) {
    EXPECT_EQ(h.State().StarCount, 77);
  }
  EXPECT_TRUE(h.State().CatalogOpen);
}

constexpr const char* _ = nullptr;  // keep the default text

// Each maximum must be strictly above its minimum, and the limit may run from -2 to 20 with both
// ends included. An empty or "--5" coordinate counts as 0, but the same text in the limit is
// rejected. The limit line holds five characters, so "10.0009" becomes "10.00", which is 10. The
// filter drops the letter in "1e2" and leaves 12.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldOfViewEntries,
    ::testing::Values(
        Entry{"Defaults", {_, _, _, _, _}, FieldOfView{0, 360, -90, 90, 10}},
        Entry{"NarrowField", {"10.5", "20", "-5", "+5", "6"}, FieldOfView{10.5, 20, -5, 5, 6}},
        Entry{"RAMaxEqualToRAMin", {"10", "10", _, _, _}, std::nullopt},
        Entry{"RAMaxBelowRAMin", {"20", "10", _, _, _}, std::nullopt},
        Entry{"DecMaxEqualToDecMin", {_, _, "5", "5", _}, std::nullopt},
        Entry{"EmptyRAMinCountsAsZero", {"", _, _, _, _}, FieldOfView{0, 360, -90, 90, 10}},
        Entry{"EmptyRAMaxIsNotAboveRAMin", {_, "", _, _, _}, std::nullopt},
        Entry{"EmptyDecMaxCountsAsZero", {_, _, _, "", _}, FieldOfView{0, 360, -90, 0, 10}},
        Entry{"EmptyLimitDoesNotConvert", {_, _, _, _, ""}, std::nullopt},
        Entry{"TwoMinusSignsCountAsZero", {"--5", _, _, _, _}, FieldOfView{0, 360, -90, 90, 10}},
        Entry{"TwoMinusSignsInDecMax", {_, _, _, "--5", _}, FieldOfView{0, 360, -90, 0, 10}},
        Entry{"LimitThatDoesNotConvert", {_, _, _, _, "--5"}, std::nullopt},
        Entry{"LimitMinusTwo", {_, _, _, _, "-2"}, FieldOfView{0, 360, -90, 90, -2}},
        Entry{"LimitTwenty", {_, _, _, _, "20"}, FieldOfView{0, 360, -90, 90, 20}},
        Entry{"LimitMinusTwoAndAHalf", {_, _, _, _, "-2.5"}, std::nullopt},
        Entry{"LimitTwentyAndAHalf", {_, _, _, _, "20.5"}, std::nullopt},
        Entry{"LimitLineTakesFiveCharacters",
              {_, _, _, _, "10.0009"},
              FieldOfView{0, 360, -90, 90, 10}},
        Entry{"RAMin360PassesButNoRAMaxCan", {"360", _, _, _, _}, std::nullopt},
        Entry{"RAMin360WithRAMax360.5", {"360", "360.5", _, _, _}, std::nullopt},
        Entry{"NegativeRAMin", {"-1", _, _, _, _}, std::nullopt},
        Entry{"RAMaxAbove360", {_, "360.1", _, _, _}, std::nullopt},
        Entry{"DecMinBelowMinus90", {_, _, "-90.5", _, _}, std::nullopt},
        Entry{"DecMaxAbove90", {_, _, _, "90.01", _}, std::nullopt},
        Entry{"SignAndPoint", {"+.5", "1.", "-.25", "0", "+3"}, FieldOfView{0.5, 1, -0.25, 0, 3}},
        Entry{"MinusZeroIsZero", {"-0", _, _, _, _}, FieldOfView{0, 360, -90, 90, 10}},
        Entry{"ExponentLetterIsRefusedSoDigitsJoin",
              {"1e2", _, _, _, _},
              FieldOfView{12, 360, -90, 90, 10}}),
    [](const auto& p) {
      std::string n = p.param.Name;
      // GoogleTest does not allow a dot in a test name: "RAMin360WithRAMax360.5" becomes
      // "RAMin360WithRAMax360_5".
      for (char& ch : n)
        if (ch == '.') ch = '_';
      return n;
    });

TEST(FieldOfViewDialog, CharactersOutsideTheFilterAreRefused) {
  OpenSky s;
  AppHarness& h = s.H;
  h.Invoke([](AppContext& c) { ReadCatalog(c); })
      // Letters that are hot keys of the buttons (O, Z, K) go to the line, which refuses them.
      .Type("o1z,k2 a")
      .Key(kbTab)
      .Type("3E6x0")
      .Check([&] {
        // Reads dialog columns 16..40, from the left edge of the RAMin line to the right edge of
        // the RAMax line. Of "o1z,k2 a" only "12" is left, and of "3E6x0" only "360".
        EXPECT_EQ(h.Text(kFieldOfViewDialog.x + 16, kFieldOfViewDialog.y + 4, 25),
                  " 12         -   360      ")
            << h.Dump();
        EXPECT_FALSE(h.Shows("Invalid character"));
      })
      .Key(kbEnter)
      .Check([&] { EXPECT_TRUE(h.Shows("Data byla načtena")) << h.Dump(); })
      .Key(kbEnter)
      .Key(kbAltX);
  h.Run();
  EXPECT_EQ(h.State().View.RAMin, 12);
  EXPECT_EQ(h.State().View.RAMax, 360);
}

TEST(FieldOfViewDialog, CancellingAfterRejectionsKeepsTheEarlierField) {
  // Esc, a click on the Zrušit button, whose bounds start at (26, 11), and a click on the close
  // icon in the frame.
  const std::function<void(AppHarness&)> cancels[] = {
      [](AppHarness& h) { h.Key(kbEsc); },
      [](AppHarness& h) { h.Click(kFieldOfViewDialog.x + 30, kFieldOfViewDialog.y + 11); },
      [](AppHarness& h) { h.Click(kFieldOfViewDialog.x + 3, kFieldOfViewDialog.y); },
  };
  for (const auto& cancel : cancels) {
    // A new harness and drive for each way, so no script steps or state carry over from the one
    // before.
    OpenSky s;
    AppHarness& h = s.H;
    int shown_again = 0;
    // The second rejection builds on the first: RAMin is back at its default 0, so a RAMax of 0 is
    // equal to it and fails. Each comparison adds 1 when the defaults are shown, which makes 2 in
    // all.
    h.Invoke([](AppContext& c) { ReadCatalog(c); })
        .Type("400")  // rejected: RAMin above 360
        .Key(kbEnter)
        .Check([&] { shown_again += BoxRows(h, kFieldOfViewDialog, 47, 14) == kDefaultRows; })
        .Key(kbTab)
        .Type("0")  // rejected: RAMax not above RAMin
        .Key(kbEnter)
        .Check([&] { shown_again += BoxRows(h, kFieldOfViewDialog, 47, 14) == kDefaultRows; });
    // Queues the cancelling steps at this point, while the dialog is still open for the third
    // time.
    cancel(h);
    h.Check([&] {
       EXPECT_FALSE(h.Shows("Parametry zorného pole"));
       EXPECT_FALSE(h.Shows("Data byla načtena"));
       // Cancelling the read leaves the catalogue open, so the command can be given again.
       EXPECT_TRUE(h.Enabled(cmReadCatalog));
     }).Key(kbAltX);
    h.Run();
    EXPECT_EQ(shown_again, 2);
    EXPECT_EQ(h.State().View.RAMin, kEarlier.RAMin);
    EXPECT_EQ(h.State().View.LimitMag, kEarlier.LimitMag);
    EXPECT_FALSE(h.State().DataLoaded);
    EXPECT_EQ(h.State().StarList.State(), ListState::HeaderOnly);
  }
}

}  // namespace
}  // namespace slx::testing
