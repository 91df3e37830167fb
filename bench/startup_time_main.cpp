// startup_time: starts the viewer on a pseudo-terminal of 80x25, waits until the status line,
// the last row of the desktop, has reached the terminal, and quits it with Alt-X. Prints the best
// time from the start of the process to the drawn desktop, in seconds, over the runs.
//
//   startup_time [--runs N] [SIDERALUX]
//   startup_time [--runs N] [--beside] --ready TEXT --quit KEYS -- PROGRAM [ARGS...]
//
// SIDERALUX defaults to the viewer built next to this program (../sideralux). The second form
// times another program on the same terminal the same way, to stand beside the viewer's figure:
// ready once TEXT has come out, quit by typing KEYS ("\r" in KEYS is a carriage return), e.g.
// --ready "version info" --quit ":q\r" -- vim -u NONE. Exit status 0 with the time on standard
// output; 1 when the program did not draw its screen or did not end. With --beside the viewer
// next to this program and PROGRAM are started in turn, run by run (the one that goes first
// changes every run), so that both see the same load on a busy machine; it prints PROGRAM's best
// time and the viewer's on one line.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What the viewer shows last, and how it is left.
constexpr std::string_view kDesktopDrawn = "Konec";  // in the status line
constexpr std::string_view kViewerQuit = "\x1bx";    // Alt-X

struct Program {
  std::vector<std::string> argv;
  std::string ready;
  std::string quit;
};
constexpr int kTimeoutMs = 5000;

std::string ViewerNextToMe(const char* argv0) {
  std::string self = argv0;
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) self.assign(buf, static_cast<std::size_t>(n));
  const std::size_t slash = self.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
  return dir + "/../sideralux";
}

// Reads from the terminal until `needle` has been seen or the time is up.
bool ReadUntil(int fd, std::string_view needle, std::string& seen, int timeout_ms) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  char buf[65536];
  while (seen.find(needle) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    seen.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

// One start: the seconds to the drawn desktop, or nothing when it failed.
std::optional<double> TimeOneStart(const Program& program) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const Clock::time_point start = Clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    std::vector<char*> args;
    for (const std::string& arg : program.argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  std::string seen;
  const bool drawn = ReadUntil(master, program.ready, seen, kTimeoutMs);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (drawn) {
    const auto length = static_cast<ssize_t>(program.quit.size());
    if (write(master, program.quit.data(), program.quit.size()) != length) kill(pid, SIGTERM);
  } else {
    kill(pid, SIGTERM);
  }
  // Keep draining so the viewer never blocks on a full terminal while it restores it.
  std::string rest;
  ReadUntil(master, "\x01never\x01", rest, 2000);
  int status = 0;
  const Clock::time_point give_up = Clock::now() + std::chrono::seconds(2);
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < give_up) usleep(1000);
  close(master);
  if (done != pid) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return std::nullopt;
  }
  if (!drawn || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return seconds;
}

}  // namespace

// "\r" in the quit keys of the command line is a carriage return.
static std::string Keys(std::string_view text) {
  std::string keys;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'r') {
      keys += '\r';
      ++i;
    } else {
      keys += text[i];
    }
  }
  return keys;
}

// The best of `runs` starts of each program, started in turn; nothing when one failed.
static std::optional<std::vector<double>> BestInTurn(const std::vector<Program>& programs,
                                                     int runs) {
  std::vector<double> best(programs.size(), 0.0);
  for (int i = 0; i < runs; ++i) {
    for (std::size_t k = 0; k < programs.size(); ++k) {
      const std::size_t which = (k + static_cast<std::size_t>(i)) % programs.size();
      const std::optional<double> t = TimeOneStart(programs[which]);
      if (!t) {
        std::fprintf(stderr, "startup_time: %s did not draw its screen and quit\n",
                     programs[which].argv[0].c_str());
        return std::nullopt;
      }
      if (i == 0 || *t < best[which]) best[which] = *t;
    }
  }
  return best;
}

int main(int argc, char** argv) {
  int runs = 5;
  bool beside = false;
  Program program{
      .argv = {}, .ready = std::string(kDesktopDrawn), .quit = std::string(kViewerQuit)};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (arg == "--beside") {
      beside = true;
    } else if (arg == "--ready" && i + 1 < argc) {
      program.ready = argv[++i];
    } else if (arg == "--quit" && i + 1 < argc) {
      program.quit = Keys(argv[++i]);
    } else if (arg == "--" && i + 1 < argc) {
      program.argv.assign(argv + i + 1, argv + argc);
      break;
    } else if (!arg.empty() && arg[0] != '-' && program.argv.empty()) {
      program.argv = {std::string(arg)};
    } else {
      std::fputs(
          "usage: startup_time [--runs N] [SIDERALUX]\n"
          "       startup_time [--runs N] [--beside] --ready TEXT --quit KEYS -- PROGRAM "
          "[ARGS...]\n",
          stderr);
      return 2;
    }
  }
  const Program viewer{.argv = {ViewerNextToMe(argv[0])},
                       .ready = std::string(kDesktopDrawn),
                       .quit = std::string(kViewerQuit)};
  if (program.argv.empty()) program.argv = viewer.argv;
  std::vector<Program> programs{program};
  if (beside) programs.push_back(viewer);
  const std::optional<std::vector<double>> best = BestInTurn(programs, std::max(runs, 1));
  if (!best) return 1;
  for (std::size_t k = 0; k < best->size(); ++k) std::printf(k == 0 ? "%.6f" : " %.6f", (*best)[k]);
  std::printf("\n");
  return 0;
}
