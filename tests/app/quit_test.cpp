// The two ways to quit: Alt-X at once in every state, and the menu item "Konec" (ExitApp) with its
// offer to save.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/commands.h"
#include "app/exit_app.h"
#include "app_harness.h"

namespace slx::testing {
namespace {

void LoadStars(SkyState& state, int count) {
  state.StarList.BeginStarList();
  for (int i = 0; i < count; ++i) state.StarList.AppendStar(TStar(i, i, 0, 5));
  state.StarList.DropListHeader();
  state.DataLoaded = true;
}

struct Flags {
  bool CatalogOpen;
  bool DataLoaded;
};

class AltX : public ::testing::TestWithParam<Flags> {};

TEST_P(AltX, QuitsAtOnceWithoutAnyBoxAndTouchesNothing) {
  AppHarness h;
  h.State().CatalogOpen = GetParam().CatalogOpen;
  if (GetParam().DataLoaded) LoadStars(h.State(), 3);
  h.Key(kbAltX);
  h.Run();  // a box would wait for an answer and run the script out
  EXPECT_TRUE(h.Quit());
  EXPECT_EQ(h.State().CatalogOpen, GetParam().CatalogOpen);
  EXPECT_EQ(h.State().DataLoaded, GetParam().DataLoaded);
  EXPECT_EQ(h.State().StarList.Size(), GetParam().DataLoaded ? 3u : 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryState, AltX,
                         ::testing::Values(Flags{false, false}, Flags{true, false},
                                           Flags{false, true}, Flags{true, true}));

TEST(AltX, DoesNothingWhileADialogOrBoxIsOpen) {
  AppHarness h;
  LoadStars(h.State(), 1);
  h.Key(kbAltSpace)
      .Type("o")
      .Key(kbAltX)
      .Check([&] { EXPECT_TRUE(h.Shows("Jsem rád, že to vím")) << h.Dump(); })
      .Key(kbEsc)
      .Key(kbAltD)
      .Type("v")
      .Key(kbAltX)
      .Check([&] { EXPECT_TRUE(h.Shows("Chcete opravdu vymazat data z")) << h.Dump(); })
      .Type("n")
      .Check([&] { EXPECT_FALSE(h.Shows("Chcete")); })
      .Key(kbAltX);
  h.Run();
  EXPECT_TRUE(h.State().DataLoaded);
}

TEST(AltX, QuitsFromAnOpenMenu) {
  AppHarness h;
  h.Key(kbAltK).Key(kbAltX);
  h.Run();
  EXPECT_TRUE(h.Quit());
}

// --- ExitApp -------------------------------------------------------------------------------

TEST(ExitApp, WithNothingLoadedEndsWithoutABox) {
  AppHarness h;
  h.Key(kbAltSpace).Type("k");  // "Konec"
  h.Run();
  EXPECT_TRUE(h.Quit());
  EXPECT_EQ(h.StepsLeft(), 0u);
}

TEST(ExitApp, WithACatalogueOpenClosesItAndEnds) {
  AppHarness h;
  h.State().CatalogOpen = true;
  h.Key(kbAltSpace).Type("k");
  h.Run();
  EXPECT_FALSE(h.State().CatalogOpen);
  EXPECT_EQ(h.State().CatalogFile, nullptr);
}

TEST(ExitApp, AnsweredNoThroughTheMenuAsksToClearAndEndsWhateverTheAnswer) {
  AppHarness h;
  LoadStars(h.State(), 2);
  h.Key(kbAltSpace)
      .Type("k")
      .Check([&] {
        EXPECT_TRUE(h.Shows("Chcete uložit data z paměti?")) << h.Dump();
        EXPECT_TRUE(h.Shows("Confirm"));
        EXPECT_TRUE(h.Shows("Yes"));
        EXPECT_TRUE(h.Shows("No"));
        EXPECT_TRUE(h.Shows("Cancel"));
      })
      .Type("n")
      .Check([&] { EXPECT_TRUE(h.Shows("Chcete opravdu vymazat data z")) << h.Dump(); })
      .Type("n");  // keep them: the program ends all the same
  h.Run();
  EXPECT_TRUE(h.Quit());
  EXPECT_TRUE(h.State().DataLoaded);
}

// Test doubles for the operations the exit command calls, recording the order of the calls.
struct Recorder {
  std::vector<std::string> Calls;
  SaveOutcome Outcome = SaveOutcome::Written;

  ExitOperations Operations() {
    ExitOperations ops;
    ops.CloseCatalog = [this](AppContext& c) {
      Calls.push_back("close");
      c.State.CatalogOpen = false;
    };
    ops.SaveData = [this](AppContext&) {
      Calls.push_back("save");
      return Outcome;
    };
    ops.ClearData = [this](AppContext& c) {
      Calls.push_back("clear");
      ClearData(c);  // the real one, with its confirmation box
    };
    return ops;
  }
};

struct ExitCase {
  const char* Name;
  TKey Answer;       // to "Chcete uložit data z paměti?"
  SaveOutcome Save;  // what the save reports when it is run
  std::vector<std::string> Calls;
  bool Quits;
  bool DataLoadedAfter;  // the clear box is answered Yes when it comes
};

class ExitAppAnswers : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitAppAnswers, ActOnTheAnswer) {
  const ExitCase& c = GetParam();
  AppHarness h;
  h.State().CatalogOpen = true;
  LoadStars(h.State(), 4);
  Recorder rec;
  rec.Outcome = c.Save;
  bool clear_box_seen = false;
  h.Invoke([&](AppContext& ctx) { ExitApp(ctx, rec.Operations()); })
      .Key(c.Answer)
      .Check([&] { clear_box_seen = h.Shows("Chcete opravdu vymazat data z"); })
      .Key(kbAltY);  // answers the clear box if it came; else a key the desktop ignores
  if (!c.Quits) {
    h.Check([&] {
       EXPECT_TRUE(h.Enabled(cmShow3D));
       EXPECT_TRUE(h.Enabled(cmSaveData));
       EXPECT_FALSE(h.Enabled(cmOpenCatalog));
       EXPECT_FALSE(h.Enabled(cmCloseCatalog));
     }).Key(kbAltX);
  }
  h.Run();
  EXPECT_EQ(rec.Calls, c.Calls);
  EXPECT_EQ(h.StepsLeft(), 0u);
  EXPECT_EQ(clear_box_seen, std::find(c.Calls.begin(), c.Calls.end(), "clear") != c.Calls.end());
  EXPECT_FALSE(h.State().CatalogOpen);  // closed in the first step, also when the exit is off
  EXPECT_EQ(h.State().DataLoaded, c.DataLoadedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ExitAppAnswers,
    ::testing::Values(
        ExitCase{
            "YesSaved", kbEnter, SaveOutcome::Written, {"close", "save", "clear"}, true, false},
        ExitCase{
            "YesLetter", kbAltY, SaveOutcome::Written, {"close", "save", "clear"}, true, false},
        ExitCase{"YesDialogCancelled",
                 kbAltY,
                 SaveOutcome::Cancelled,
                 {"close", "save", "clear"},
                 true,
                 false},
        ExitCase{"YesSaveFailed", kbAltY, SaveOutcome::Failed, {"close", "save"}, false, true},
        ExitCase{"No", kbAltN, SaveOutcome::Written, {"close", "clear"}, true, false},
        ExitCase{"Cancel", kbEsc, SaveOutcome::Written, {"close"}, false, true}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(ExitApp, CancelLeavesTheEnabledCommandsOfLoadedDataWithoutCatalogue) {
  AppHarness h;
  h.State().CatalogOpen = true;
  LoadStars(h.State(), 1);
  h.Key(kbAltSpace)
      .Type("k")
      .Check([&] { EXPECT_TRUE(h.Shows("Chcete uložit data z paměti?")); })
      .Click(47, 14)  // the "Cancel" button
      .Check([&] {
        for (std::uint16_t cmd = cmAbout; cmd <= cmExitApp; ++cmd) {
          const bool want =
              cmd == 120 || cmd == 124 || cmd == 126 || cmd == 127 || cmd == 128 || cmd == 129;
          EXPECT_EQ(h.Enabled(cmd), want) << cmd;
        }
      })
      .Key(kbAltX);
  h.Run();
  EXPECT_FALSE(h.State().CatalogOpen);
  EXPECT_TRUE(h.State().DataLoaded);
}

}  // namespace
}  // namespace slx::testing
