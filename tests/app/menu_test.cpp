// The menu bar and status line of the real application: texts, enabled and greyed items in each
// state of the two flags, and the ways of opening a menu.
#include <gtest/gtest.h>

#include <set>

#include "app/commands.h"
#include "app_harness.h"
#include "tui/palette.h"

namespace slx::testing {
namespace {

// Where each item's text stands when its menu is open: the menu's key, the column and row of
// the first letter, and the text without tildes.
struct ItemPlace {
  std::uint16_t Command;
  TKey Opener;
  int x;
  int y;
  const char* Text;
};

constexpr ItemPlace kItems[] = {
    {cmAbout, kbAltSpace, 3, 2, "O programu"},
    {cmExitApp, kbAltSpace, 3, 4, "Konec"},
    {cmLoadData, kbAltD, 6, 2, "Načíst data z disku do paměti"},
    {cmSaveData, kbAltD, 6, 3, "Ulož data z paměti na disk"},
    {cmClearData, kbAltD, 6, 4, "Vymazat data z paměti"},
    {cmOpenCatalog, kbAltK, 12, 2, "Otevřít katalog"},
    {cmReadCatalog, kbAltK, 12, 3, "Číst data z katalogu"},
    {cmCloseCatalog, kbAltK, 12, 4, "Zavřít katalog"},
    {cmShow2D, kbAltZ, 21, 2, "Zobrazit data 2-D"},
    {cmShow3D, kbAltZ, 21, 3, "Zobrazit data 3-D"},
};

int Columns(const char* utf8) { return static_cast<int>(DecodeUtf8(utf8).size()); }

TEST(MenuBar, TitlesAndStatusLineAsDrawn) {
  AppHarness h;
  h.Check([&] {
     EXPECT_EQ(h.Text(0, 0, 28), "  ≡  Data  Katalog  Zobraz  ");
     EXPECT_EQ(h.Text(0, 24, 14), " Alt-X Konec  ");
     // Hot letters red on grey, the rest black on grey.
     EXPECT_EQ(h.Attr(2, 0), palette::kMenuHot);
     EXPECT_EQ(h.Attr(5, 0), palette::kMenuHot);
     EXPECT_EQ(h.Attr(6, 0), palette::kMenuNormal);
     EXPECT_EQ(h.Attr(1, 24), palette::kStatusHot);
     EXPECT_EQ(h.Attr(5, 24), palette::kStatusHot);
     EXPECT_EQ(h.Attr(7, 24), palette::kStatusNormal);
     // The F10 entry has no text: nothing after "Konec".
     EXPECT_EQ(h.Text(13, 24, 67), std::string(67, ' '));
     // The desktop: shade pattern, light grey on blue.
     EXPECT_EQ(h.Text(0, 1, 3), "░░░");
     EXPECT_EQ(h.Attr(40, 12), palette::kDesktop);
   }).Key(kbAltX);
  h.Run();
}

TEST(MenuBar, FirstMenuBoxShowsKeyTextAndSeparator) {
  AppHarness h;
  h.Key(kbAltSpace)
      .Check([&] {
        EXPECT_EQ(h.Text(1, 1, 17), "┌───────────────┐");
        EXPECT_EQ(h.Text(1, 2, 17), "│ O programu    │");
        EXPECT_EQ(h.Text(1, 3, 17), "├───────────────┤");
        EXPECT_EQ(h.Text(1, 4, 17), "│ Konec   Alt+X │");
        EXPECT_EQ(h.Text(1, 5, 17), "└───────────────┘");
        // The title is highlighted while its box is open; so is the first item.
        EXPECT_EQ(Background(h.Attr(2, 0)), TColor::Green);
        EXPECT_EQ(Background(h.Attr(3, 2)), TColor::Green);
        // A shadow to the right of and under the box.
        EXPECT_EQ(h.Attr(18, 3), palette::kShadow);
        EXPECT_EQ(h.Attr(5, 6), palette::kShadow);
      })
      .Key(kbEsc)
      .Key(kbEsc)
      .Key(kbAltX);
  h.Run();
}

struct FlagCase {
  bool CatalogOpen;
  bool DataLoaded;
  std::set<std::uint16_t> Enabled;
};

class EnabledItems : public ::testing::TestWithParam<FlagCase> {};

TEST_P(EnabledItems, FollowTheFlagsInCommandSetAndDrawing) {
  const FlagCase& c = GetParam();
  AppHarness h;
  h.State().CatalogOpen = c.CatalogOpen;
  h.State().DataLoaded = c.DataLoaded;
  h.Check([&] {
    for (std::uint16_t cmd = cmAbout; cmd <= cmExitApp; ++cmd)
      EXPECT_EQ(h.Enabled(cmd), c.Enabled.count(cmd) == 1) << "command " << cmd;
  });
  for (TKey opener : {kbAltSpace, kbAltD, kbAltK, kbAltZ}) {
    h.Key(opener).Check([&, opener] {
      for (const ItemPlace& item : kItems) {
        if (item.Opener != opener) continue;
        ASSERT_EQ(h.Text(item.x, item.y, Columns(item.Text)), item.Text) << h.Dump();
        const int last = item.x + Columns(item.Text) - 1;  // a letter that is never hot
        const bool greyed = Foreground(h.Attr(last, item.y)) == TColor::DarkGray;
        EXPECT_EQ(greyed, c.Enabled.count(item.Command) == 0) << item.Text;
      }
    });
    h.Key(kbEsc).Key(kbEsc);
  }
  h.Key(kbAltX);
  h.Run();
}

INSTANTIATE_TEST_SUITE_P(
    FourStates, EnabledItems,
    ::testing::Values(
        FlagCase{false, false, {cmAbout, cmOpenCatalog, cmLoadData, cmExitApp}},
        FlagCase{true, false, {cmAbout, cmCloseCatalog, cmReadCatalog, cmExitApp}},
        FlagCase{false, true, {cmAbout, cmShow3D, cmSaveData, cmClearData, cmShow2D, cmExitApp}},
        FlagCase{
            true,
            true,
            {cmAbout, cmCloseCatalog, cmShow3D, cmSaveData, cmClearData, cmShow2D, cmExitApp}}));

TEST(MenuBar, GreyedItemCannotBeChosenButItsMenuOpens) {
  AppHarness h;  // no data: "Vymazat data z paměti" is greyed
  h.Key(kbAltD)
      .Check([&] { EXPECT_TRUE(h.Shows("Vymazat data z paměti")); })
      .Type("v")  // its hot letter
      .Key(kbDown)
      .Key(kbDown)
      .Key(kbEnter)  // Enter on it
      .Check([&] {
        EXPECT_FALSE(h.Shows("vymazat data")) << h.Dump();  // no confirmation box
        EXPECT_TRUE(h.Shows("Vymazat data z paměti"));      // the menu is still open
      })
      .Click(8, 4)  // and a click on it
      .Check([&] { EXPECT_FALSE(h.Shows("Confirm")); })
      .Key(kbEsc)
      .Key(kbEsc)
      .Key(kbAltX);
  h.Run();
}

TEST(MenuBar, HotLetterOfAnEnabledItemChoosesIt) {
  AppHarness h;
  h.State().DataLoaded = true;
  h.Key(kbAltD)
      .Type("v")
      .Check([&] { EXPECT_TRUE(h.Shows("Confirm")) << h.Dump(); })
      .Type("n")
      .Key(kbAltX);
  h.Run();
  EXPECT_TRUE(h.State().DataLoaded);
}

TEST(MenuBar, AltSpaceThenLetterOpensAbout) {
  AppHarness h;
  h.Key(kbAltSpace)
      .Type("o")
      .Check([&] { EXPECT_TRUE(h.Shows("O programu ")) << h.Dump(); })
      .Key(kbEsc)
      .Key(kbAltX);
  h.Run();
}

TEST(MenuBar, F10HighlightsTheBarAndArrowsWalkIt) {
  AppHarness h;
  h.Key(kbF10)
      .Check([&] {
        EXPECT_EQ(Background(h.Attr(2, 0)), TColor::Green);  // "≡" highlighted, no box yet
        EXPECT_FALSE(h.Shows("O programu"));
      })
      .Key(kbRight)
      .Key(kbRight)
      .Check([&] { EXPECT_EQ(Background(h.Attr(11, 0)), TColor::Green); })  // "Katalog"
      .Key(kbDown)
      .Check([&] { EXPECT_TRUE(h.Shows("Otevřít katalog")); })
      .Key(kbRight)  // with a box open, the next menu opens in its place
      .Check([&] {
        EXPECT_TRUE(h.Shows("Zobrazit data 2-D"));
        EXPECT_FALSE(h.Shows("Otevřít katalog"));
      })
      .Key(kbLeft)
      .Key(kbLeft)
      .Key(kbLeft)
      .Key(kbDown)  // "O programu" -> "Konec", skipping the separator
      .Check([&] { EXPECT_EQ(Background(h.Attr(3, 4)), TColor::Green); })
      .Key(kbDown)  // and round to "O programu" again
      .Check([&] {
        EXPECT_EQ(Background(h.Attr(3, 2)), TColor::Green);
        EXPECT_EQ(Background(h.Attr(3, 4)), TColor::LightGray);
      })
      .Key(kbEnter)
      .Check([&] { EXPECT_TRUE(h.Shows("Jsem rád, že to vím")) << h.Dump(); })
      .Key(kbEnter)
      .Key(kbF10)
      .Key(kbF10)  // F10 again leaves the bar
      .Check([&] { EXPECT_EQ(Background(h.Attr(2, 0)), TColor::LightGray); })
      .Key(kbAltX);
  h.Run();
}

// However a menu was opened from outside the bar, Esc closes it and leaves the bar inactive: the
// next F10 activates the bar again instead of only leaving it.
struct EscCase {
  const char* Name;
  TKey Opener;  // kbNoKey: a click on the title at ClickX
  int ClickX;
  const char* Item;  // shown while the menu is open
};

class EscFromMenu : public ::testing::TestWithParam<EscCase> {};

TEST_P(EscFromMenu, ClosesTheMenuAndLeavesTheBar) {
  const EscCase& c = GetParam();
  AppHarness h;
  if (c.Opener != kbNoKey)
    h.Key(c.Opener);
  else
    h.Click(c.ClickX, 0);
  h.Check([&] { EXPECT_TRUE(h.Shows(c.Item)) << h.Dump(); })
      .Key(kbEsc)
      .Check([&] {
        EXPECT_FALSE(h.Shows(c.Item)) << h.Dump();
        for (int x : {2, 6, 13, 22}) EXPECT_EQ(Background(h.Attr(x, 0)), TColor::LightGray) << x;
      })
      .Key(kbF10)
      .Check([&] { EXPECT_EQ(Background(h.Attr(2, 0)), TColor::Green) << h.Dump(); })
      .Key(kbF10)
      .Key(kbAltX);
  h.Run();
}

INSTANTIATE_TEST_SUITE_P(Openers, EscFromMenu,
                         ::testing::Values(EscCase{"AltK", kbAltK, 0, "Otevřít katalog"},
                                           EscCase{"AltSpace", kbAltSpace, 0, "O programu"},
                                           EscCase{"AltZ", kbAltZ, 0, "Zobrazit data 2-D"},
                                           EscCase{"Click", kbNoKey, 13, "Otevřít katalog"}),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST(MenuBar, EscInAMenuOpenedFromTheActiveBarGoesBackToTheBar) {
  AppHarness h;
  h.Key(kbF10)
      .Key(kbRight)
      .Key(kbRight)
      .Key(kbDown)
      .Check([&] { EXPECT_TRUE(h.Shows("Otevřít katalog")); })
      .Key(kbEsc)  // the box closes, "Katalog" stays highlighted
      .Check([&] {
        EXPECT_FALSE(h.Shows("Otevřít katalog"));
        EXPECT_EQ(Background(h.Attr(13, 0)), TColor::Green) << h.Dump();
      })
      .Key(kbEsc)  // and the bar is left
      .Check([&] { EXPECT_EQ(Background(h.Attr(13, 0)), TColor::LightGray); })
      .Key(kbF10)
      .Check([&] { EXPECT_EQ(Background(h.Attr(2, 0)), TColor::Green); })
      .Key(kbF10)
      .Key(kbAltX);
  h.Run();
}

TEST(MenuBar, MouseOpensMenusAndChoosesItems) {
  AppHarness h;
  h.State().DataLoaded = true;
  h.Click(6, 0)  // "Data"
      .Check([&] { EXPECT_TRUE(h.Shows("Ulož data z paměti na disk")) << h.Dump(); })
      .Click(13, 0)  // "Katalog" replaces it
      .Check([&] {
        EXPECT_TRUE(h.Shows("Otevřít katalog"));
        EXPECT_FALSE(h.Shows("Ulož data"));
      })
      .Click(60, 15)  // a click outside leaves the menu
      .Check([&] { EXPECT_FALSE(h.Shows("Otevřít katalog")); })
      .Click(6, 0)
      .Click(10, 4)  // "Vymazat data z paměti"
      .Check([&] { EXPECT_TRUE(h.Shows("Confirm")) << h.Dump(); })
      .Type("y")
      .Click(3, 24);  // the status line's "Alt-X Konec"
  h.Run();
  EXPECT_FALSE(h.State().DataLoaded);
}

TEST(MenuBar, MenuItemKonecIsReachedOnlyThroughTheMenu) {
  // Alt-X gives cmQuit through the status line, not the item's cmExitApp: with a catalogue open
  // it ends at once and the catalogue is not closed.
  AppHarness h;
  h.State().CatalogOpen = true;
  h.Key(kbAltX);
  h.Run();
  EXPECT_TRUE(h.State().CatalogOpen);
}

}  // namespace
}  // namespace slx::testing
