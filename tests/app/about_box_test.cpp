/*
 * Opens the about dialog from the Alt-Space menu or by calling ShowAbout directly, then checks its
 * drawing, five ways of closing it, and dragging. Key, mouse and Check calls only queue steps;
 * Run() plays them in order, and that is when the expectations inside the lambdas are evaluated.
 * Positions in the box are offsets from kLeft and kTop, and kRows is the reference picture for
 * both the drawing and the drag test.
 */
#include "app/about_box.h"

#include <gtest/gtest.h>

#include "app/commands.h"
#include "app_harness.h"
#include "tui/palette.h"

namespace slx::testing {
namespace {

// The box at desktop (17, 2)-(63, 21): screen columns 17..62, rows 3..21.
constexpr int kLeft = 17;
constexpr int kTop = 3;
// One character per screen column, 46 to a row; a change of size must also reach the 19 and 46
// written out in the tests.
const char* const kRows[] = {
    "╔═[■]════════════ O programu ════════════════╗",
    "║                                            ║",
    "║              SIDERALUX 3-D ▄               ║",
    "║               ▀▀▀▀▀▀▀▀▀▀▀▀▀▀               ║",
    "║  Program pro zobrazování dat z katalogů    ║",
    "║       získaných sondou HIPPARCOS.          ║",
    "║                                            ║",
    "║    Naprogramováno v jazyce C++ (2026)      ║",
    "║         Data pro pokusy poskytla           ║",
    "║          kosmická agentura ESA a           ║",
    "║         datové centrum ve Francii          ║",
    "║                                            ║",
    "║          Mise HIPPARCOS 1989-93            ║",
    "║            katalogy z r. 1997              ║",
    "║                                            ║",
    "║          Jsem rád, že to vím    ▄          ║",
    "║        ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀          ║",
    "║                                            ║",
    "╚════════════════════════════════════════════╝",
};

TEST(AboutBox, RowsAsDrawn) {
  AppHarness h;
  h.Key(kbAltSpace)
      .Type("o")
      .Check([&] {
        for (int r = 0; r < 19; ++r)
          EXPECT_EQ(h.Text(kLeft, kTop + r, 46), kRows[r]) << "row " << r;
        // The desktop around it is untouched, with the box's shadow at its right and bottom.
        EXPECT_EQ(h.Text(kLeft - 1, kTop, 1), "░");
        // Column 17 + 46 = 63 is the first one right of the box, and row 3 + 19 = 22 the first
        // below it.
        EXPECT_EQ(h.Attr(kLeft + 46, kTop + 1), palette::kShadow);
        EXPECT_EQ(h.Attr(kLeft + 10, kTop + 19), palette::kShadow);
        // Grey dialog, white frame, green button face with a black shadow, focused.
        EXPECT_EQ(h.Attr(kLeft + 5, kTop + 4), palette::kStaticText);
        EXPECT_EQ(h.Attr(kLeft, kTop + 4), palette::kDialogFrame);
        // Offset 8 is a blank cell of the button's face; the caption's first letter is at offset
        // 11.
        EXPECT_EQ(Background(h.Attr(kLeft + 8, kTop + 15)), TColor::Green);
        EXPECT_EQ(h.Attr(kLeft + 11, kTop + 15), palette::kButtonFocused);
        EXPECT_EQ(h.Attr(kLeft + 34, kTop + 15), palette::kButtonShadow);
        EXPECT_EQ(h.Attr(kLeft + 9, kTop + 16), palette::kButtonShadow);
      })
      .Key(kbEsc)
      .Key(kbAltX);
  h.Run();
}

struct CloseCase {
  const char* Name;
  // Adds its steps to the script rather than closing at once, so it has to be called after the
  // opening steps are queued and before the final check.
  std::function<void(AppHarness&)> Close;
};

class AboutBoxCloses : public ::testing::TestWithParam<CloseCase> {};

TEST_P(AboutBoxCloses, AndNothingElseChanges) {
  AppHarness h;
  // Both flags start out false in the harness; setting them makes a reset by the dialog visible
  // after Run().
  h.State().CatalogOpen = true;
  h.State().DataLoaded = true;
  h.Check([&] { EXPECT_TRUE(h.Enabled(cmAbout)); });
  h.Key(kbAltSpace).Type("o").Check([&] { EXPECT_TRUE(h.Shows("O programu ")); });
  GetParam().Close(h);
  h.Check([&] {
     EXPECT_FALSE(h.Shows("O programu")) << h.Dump();
     // This spot was covered by the box, so the desktop pattern must be back here.
     EXPECT_EQ(h.Text(30, 10, 3), "░░░");
   }).Key(kbAltX);
  h.Run();
  EXPECT_TRUE(h.State().CatalogOpen);
  EXPECT_TRUE(h.State().DataLoaded);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AboutBoxCloses,
    ::testing::Values(CloseCase{"Esc", [](AppHarness& h) { h.Key(kbEsc); }},
                      CloseCase{"Enter", [](AppHarness& h) { h.Key(kbEnter); }},
                      CloseCase{"Space", [](AppHarness& h) { h.Type(" "); }},
                      CloseCase{"Button", [](AppHarness& h) { h.Click(kLeft + 15, kTop + 15); }},
                      CloseCase{"CloseIcon", [](AppHarness& h) { h.Click(kLeft + 3, kTop); }}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(AboutBox, CanBeDraggedByItsFrame) {
  AppHarness h;
  h.Invoke([](AppContext& ctx) { ShowAbout(ctx); });
  // Grabbed at (37, 3) and released at (32, 4), the box must shift by -5 columns and +1 row, which
  // puts its top row at (12, 4).
  h.MouseDown(kLeft + 20, kTop)
      .MouseMove(kLeft + 15, kTop + 1)
      .MouseUp(kLeft + 15, kTop + 1)
      .Check([&] { EXPECT_EQ(h.Text(kLeft - 5, kTop + 1, 46), kRows[0]) << h.Dump(); })
      .Key(kbEsc)
      .Key(kbAltX);
  h.Run();
}

}  // namespace
}  // namespace slx::testing
