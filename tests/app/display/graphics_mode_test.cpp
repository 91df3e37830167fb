// Leaving the text interface for a view and coming back: the hand-over, the repaint, and what
// happens when no graphics device can start.
#include "app/display/graphics_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/display/view_harness.h"

namespace slx::testing {
namespace {

// Drives the map and the anaglyph through the text interface and checks the round trip: the text
// screen is given up, the device opens, pictures are presented, the device closes and the desktop
// is painted again. Check, Key, Type and Invoke queue their steps, and v.h.Run() carries them out
// in order, so locals the lambdas capture by reference must stay alive until it returns, and
// expectations after it see the final state. Alt+X is queued last in each test to end the
// program's loop. When a device cannot start or is lost, an error box stands between the view and
// the restored desktop.
struct MenuCase {
  const char* Name;
  const char* HotKey;  // the item in the "Zobraz" menu
  const char* Keys;    // what the view reads
};

class ViewFromTheMenu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(ViewFromTheMenu, TextScreenIsRepaintedExactlyAsBefore) {
  ViewHarness v;
  v.Load(kExampleField, {TStar(20, 0, 12.6, 3.5)});
  ASSERT_TRUE(v.device.Type(GetParam().Keys));
  // Both flags start as true, so finding them false after the run proves that the presenter source
  // was called and that the text interface had already let go by then.
  bool video_during = true;
  bool events_during = true;
  const TPresenterSource memory = MemoryPresenters(v.device);
  // Wraps the ordinary memory source to look at the backend at the moment a device is asked for.
  // The wrapper holds its own copy of that source and hands on its result, so the view runs as
  // usual.
  v.h.Context().Graphics.Presenters = [&, memory] {
    video_during = v.h.Backend().VideoActive();
    events_during = v.h.Backend().EventsActive();
    return memory();
  };
  // Filled by the first queued step, not here: the rows exist only once the loop is running.
  std::vector<std::string> before;
  int flushes_before = 0;
  v.h.Check([&] {
       before = v.h.Rows();
       flushes_before = v.h.Backend().FlushCount();
     })
      .Key(kbAltZ)
      .Type(GetParam().HotKey)
      .Check([&] {
        EXPECT_EQ(v.device.Opens, 1);
        EXPECT_EQ(v.device.Closes, 1);
        EXPECT_GT(v.h.Backend().FlushCount(), flushes_before);  // painted again, not left as is
        EXPECT_TRUE(v.h.Backend().VideoActive());
        EXPECT_TRUE(v.h.Backend().EventsActive());
        EXPECT_EQ(v.h.Rows(), before) << v.h.Dump();
      })
      // The menus answer again.
      .Key(kbAltZ)
      .Check([&] { EXPECT_TRUE(v.h.Shows("Zobrazit data 2-D")) << v.h.Dump(); })
      .Key(kbEsc)
      .Key(kbAltX);
  v.h.Run();
  EXPECT_FALSE(video_during);
  EXPECT_FALSE(events_during);
  // The whole session, menus included, gives the screen away just once, for the single view
  // opened.
  EXPECT_EQ(v.h.Backend().VideoHandovers(), 1);
  EXPECT_FALSE(v.device.Frames.empty());
  EXPECT_TRUE(v.h.State().DataLoaded);
}

// The map ends on any one character, here "a". The anaglyph takes "+" and "-" as depth changes, so
// it needs the Esc to end and presents four pictures first.
INSTANTIATE_TEST_SUITE_P(Views, ViewFromTheMenu,
                         ::testing::Values(MenuCase{"Map", "2", "a"},
                                           MenuCase{"Anaglyph", "3", "++-<Esc>"}),
                         [](const auto& p) { return std::string(p.param.Name); });

struct FailureCase {
  const char* Name;
  ViewOperation View;
  const char* FailStart;  // the device cannot be found ...
  const char* FailOpen;   // ... or cannot be taken over
  const char* Reason;     // shown in the box
};

class NoGraphics : public ::testing::TestWithParam<FailureCase> {};

TEST_P(NoGraphics, ErrorBoxAndTheDesktopBackWithTheData) {
  const FailureCase& c = GetParam();
  ViewHarness v;
  const std::vector<TStar> stars = {TStar(20, 0, 12.6, 3.5), TStar(11, 1, 2, 4)};
  v.Load(kExampleField, stars);
  v.device.FailStart = c.FailStart;
  v.device.FailOpen = c.FailOpen;
  std::vector<std::string> before;
  v.h.Check([&] { before = v.h.Rows(); })
      .Invoke([&c](AppContext& ctx) { c.View(ctx); })
      .Check([&] {
        EXPECT_TRUE(v.h.Backend().VideoActive());
        EXPECT_TRUE(v.h.Backend().EventsActive());
        EXPECT_TRUE(v.h.Shows("Error")) << v.h.Dump();
        EXPECT_TRUE(v.h.Shows("Chyba grafiky")) << v.h.Dump();
        EXPECT_TRUE(v.h.Shows(c.Reason)) << v.h.Dump();
        EXPECT_TRUE(v.h.Shows("OK"));
      })
      .Key(kbEnter)
      .Check([&] {
        EXPECT_FALSE(v.h.Shows("Chyba grafiky"));
        EXPECT_EQ(v.h.Rows(), before) << v.h.Dump();
      })
      .Key(kbAltX);
  v.h.Run();
  EXPECT_TRUE(v.device.Frames.empty());
  EXPECT_FALSE(v.device.IsOpen);
  const SkyState& s = v.h.State();
  EXPECT_TRUE(s.DataLoaded);
  ASSERT_EQ(s.StarList.Size(), stars.size());
  // Collects the right ascensions in list order: 20 then 11 shows that the stars kept their order
  // as well as their number.
  std::vector<double> ras;
  s.StarList.ForEach([&](const TStar& star) { ras.push_back(star.RA); });
  EXPECT_EQ(ras, (std::vector<double>{20, 11}));
  EXPECT_EQ(s.View.RAMax, kExampleField.RAMax);
}

// Both views are paired with both stages of failure, finding the device and taking it over, as
// each view must handle either.
INSTANTIATE_TEST_SUITE_P(
    Failures, NoGraphics,
    ::testing::Values(
        FailureCase{"MapNoDevice", Show2D, "žádný terminál", "", "žádný terminál"},
        FailureCase{"AnaglyphNoDevice", Show3D, "žádný terminál", "", "žádný terminál"},
        FailureCase{"MapCannotOpen", Show2D, "", "okno nejde otevřít", "okno nejde otevřít"},
        FailureCase{"AnaglyphCannotOpen", Show3D, "", "okno nejde otevřít", "okno nejde otevřít"}),
    [](const auto& p) { return std::string(p.param.Name); });

// The device goes away while the view is open (the window's display lost): the view ends as on
// Esc, and the error box says why over the desktop, with the data kept.
TEST(LostDevice, TheViewEndsAndTheErrorBoxSaysWhy) {
  struct Case {
    ViewOperation View;
    const char* Keys;
  };
  // With "++" the anaglyph presents three pictures, at depths 1, 1.5 and 2.25, and the device is
  // lost at the wait for the next key.
  for (const Case& c : {Case{Show2D, ""}, Case{Show3D, "++"}}) {
    SCOPED_TRACE(c.Keys);
    ViewHarness v;
    const std::vector<TStar> stars = {TStar(20, 0, 12.6, 3.5), TStar(11, 1, 2, 4)};
    v.Load(kExampleField, stars);
    ASSERT_TRUE(v.device.Type(c.Keys));
    // Without this, a device that has run out of keys answers Esc and the view would end normally.
    v.device.LoseWhenKeysEnd = "spojení ztraceno";
    std::vector<std::string> before;
    v.h.Check([&] { before = v.h.Rows(); })
        .Invoke([&c](AppContext& ctx) { c.View(ctx); })
        .Check([&] {
          EXPECT_TRUE(v.h.Backend().VideoActive());
          EXPECT_TRUE(v.h.Shows("Chyba grafiky")) << v.h.Dump();
          EXPECT_TRUE(v.h.Shows("spojení ztraceno")) << v.h.Dump();
          EXPECT_FALSE(v.device.IsOpen);
        })
        .Key(kbEnter)
        .Check([&] { EXPECT_EQ(v.h.Rows(), before) << v.h.Dump(); })
        // The next view starts afresh and ends without a box.
        .Check([&] { v.device.LoseWhenKeysEnd.clear(); })
        .Invoke([&c](AppContext& ctx) { c.View(ctx); })
        .Check([&] { EXPECT_EQ(v.h.Rows(), before) << v.h.Dump(); })
        .Key(kbAltX);
    v.h.Run();
    // One opening for each view: the second had to open the device anew after the loss.
    EXPECT_EQ(v.device.Opens, 2);
    EXPECT_FALSE(v.device.Frames.empty());
    const SkyState& s = v.h.State();
    EXPECT_TRUE(s.DataLoaded);
    EXPECT_EQ(s.StarList.Size(), stars.size());
  }
}

TEST(NoGraphics, ASourceWithoutReasonStillExplains) {
  ViewHarness v;
  v.Load(kExampleField, {});
  // A start with neither a presenter nor a reason, so the text in the box has to come from the
  // program itself.
  v.h.Context().Graphics.Presenters = [] { return TPresenterStart{}; };
  v.h.Invoke([](AppContext& c) { Show2D(c); })
      .Check([&] {
        EXPECT_TRUE(v.h.Shows("Chyba grafiky")) << v.h.Dump();
        // Some reason stands on the line under the title.
        const auto title = v.h.Find("Chyba grafiky");
        ASSERT_TRUE(title.has_value());
        // Reads 38 cells from column 21 on the row below the title; all blanks would mean a box
        // without an explanation.
        EXPECT_NE(v.h.Text(21, title->y + 1, 38), std::string(38, ' ')) << v.h.Dump();
      })
      .Key(kbEnter)
      .Key(kbAltX);
  v.h.Run();
}

TEST(EnterGraphics, GivesAClearedScreenInTheInitialModeAndLeaveRepaintsAtOnce) {
  ViewHarness v;
  // Declared outside the step so that the graph outlives it: the one close counted after the run
  // then comes from LeaveGraphics, not from the graph's destruction. Being declared after the
  // harness, it is also destroyed before the device it draws on.
  std::unique_ptr<TGraph> graph;
  v.h.Invoke([&](AppContext& c) {
       const std::vector<std::string> before = v.h.Rows();
       graph = EnterGraphics(c);
       ASSERT_NE(graph, nullptr);
       EXPECT_TRUE(graph->InGraphicsMode());
       EXPECT_EQ(graph->GetColor(), White);
       // 640 * 480 is every pixel of the picture, so nothing is left on it from before.
       EXPECT_EQ(CountColor(graph->FrameBuffer(), Black), 640 * 480);
       EXPECT_FALSE(v.h.Backend().VideoActive());
       // Counted after entering, so the single extra flush expected below belongs to LeaveGraphics
       // alone.
       const int flushes = v.h.Backend().FlushCount();
       LeaveGraphics(c, *graph);
       EXPECT_FALSE(graph->InGraphicsMode());
       EXPECT_TRUE(v.h.Backend().VideoActive());
       EXPECT_TRUE(v.h.Backend().EventsActive());
       // Repainted before the operation goes on, not only when the loop next waits.
       EXPECT_EQ(v.h.Backend().FlushCount(), flushes + 1);
       EXPECT_EQ(v.h.Rows(), before);
     })
      .Key(kbAltX);
  v.h.Run();
  EXPECT_EQ(v.device.Opens, 1);
  EXPECT_EQ(v.device.Closes, 1);
}

}  // namespace
}  // namespace slx::testing
