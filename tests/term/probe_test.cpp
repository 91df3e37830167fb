// The graphics queries inside tmux: the passthrough wrapping, reading what tmux says of the pane,
// asking tmux by running it, and the choice of protocol and route from the answers.
#include "term/probe.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "term/signals.h"

namespace slx {
namespace {

using namespace std::chrono_literals;

// What the terminal outside receives from one or more passthroughs, read as tmux reads them: the
// body after "ESC P tmux;" up to the first ESC that is not doubled (it starts the ST), each
// doubled ESC one ESC. Empty with `ok` false when the bytes are not passthroughs.
std::string Unwrap(std::string_view bytes, bool& ok) {
  std::string out;
  ok = true;
  while (!bytes.empty()) {
    if (!bytes.starts_with("\x1bPtmux;")) {
      ok = false;
      return {};
    }
    bytes.remove_prefix(7);
    while (true) {
      if (bytes.size() < 2 || bytes[0] != '\x1b') {
        if (bytes.empty()) {
          ok = false;
          return {};
        }
        out += bytes[0];
        bytes.remove_prefix(1);
        continue;
      }
      if (bytes[1] == '\x1b') {
        out += '\x1b';
        bytes.remove_prefix(2);
        continue;
      }
      if (bytes[1] != '\\') {
        ok = false;
        return {};
      }
      bytes.remove_prefix(2);
      break;
    }
  }
  return out;
}

TEST(WrapForTmux, DoublesEveryEscAndEndsWithTheOnlySingleOne) {
  struct Case {
    std::string Sequences;
    std::string Wrapped;
  };
  for (const Case& c : {
           Case{"", "\x1bPtmux;\x1b\\"},
           Case{"\x1b[c", "\x1bPtmux;\x1b\x1b[c\x1b\\"},
           Case{"\x1b_Ga=q;AAAA\x1b\\", "\x1bPtmux;\x1b\x1b_Ga=q;AAAA\x1b\x1b\\\x1b\\"},
           Case{"\x1b\x1b", "\x1bPtmux;\x1b\x1b\x1b\x1b\x1b\\"},
           Case{"a\\b", "\x1bPtmux;a\\b\x1b\\"},
       }) {
    EXPECT_EQ(WrapForTmux(c.Sequences), c.Wrapped);
  }
  // Any bytes come out of tmux as they went in, backslashes after escapes included.
  std::mt19937 random(7);
  std::string bytes;
  const char alphabet[] = {'\x1b', '\\', 'P', '_', 'G', ';', 'q', '\0', '\x9c'};
  for (int i = 0; i < 5000; ++i) bytes += alphabet[random() % sizeof alphabet];
  bool ok = false;
  EXPECT_EQ(Unwrap(WrapForTmux(bytes), ok), bytes);
  EXPECT_TRUE(ok);
}

TEST(TmuxPane, ReadsTheAnswerOfDisplayMessage) {
  struct Case {
    const char* Answer;
    TPassthrough Passthrough;
    int Top;
    int Left;
  };
  for (const Case& c : {
           Case{"1 0 0 on bottom\n", TPassthrough::On, 0, 0},
           Case{"0 0 0 on bottom\n", TPassthrough::Off, 0, 0},
           Case{"1 0 0 on top\n", TPassthrough::On, 1, 0},      // under the status line
           Case{"1 12 41 on top\n", TPassthrough::On, 13, 41},  // a lower right pane
           Case{"1 12 41 on bottom\n", TPassthrough::On, 12, 41},
           Case{"on 3 0 2 top", TPassthrough::On, 5, 0},  // two status lines
           Case{"all 3 0 off top", TPassthrough::On, 3, 0},
           Case{"off 0 0 on bottom", TPassthrough::Off, 0, 0},
           Case{" 0 0 on bottom\n", TPassthrough::Unknown, 0, 0},  // a tmux without the option
           Case{"", TPassthrough::Unknown, 0, 0},
           Case{"no server running", TPassthrough::Unknown, 0, 0},
           Case{"1 -4 0 on top", TPassthrough::On, 0, 0},
       }) {
    const TTmuxPane pane = ParseTmuxPane(c.Answer);
    EXPECT_EQ(pane.Passthrough, c.Passthrough) << c.Answer;
    EXPECT_EQ(pane.Top, c.Top) << c.Answer;
    EXPECT_EQ(pane.Left, c.Left) << c.Answer;
  }
}

// A stand-in for the tmux program: a script that records its arguments and then does `body`.
class FakeTmux {
 public:
  explicit FakeTmux(const std::string& body) {
    static int count = 0;
    dir_ = ::testing::TempDir() + "/fake-tmux-" + std::to_string(::getpid()) + "-" +
           std::to_string(++count);
    ::mkdir(dir_.c_str(), 0700);
    std::ofstream(Program()) << "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done > '" << Args()
                             << "'\n"
                             << body << "\n";
    ::chmod(Program().c_str(), 0700);
  }
  ~FakeTmux() {
    std::remove(Program().c_str());
    std::remove(Args().c_str());
    ::rmdir(dir_.c_str());
  }
  std::string Program() const { return dir_ + "/tmux"; }
  std::string Args() const { return dir_ + "/args"; }
  std::string ReadArgs() const {
    std::ifstream in(Args());
    std::string args;
    for (std::string line; std::getline(in, line);) args += line + "\n";
    return args;
  }

 private:
  std::string dir_;
};

TEST(AskTmux, RunsTmuxWithoutAShellAndReadsItsAnswer) {
  FakeTmux tmux("echo '1 2 5 on top'");
  const TTmuxPane pane = AskTmux(tmux.Program(), "%7", 2000ms);
  EXPECT_EQ(pane.Passthrough, TPassthrough::On);
  EXPECT_EQ(pane.Top, 3);
  EXPECT_EQ(pane.Left, 5);
  // The format reaches tmux as one argument, its '#{...}' untouched by any shell.
  EXPECT_EQ(tmux.ReadArgs(), "display-message\n-p\n-t\n%7\n" + std::string(kTmuxPaneFormat) + "\n");

  FakeTmux current("echo '0 0 0 on bottom'");
  EXPECT_EQ(AskTmux(current.Program(), "", 2000ms).Passthrough, TPassthrough::Off);
  EXPECT_EQ(current.ReadArgs(), "display-message\n-p\n" + std::string(kTmuxPaneFormat) + "\n");
}

TEST(AskTmux, ATmuxThatFailsOrHangsOrIsMissingLeavesItUnknown) {
  FakeTmux failing("echo '1 0 0 on bottom'; exit 1");
  EXPECT_EQ(AskTmux(failing.Program(), "", 2000ms).Passthrough, TPassthrough::Unknown);

  // Killed at the timeout: a hang would stop this test, and no half answer counts.
  FakeTmux hanging("printf '1 0'; exec sleep 30");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(AskTmux(hanging.Program(), "", 200ms).Passthrough, TPassthrough::Unknown);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

  EXPECT_EQ(AskTmux(::testing::TempDir() + "/no-such-tmux", "", 2000ms).Passthrough,
            TPassthrough::Unknown);
}

// Whether process `pid` is gone, reaped as well: a zombie still takes a signal 0.
bool Reaped(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

pid_t ReadPid(const std::string& path) {
  std::ifstream in(path);
  pid_t pid = 0;
  in >> pid;
  return pid;
}

TEST(AskTmux, ATmuxThatClosesItsOutputAndStaysCostsNoMoreThanTheTimeout) {
  // Its answer whole, its output closed, and then it does not exit: the timeout holds for the
  // whole exchange, the program is killed and reaped, and the answer does not count.
  const std::string pid_file = ::testing::TempDir() + "/fake-tmux-pid-" + std::to_string(getpid());
  for (const char* rest : {"exec sleep 20", "trap '' TERM HUP INT; exec sleep 20"}) {
    FakeTmux silent(std::string("echo '1 0 0 on bottom'; exec >&-; echo $$ > '") + pid_file +
                    "'; " + rest);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(AskTmux(silent.Program(), "", 300ms).Passthrough, TPassthrough::Unknown) << rest;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << rest;
    const pid_t pid = ReadPid(pid_file);
    ASSERT_GT(pid, 0) << rest;
    EXPECT_TRUE(Reaped(pid)) << rest;
  }
  std::remove(pid_file.c_str());
}

TEST(AskTmux, ATerminationRequestEndsTheWaitAtOnce) {
  // The program asks this process to end, then hangs, before and after closing its output; the
  // timeout alone would keep the wait for 20 s.
  const std::string pid_file = ::testing::TempDir() + "/fake-tmux-pid-" + std::to_string(getpid());
  for (const char* body :
       {"kill -TERM $PPID; exec sleep 20", "exec >&-; kill -TERM $PPID; exec sleep 20"}) {
    std::optional<TSignalScope> signals(std::in_place);
    FakeTmux asking(std::string("echo $$ > '") + pid_file + "'; " + body);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(AskTmux(asking.Program(), "", 20s).Passthrough, TPassthrough::Unknown) << body;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << body;
    EXPECT_EQ(TerminationSignal(), SIGTERM) << body;
    const pid_t pid = ReadPid(pid_file);
    ASSERT_GT(pid, 0) << body;
    EXPECT_TRUE(Reaped(pid)) << body;
    signals.reset();
    TSignalScope clears_the_request;  // for the next case, and the tests after this one
  }
  std::remove(pid_file.c_str());
}

// The decision table: in tmux or not, its passthrough, what tmux itself (or the terminal) says,
// what the terminal outside says.
TEST(GraphicsChoice, FollowsTmuxAndBothAnswers) {
  const TProbeReply plain = ParseProbeReply("\x1b[?1;2c");  // tmux's own answer
  const TProbeReply kitty = ParseProbeReply("\x1b_Gi=31;OK\x1b\\\x1b[?62;22c");
  const TProbeReply sixel = ParseProbeReply("\x1b[?62;4;22c");
  const TProbeReply both = ParseProbeReply("\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c");
  const TProbeReply silence;
  struct Case {
    const char* Name;
    bool InTmux;
    TPassthrough Passthrough;
    TProbeReply Direct;
    TProbeReply Outer;  // what the terminal outside would say, if asked
    bool AsksOutside;
    bool Kitty;
    bool Sixel;
    bool ThroughTmux;
  };
  using P = TPassthrough;
  for (const Case& c : {
           Case{"no tmux, kitty", false, P::Unknown, kitty, kitty, false, true, false, false},
           Case{"no tmux, sixel", false, P::Unknown, sixel, silence, false, false, true, false},
           Case{"no tmux, plain", false, P::Unknown, plain, kitty, false, false, false, false},
           Case{"no tmux, silent", false, P::Unknown, silence, kitty, false, false, false, false},
           Case{"tmux off", true, P::Off, plain, kitty, false, false, false, false},
           Case{"tmux off, silent", true, P::Off, silence, kitty, false, false, false, false},
           Case{"tmux on, kitty", true, P::On, plain, kitty, true, true, false, true},
           Case{"tmux on, sixel", true, P::On, plain, sixel, true, false, true, true},
           Case{"tmux on, both", true, P::On, plain, both, true, true, true, true},
           Case{"tmux on, plain", true, P::On, plain, plain, true, false, false, false},
           Case{"tmux on, silent", true, P::On, plain, silence, true, false, false, false},
           Case{"old tmux, kitty", true, P::Unknown, plain, kitty, true, true, false, true},
           Case{"old tmux, silent", true, P::Unknown, plain, silence, true, false, false, false},
           Case{"tmux with sixel", true, P::On, sixel, kitty, false, false, true, false},
       }) {
    const bool asks = ShouldProbeThroughTmux(c.InTmux, c.Passthrough, c.Direct);
    EXPECT_EQ(asks, c.AsksOutside) << c.Name;
    const TTmuxPane pane{.Passthrough = c.Passthrough, .Top = 1, .Left = 2};
    const TGraphicsChoice choice =
        ChooseGraphics(c.Direct, pane, asks ? std::optional(c.Outer) : std::nullopt);
    EXPECT_EQ(choice.Kitty, c.Kitty) << c.Name;
    EXPECT_EQ(choice.Sixel, c.Sixel) << c.Name;
    ASSERT_EQ(choice.Tmux.has_value(), c.ThroughTmux) << c.Name;
    if (choice.Tmux) {
      EXPECT_EQ(choice.Tmux->Top, 1) << c.Name;
      EXPECT_EQ(choice.Tmux->Left, 2) << c.Name;
    }
  }
}

TEST(GraphicsChoice, KeysTypedDuringBothQueriesStayInOrder) {
  const TGraphicsChoice choice =
      ChooseGraphics(ParseProbeReply("a\x1b[?1;2c"), {.Passthrough = TPassthrough::On},
                     ParseProbeReply("b\x1b_Gi=31;OK\x1b\\c\x1b[?62c"));
  EXPECT_TRUE(choice.Kitty);
  EXPECT_EQ(choice.Rest, "abc");
}

}  // namespace
}  // namespace slx
