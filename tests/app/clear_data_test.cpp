/*
 * Checks that clearing the loaded stars asks for confirmation and that only the answer No keeps
 * them. The state is filled by hand instead of by a scan, the question is raised through the menu
 * or by a direct ClearData call, and the result is read once the queued steps have run. The list
 * and DataLoaded change together, while the catalogue, the count and the field stay as they were.
 */
#include <gtest/gtest.h>

#include "app/catalog/catalog_commands.h"
#include "app_harness.h"

namespace slx::testing {
namespace {

struct ClearCase {
  const char* Name;
  std::function<void(AppHarness&)> Answer;
  // True for Esc and the close icon as well: dismissing the question counts as agreement, unlike
  // in the catalogue dialog, where both cancel.
  bool Cleared;
};

class ClearDataAnswers : public ::testing::TestWithParam<ClearCase> {};

TEST_P(ClearDataAnswers, OnlyNoKeepsTheData) {
  AppHarness h;
  h.State().CatalogOpen = true;
  // The three list calls follow the order of a scan: begin, append, then drop the header, which
  // leaves a list of two stars.
  h.State().StarList.BeginStarList();
  h.State().StarList.AppendStar(TStar(10, 20, 0.1, 4));
  h.State().StarList.AppendStar(TStar(11, 21, 0.2, 5));
  h.State().StarList.DropListHeader();
  h.State().DataLoaded = true;
  h.State().StarCount = 2;
  h.State().View = FieldOfView{1, 2, 3, 4, 5};
  h.Key(kbAltD).Type("v").Check([&] {
    // 40x9 box centred on the 80x23 desktop: screen (20, 8)-(60, 17).
    EXPECT_EQ(h.Text(20, 8, 40), "╔═[■]══════════ Confirm ═══════════════╗") << h.Dump();
    EXPECT_EQ(h.Text(20, 10, 40), "║     Chcete opravdu vymazat data z    ║");
    EXPECT_EQ(h.Text(20, 11, 40), "║                paměti?               ║");
    EXPECT_EQ(h.Text(29, 14, 22), "   Yes   ▄     No    ▄");
  });
  GetParam().Answer(h);
  h.Check([&] { EXPECT_FALSE(h.Shows("Confirm")); }).Key(kbAltX);
  h.Run();
  EXPECT_EQ(h.State().DataLoaded, !GetParam().Cleared);
  EXPECT_EQ(h.State().StarList.Size(), GetParam().Cleared ? 0u : 2u);
  if (GetParam().Cleared) {
    EXPECT_EQ(h.State().StarList.State(), ListState::Empty);
  }
  // Nothing else is touched.
  EXPECT_TRUE(h.State().CatalogOpen);
  // StarCount keeps its old value even when the list is now empty, so it must not be used to tell
  // whether data is present.
  EXPECT_EQ(h.State().StarCount, 2);
  EXPECT_EQ(h.State().View.LimitMag, 5);
}

// Clicks use screen coordinates. (42, 14) is on the No button, just left of its caption at column
// 44, and (23, 8) is the square in the close icon.
INSTANTIATE_TEST_SUITE_P(
    Answers, ClearDataAnswers,
    ::testing::Values(ClearCase{"YesLetter", [](AppHarness& h) { h.Type("y"); }, true},
                      ClearCase{"EnterOnDefaultYes", [](AppHarness& h) { h.Key(kbEnter); }, true},
                      ClearCase{"NoLetter", [](AppHarness& h) { h.Type("N"); }, false},
                      ClearCase{"NoButton", [](AppHarness& h) { h.Click(42, 14); }, false},
                      ClearCase{"Esc", [](AppHarness& h) { h.Key(kbEsc); }, true},
                      ClearCase{"CloseIcon", [](AppHarness& h) { h.Click(23, 8); }, true}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(ClearData, AfterAScanThatFoundNothingOnlyResetsTheFlag) {
  AppHarness h;
  // Begin and drop with no star between them give the list left by a scan without matches.
  h.State().StarList.BeginStarList();
  h.State().StarList.DropListHeader();
  h.State().DataLoaded = true;
  h.Invoke([](AppContext& ctx) { ClearData(ctx); }).Type("y").Key(kbAltX);
  h.Run();
  EXPECT_FALSE(h.State().DataLoaded);
  EXPECT_EQ(h.State().StarList.State(), ListState::Empty);
}

}  // namespace
}  // namespace slx::testing
