// The last-resort handler: what the user sees when the program must stop on an error.
#include "app/run_guard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <new>
#include <string>

#include "app/sky_app.h"
#include "tui/headless_backend.h"

namespace slx {
namespace {

TEST(RuntimeErrorLine, Format) {
  EXPECT_EQ(FormatRuntimeError(203), "Runtime error 203 at 0000:0000.");
  EXPECT_EQ(FormatRuntimeError(2, 0x1A2B, 0x00ff), "Runtime error 002 at 1A2B:00FF.");
  EXPECT_EQ(FormatRuntimeError(217, 0xFFFF, 0), "Runtime error 217 at FFFF:0000.");
}

// Runs a real application on the headless backend whose event loop fails with `failure`, and
// gives the exit status and what went to standard output.
struct Outcome {
  int Status;
  std::string Output;
  bool Restored;  // the device was given back (by the application dying on the way out)
};

Outcome RunFailing(const std::function<void()>& failure) {
  THeadlessBackend backend;
  std::FILE* out = std::tmpfile();
  bool restored = false;
  const int status = GuardedRun(
      [&] {
        SkyState state(MemoryBudget(1 << 20));
        TSkyApp app(backend, state);
        backend.Key(kbAltSpace).Checkpoint(failure);  // fails inside the menu's nested loop
        app.Run();
      },
      out);
  restored = backend.ShutDown();
  std::string text;
  std::rewind(out);
  for (int c; (c = std::fgetc(out)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(out);
  return {status, text, restored};
}

TEST(GuardedRun, OutOfMemoryEndsWith203) {
  const Outcome o = RunFailing([] { throw std::bad_alloc(); });
  EXPECT_EQ(o.Status, 203);
  EXPECT_EQ(o.Output, "Runtime error 203 at 0000:0000.\n");
  EXPECT_TRUE(o.Restored);
}

TEST(GuardedRun, AnyOtherExceptionEndsWith217) {
  const Outcome o = RunFailing([] { throw std::logic_error("boom"); });
  EXPECT_EQ(o.Status, 217);
  EXPECT_EQ(o.Output, "Runtime error 217 at 0000:0000.\n");
  EXPECT_TRUE(o.Restored);
}

TEST(GuardedRun, RunTimeFailureKeepsItsNumber) {
  const Outcome o = RunFailing([] { throw RunTimeFailure(205); });
  EXPECT_EQ(o.Status, 205);
  EXPECT_EQ(o.Output, "Runtime error 205 at 0000:0000.\n");
}

TEST(GuardedRun, TerminationSignalEndsQuietlyWith128PlusSignal) {
  const Outcome o = RunFailing([] { throw TTerminateRequest(SIGTERM); });
  EXPECT_EQ(o.Status, 128 + SIGTERM);
  EXPECT_EQ(o.Output, "");
  EXPECT_TRUE(o.Restored);
}

TEST(GuardedRun, NormalEndIsZeroWithoutOutput) {
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(GuardedRun([] {}, out), 0);
  EXPECT_EQ(std::ftell(out), 0);
  std::fclose(out);
}

}  // namespace
}  // namespace slx
