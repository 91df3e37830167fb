// The application object: event loop, script end, showing a box without running it, handing the
// terminal to the graphics layer and back, resizing.
#include "tui/application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tui/ncurses_backend.h"
#include "tui/palette.h"
#include "tui/static_text.h"
#include "tui_rig.h"

namespace slx {
namespace {

// F10 does not end Run, so the wait after it finds the script empty. The backend then throws,
// which makes a test that forgot its closing key fail instead of hanging.
TEST(Application, ScriptRunningOutFailsInsteadOfWaiting) {
  testing::TuiRig rig;
  rig.Backend().Key(kbF10);
  EXPECT_THROW(rig.app.Run(), TScriptExhausted);
}

TEST(Application, QuitEndsRunAndIdleRunsBeforeEachWait) {
  struct Counting : TApplication {
    using TApplication::TApplication;
    // The base class's idle work still runs first; the count is added on top of it.
    void Idle() override {
      TApplication::Idle();
      ++Idles;
    }
    int Idles = 0;
  };
  THeadlessBackend backend;
  Counting app(backend);
  app.Init();
  backend.Type("abc").Key(kbAltX);
  app.Run();
  // Three letters and Alt-X make four events, and Idle runs once before each is fetched: 3 + 1 =
  // 4. Alt-X ends Run, so there is no fifth wait.
  EXPECT_EQ(app.Idles, 4);
  EXPECT_EQ(backend.StepsLeft(), 0u);
}

TEST(Application, ADialogInsertedWithoutRunningItIsShownAtOnceAndGoneWhenRemoved) {
  testing::TuiRig rig;
  rig.Backend()
      .Checkpoint([&] {
        auto box = std::make_unique<TDialog>(TRect(9, 8, 68, 14), "Čtení dat z katalogu");
        box->Insert(std::make_unique<TStaticText>(TRect(8, 3, 52, 4),
                                                  "Probíhá čtení dat z katalogu, čekejte prosím"));
        // The desktop takes ownership of the box, so the returned pointer is what Remove needs to
        // name it later.
        TDialog* shown = rig.app.Desktop()->Insert(std::move(box));
        // No event is fetched while the work goes on: the box must already be on the device.
        EXPECT_TRUE(rig.Shows("Probíhá čtení dat z katalogu, čekejte prosím")) << rig.Dump();
        // The title with a blank on each side is 22 cells wide in a box of 59, so it starts (59 -
        // 22) / 2 = 18 columns in, rounded down. Desktop row 8 is screen row 9.
        EXPECT_EQ(rig.Text(9 + 18, 9, 22), " Čtení dat z katalogu ");
        rig.app.Desktop()->Remove(shown);
        EXPECT_FALSE(rig.Shows("Probíhá"));
      })
      .Key(kbAltX);
  rig.app.Run();
}

TEST(Application, GraphicsHandoverAndRedrawRepaintsEverything) {
  testing::TuiRig rig;
  rig.Backend()
      .Checkpoint([&] {
        rig.app.DoneVideo();
        rig.app.DoneEvents();
        EXPECT_FALSE(rig.backend.VideoActive());
        EXPECT_FALSE(rig.backend.EventsActive());
        TEvent e;
        EXPECT_THROW(rig.app.GetEvent(e), std::logic_error);  // no framework events meanwhile
        rig.app.InitVideo();
        rig.app.InitEvents();
        // The count is taken after both Init calls, so that a flush made by them cannot be
        // mistaken for the single one expected from Redraw.
        const int flushes = rig.backend.FlushCount();
        rig.app.Redraw();
        EXPECT_EQ(rig.backend.FlushCount(), flushes + 1);
        EXPECT_EQ(rig.Text(0, 24, 13), " Alt-X Exit  ");
        EXPECT_EQ(rig.backend.VideoHandovers(), 1);
      })
      .Key(kbAltX);
  rig.app.Run();
}

TEST(Application, ResizeGrowsTheDesktopAndKeepsWindowsOnIt) {
  testing::TuiRig rig;
  auto d = std::make_unique<TDialog>(TRect(60, 10, 79, 20), "W");
  TDialog* raw = d.get();
  rig.Backend()
      .Resize(120, 40)
      .Checkpoint([&] {
        // Right and bottom edges are exclusive. Of 40 rows the desktop leaves out row 0 and the
        // status line on row 39, so its last cell is (119, 38), which is checked below.
        EXPECT_EQ(rig.app.Desktop()->GetBounds(), TRect(0, 1, 120, 39));
        EXPECT_EQ(rig.Text(0, 39, 12), " Alt-X Exit ");
        EXPECT_EQ(rig.backend.AttrAt(119, 38), palette::kDesktop);
      })
      .Resize(70, 20)
      .Checkpoint([&] {
        // The window would stand past the right and bottom edges: moved back onto the desktop.
        EXPECT_EQ(raw->GetBounds(), TRect(51, 8, 70, 18));
      })
      .Key(kbEsc);
  rig.Exec(d);
}

TEST(Application, DisabledCommandsGreyStatusEntries) {
  testing::TuiRig rig;
  rig.app.DisableCommands(TCommandSet{cmQuit});
  rig.Backend()
      .Key(kbAltX)  // disabled: no quit
      .Checkpoint([&] { EXPECT_EQ(rig.backend.AttrAt(2, 24), palette::kStatusDisabled); })
      .Checkpoint([&] { rig.app.EnableCommands(TCommandSet{cmQuit}); })
      .Checkpoint([&] { EXPECT_EQ(rig.backend.AttrAt(2, 24), palette::kStatusHot); })
      .Key(kbAltX);
  rig.app.Run();
  // Nothing left in the script shows that Run lasted until the second Alt-X; had the disabled one
  // quit, the later steps would remain.
  EXPECT_EQ(rig.backend.StepsLeft(), 0u);
}

TEST(NcursesBackend, RefusesToStartWithoutATerminal) {
  // Both standard input and output must be terminals for the skip; with either one redirected the
  // constructor has to throw.
  if (isatty(0) && isatty(1)) GTEST_SKIP() << "runs only when the test has no terminal";
  EXPECT_THROW(TNcursesBackend(), TTerminalUnavailable);
}

}  // namespace
}  // namespace slx
