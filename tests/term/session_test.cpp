// The terminal session on a pseudo-terminal: the window size, reads with a timeout, and the one
// restore path, each signal sent to a child process that holds the terminal the way a view does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include "term/signals.h"
#include "term/terminal_device.h"
#include "test_pty.h"

namespace slx {
namespace {

using namespace std::chrono_literals;

using Pty = testing::TestPty;

// A child in a process group of its own (so a stop signal really stops it) that holds the
// terminal as a view does, writes "ready" and then runs `body`; it reports on `report` (a pipe).
struct Child {
  pid_t Pid = -1;
  int Report = -1;  // the parent's read end
};

Child Spawn(Pty& pty, const std::function<void(TTerminalDevice&, int report)>& body) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    setpgid(0, 0);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    TSignalScope signals;
    std::string reason;
    auto terminal = TTerminalDevice::Adopt(pty.Slave(), pty.Slave(), reason);
    if (!terminal || !terminal->EnterRaw(reason)) _exit(90);
    terminal->EnterScreen();
    terminal->Write("ready");
    body(*terminal, fds[1]);
    _exit(0);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

// Reads one byte from the child's report pipe (waits up to 5 s); 0 when none came.
char Report(const Child& child) {
  pollfd pfd{child.Report, POLLIN, 0};
  char c = 0;
  if (poll(&pfd, 1, 5000) == 1 && read(child.Report, &c, 1) == 1) return c;
  return 0;
}

int WaitFor(const Child& child, int options = 0) {
  int status = 0;
  EXPECT_EQ(waitpid(child.Pid, &status, options), child.Pid);
  return status;
}

const std::string kPictureLeave =
    LeaveSequence({.AlternateScreen = true, .CursorHidden = true, .AutowrapOff = true});
const std::string kPictureEnter =
    EnterSequence({.AlternateScreen = true, .CursorHidden = true, .AutowrapOff = true});

void Idle(TTerminalDevice& terminal, int) {
  for (;;) {
    bool closed = false;
    terminal.Read(1s, closed);
  }
}

// `nohup` and the like ignore a signal on purpose; the handlers take only what was at its default,
// and the scope puts everything back as it found it.
TEST(Session, SignalsIgnoredBeforeStayIgnored) {
  const auto handler_of = [](int sig) {
    struct sigaction sa;
    sigaction(sig, nullptr, &sa);
    return sa.sa_handler;
  };
  std::signal(SIGHUP, SIG_IGN);
  std::signal(SIGUSR1, SIG_DFL);
  {
    TSignalScope signals;
    EXPECT_EQ(handler_of(SIGHUP), SIG_IGN);
    EXPECT_NE(handler_of(SIGUSR1), SIG_DFL);
  }
  EXPECT_EQ(handler_of(SIGHUP), SIG_IGN);
  EXPECT_EQ(handler_of(SIGUSR1), SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
}

TEST(Session, ZeroSizeCountsAsEightyByTwentyFour) {
  Pty pty;
  pty.SetSize(0, 0);
  EXPECT_EQ(WindowSize(pty.Slave()), (TTermSize{80, 24, 0, 0}));
  std::string reason;
  auto terminal = TTerminalDevice::Adopt(pty.Slave(), pty.Slave(), reason);
  ASSERT_NE(terminal, nullptr) << reason;
  EXPECT_EQ(terminal->Size(), (TTermSize{80, 24, 0, 0}));
  pty.SetSize(120, 40, 960, 640);
  EXPECT_EQ(terminal->Size(), (TTermSize{120, 40, 960, 640}));
}

TEST(Session, ReadsWithATimeoutAndNoticesAHangUp) {
  Pty pty;
  std::string reason;
  auto terminal = TTerminalDevice::Adopt(pty.Slave(), pty.Slave(), reason);
  ASSERT_NE(terminal, nullptr) << reason;
  ASSERT_TRUE(terminal->EnterRaw(reason)) << reason;
  bool closed = true;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(terminal->Read(50ms, closed), "");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  EXPECT_FALSE(closed);
  pty.Type("x\x1b[A");
  EXPECT_EQ(terminal->Read(2s, closed), "x\x1b[A");
  pty.CloseMaster();
  terminal->Read(2s, closed);
  EXPECT_TRUE(closed);
}

TEST(Session, RestoreGivesTheShellBack) {
  Pty pty;
  ASSERT_TRUE(pty.Cooked());
  {
    std::string reason;
    auto terminal = TTerminalDevice::Adopt(pty.Slave(), pty.Slave(), reason);
    ASSERT_TRUE(terminal && terminal->EnterRaw(reason)) << reason;
    terminal->EnterScreen();
    EXPECT_FALSE(pty.Cooked());
  }
  EXPECT_TRUE(pty.Cooked());
  const std::string out = pty.ReadUntil(kPictureLeave);
  EXPECT_EQ(out.find(kPictureEnter), 0u);
  EXPECT_NE(out.find(kPictureLeave), std::string::npos);
}

// Each signal whose default ends the process: the terminal is given back first, and the process
// then ends by that very signal.
class FatalSignal : public ::testing::TestWithParam<int> {};

TEST_P(FatalSignal, RestoresThenEndsByTheSignal) {
  Pty pty;
  const Child child = Spawn(pty, Idle);
  pty.ReadUntil("ready");
  pty.Forget();
  ASSERT_FALSE(pty.Cooked());
  kill(child.Pid, GetParam());
  const int status = WaitFor(child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), GetParam());
  EXPECT_NE(pty.ReadUntil(kPictureLeave).find(kPictureLeave), std::string::npos);
  EXPECT_TRUE(pty.Cooked());
  close(child.Report);
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignal,
                         ::testing::Values(SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGSEGV,
                                           SIGABRT, SIGXCPU, SIGRTMIN),
                         [](const auto& case_info) { return std::to_string(case_info.param); });

// A view that asked for the pointer's reports: the way out of every fatal signal switches them
// off again, so the shell is not left receiving mouse reports.
class FatalSignalWithPointer : public ::testing::TestWithParam<int> {};

TEST_P(FatalSignalWithPointer, SwitchesThePointerReportsOff) {
  Pty pty;
  const Child child = Spawn(pty, [](TTerminalDevice& terminal, int report) {
    terminal.EnablePointer(false);
    terminal.Write("pointer");
    Idle(terminal, report);
  });
  EXPECT_NE(pty.ReadUntil("pointer").find("\x1b[?1003h\x1b[?1006h"), std::string::npos);
  pty.Forget();
  kill(child.Pid, GetParam());
  const int status = WaitFor(child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  const std::string out = pty.ReadUntil(kPictureLeave);
  const std::size_t off = out.find("\x1b[?1006l\x1b[?1003l");
  ASSERT_NE(off, std::string::npos) << "pointer reports left on";
  EXPECT_LT(off, out.find(kPictureLeave.substr(kPictureLeave.size() - 8)));
  EXPECT_TRUE(pty.Cooked());
  close(child.Report);
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignalWithPointer,
                         ::testing::Values(SIGQUIT, SIGUSR1, SIGPIPE, SIGSEGV, SIGABRT),
                         [](const auto& case_info) { return std::to_string(case_info.param); });

TEST(Session, ThePointerReportsEndWithTheView) {
  Pty pty;
  {
    std::string reason;
    auto terminal = TTerminalDevice::Adopt(pty.Slave(), pty.Slave(), reason);
    ASSERT_TRUE(terminal && terminal->EnterRaw(reason)) << reason;
    terminal->EnterScreen();
    terminal->EnablePointer(true);  // in pixels, where offered
  }
  const std::string out = pty.ReadUntil("\x1b[?1049l");
  const std::size_t on = out.find("\x1b[?1003h\x1b[?1006h\x1b[?1016h");
  const std::size_t off = out.find("\x1b[?1016l\x1b[?1006l\x1b[?1003l");
  ASSERT_NE(on, std::string::npos);
  ASSERT_NE(off, std::string::npos);
  EXPECT_LT(on, off);
  EXPECT_TRUE(pty.Cooked());
}

TEST(Session, TerminationIsARequestThatWakesTheWait) {
  Pty pty;
  const Child child = Spawn(pty, [](TTerminalDevice& terminal, int report) {
    while (!TerminationRequested()) {
      bool closed = false;
      terminal.Read(10s, closed);  // woken by the signal long before that
    }
    const char sig = static_cast<char>(TerminationSignal());
    [[maybe_unused]] const ssize_t n = write(report, &sig, 1);
    terminal.Restore();
    _exit(7);
  });
  pty.ReadUntil("ready");
  const auto start = std::chrono::steady_clock::now();
  kill(child.Pid, SIGHUP);
  EXPECT_EQ(Report(child), SIGHUP);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  const int status = WaitFor(child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_TRUE(pty.Cooked());
  close(child.Report);
}

TEST(Session, ASecondTerminationSignalEndsAtOnce) {
  Pty pty;
  const Child child = Spawn(pty, Idle);  // never looks at the request
  pty.ReadUntil("ready");
  kill(child.Pid, SIGTERM);
  std::this_thread::sleep_for(100ms);
  kill(child.Pid, SIGTERM);
  const int status = WaitFor(child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(pty.Cooked());
  close(child.Report);
}

// A request that the program never acts on (stuck in a call that does not return): the alarm
// gives the terminal back and ends the process by that request, without a second one.
TEST(Session, AnUnheededRequestEndsTheProgramAfterItsGrace) {
  Pty pty;
  const Child child = Spawn(pty, [](TTerminalDevice&, int) {
    SetUnheededRequestGrace(1);
    for (;;) pause();  // deaf to the request
  });
  pty.ReadUntil("ready");
  kill(child.Pid, SIGHUP);
  int status = 0;
  pid_t ended = 0;
  for (int waited = 0; waited < 300 && ended == 0; ++waited) {
    ended = waitpid(child.Pid, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(100ms);
  }
  if (ended == 0) {
    kill(child.Pid, SIGKILL);
    WaitFor(child);
    FAIL() << "the request was never acted on";
  }
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGHUP);
  EXPECT_TRUE(pty.Cooked());
  close(child.Report);
}

TEST(Session, StopGivesACleanShellAndContinueTakesTheTerminalAgain) {
  Pty pty;
  const Child child = Spawn(pty, [](TTerminalDevice& terminal, int report) {
    std::uint32_t seen = ContinueCount();
    for (;;) {
      bool closed = false;
      terminal.Read(10s, closed);
      if (ContinueCount() != seen) {
        seen = ContinueCount();
        [[maybe_unused]] const ssize_t n = write(report, "C", 1);
      }
    }
  });
  pty.ReadUntil("ready");
  pty.Forget();
  kill(child.Pid, SIGTSTP);
  const int stopped = WaitFor(child, WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(stopped)) << "status " << stopped;
  EXPECT_EQ(pty.ReadUntil(kPictureLeave), kPictureLeave);
  EXPECT_TRUE(pty.Cooked());
  pty.Forget();
  kill(child.Pid, SIGCONT);
  EXPECT_EQ(Report(child), 'C');  // the holder learns of it and repaints
  EXPECT_EQ(pty.ReadUntil(kPictureEnter), kPictureEnter);
  EXPECT_FALSE(pty.Cooked());
  kill(child.Pid, SIGKILL);
  WaitFor(child);
  close(child.Report);
}

}  // namespace
}  // namespace slx
