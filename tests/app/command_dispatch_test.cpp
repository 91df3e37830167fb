/*
 * Checks how the application treats command events, how idle steps refresh the enabled commands
 * and how a resize rearranges the screen. Commands are passed straight to HandleEvent, which takes
 * the event by reference and marks a handled one as evNothing, so the test can read the outcome
 * from the same object.
 */
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app_harness.h"

namespace slx::testing {
namespace {

TEST(CommandDispatch, ApplicationCommandsAreClearedAfterTheirOperation) {
  AppHarness h;
  TEvent seen;
  h.Invoke([&](AppContext& ctx) {
     TEvent e = CommandEvent(cmCloseCatalog);  // nothing open: returns at once, no dialog
     ctx.App.HandleEvent(e);
     // Copied out because e ends with the lambda, while the assertion runs after the queue.
     seen = e;
   }).Key(kbAltX);
  h.Run();
  EXPECT_EQ(seen.What, evNothing);
}

TEST(CommandDispatch, OtherCommandsPassUnchanged) {
  AppHarness h;
  std::vector<TEvent> seen;
  h.Invoke([&](AppContext& ctx) {
     // None of these numbers belongs to an application operation, so the events must come back
     // with type and number intact for another handler to use.
     for (std::uint16_t cmd : {std::uint16_t{119}, std::uint16_t{130}, std::uint16_t{900}}) {
       TEvent e = CommandEvent(cmd);
       ctx.App.HandleEvent(e);
       seen.push_back(e);
     }
   }).Key(kbAltX);
  h.Run();
  ASSERT_EQ(seen.size(), 3u);
  for (const TEvent& e : seen) EXPECT_EQ(e.What, evCommand) << e.Command;
  EXPECT_EQ(seen[0].Command, 119);
  EXPECT_EQ(seen[2].Command, 900);
}

TEST(CommandDispatch, ClearDataCommandRunsItsOperation) {
  AppHarness h;
  h.State().DataLoaded = true;
  h.Invoke([](AppContext& ctx) {
     // HandleEvent does not return until the confirmation is answered; the queued "y" is consumed
     // by the dialog's own loop inside this call.
     TEvent e = CommandEvent(cmClearData);
     ctx.App.HandleEvent(e);
   })
      .Type("y")
      .Key(kbAltX);
  h.Run();
  EXPECT_FALSE(h.State().DataLoaded);
}

TEST(Idle, KeepsRunningInsideDialogs) {
  AppHarness h;
  h.Key(kbAltSpace)
      .Type("o")  // the about box's nested loop
      .Check([&] {
        EXPECT_FALSE(h.Enabled(cmSaveData));
        // The flag is changed in one Check and the commands are examined in the next, so an idle
        // step can run in between. The about box is still open then, as its text shows.
        h.State().DataLoaded = true;
      })
      .Check([&] {
        EXPECT_TRUE(h.Enabled(cmSaveData));
        EXPECT_FALSE(h.Enabled(cmLoadData));
        EXPECT_TRUE(h.Shows("Jsem rád, že to vím"));
      })
      .Key(kbEsc)
      .Key(kbAltX);
  h.Run();
}

TEST(Screen, ResizeGrowsTheDesktopAndMovesTheStatusLine) {
  AppHarness h;
  h.Resize(100, 30)
      .Check([&] {
        EXPECT_EQ(h.Rows().size(), 30u);
        EXPECT_EQ(h.Text(0, 29, 13), " Alt-X Konec ");
        EXPECT_EQ(h.Text(99, 28, 1), "░");
        // Of the 30 rows one goes to the menu bar and one to the status line, which leaves 28 for
        // the desktop.
        EXPECT_EQ(h.App().Desktop()->Size().y, 28);
      })
      .Key(kbAltSpace)
      .Type("o")
      .Check([&] {  // new boxes are placed on the larger desktop
        EXPECT_EQ(h.Text(17, 3, 3), "╔═[");
      })
      .Key(kbEsc)
      .Key(kbAltX);
  h.Run();
}

}  // namespace
}  // namespace slx::testing
