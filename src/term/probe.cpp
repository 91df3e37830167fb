/*
 * Finds out whether the terminal shows kitty or sixel pictures, directly or through a surrounding
 * tmux. ProbeGraphics drives it: Probe writes a query and gathers bytes until the device
 * attributes arrive or time runs out, and ParseProbeReply parts the answers from keys typed
 * meanwhile. If tmux itself shows no pixels, the caller's function reports on the pane, which
 * AskTmux can do through a child process, and the query goes out again wrapped. ChooseGraphics
 * then merges both answers. AskTmux also watches the termination flag and wake pipe kept by the
 * signal code.
 */
#include "term/probe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <vector>

#include "term/signals.h"

extern char** environ;

namespace slx {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

TProbeReply ParseProbeReply(std::string_view bytes) {
  TProbeReply reply;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::string_view here = bytes.substr(i);
    if (here.starts_with("\x1b_G")) {
      const std::size_t end = here.find("\x1b\\");
      if (end == std::string_view::npos) {
        reply.Rest.append(here);  // cut short: not an answer we can read
        break;
      }
      const std::string_view body = here.substr(3, end - 3);  // "i=31;OK"
      const std::size_t semi = body.find(';');
      const std::string_view keys = body.substr(0, semi);
      const std::string_view message =
          semi == std::string_view::npos ? std::string_view{} : body.substr(semi + 1);
      if (keys.find("i=31") != std::string_view::npos && message.starts_with("OK"))
        reply.Kitty = true;
      i += end + 2;
      continue;
    }
    if (here.starts_with("\x1b[?")) {
      std::size_t j = 3;
      while (j < here.size() &&
             (std::isdigit(static_cast<unsigned char>(here[j])) || here[j] == ';'))
        ++j;
      if (j < here.size() && here[j] == 'c') {
        reply.Answered = true;
        // Attributes after the first (the conformance level): 4 is sixel graphics.
        std::size_t pos = 3;
        int index = 0;
        while (pos < j) {
          std::size_t next = here.find(';', pos);
          // A semicolon beyond the final c belongs to later input, so the last field is cut at j.
          // In "62;4;22" the fields have index 0, 1 and 2, and the 4 at index 1 reports sixel.
          if (next == std::string_view::npos || next > j) next = j;
          if (index > 0 && here.substr(pos, next - pos) == "4") reply.Sixel = true;
          ++index;
          pos = next + 1;
        }
        i += j + 1;
        continue;
      }
    }
    // An attributes reply still cut short lands here too, byte by byte. That does no harm while
    // reading goes on, since Probe parses the whole buffer anew after each read.
    reply.Rest.push_back(bytes[i]);
    ++i;
  }
  return reply;
}

namespace {

TProbeReply Probe(TTerminalDevice& terminal, std::string_view query, milliseconds timeout) {
  std::string received;
  if (!terminal.Write(query)) return {};
  const Clock::time_point deadline = Clock::now() + timeout;
  while (true) {
    // The wait shrinks with each round, so a steady trickle of keys cannot push the deadline out.
    // Less than a millisecond left truncates to 0 and ends the loop.
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    bool closed = false;
    received += terminal.Read(left, closed);
    if (closed) break;
    if (ParseProbeReply(received).Answered) break;
  }
  return ParseProbeReply(received);
}

// Splits at every single space and keeps empty fields, so an answer whose first option is empty
// still gives five. The views point into the caller's text.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t space = line.find(' ');
    fields.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return fields;
}

// True only if the whole text is one number that fits: "" and "3x" both fail, though "3x" has
// already stored 3 in value.
bool ReadInt(std::string_view text, int& value) {
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  return err == std::errc() && end == text.data() + text.size();
}

}  // namespace

TProbeReply ProbeTerminal(TTerminalDevice& terminal, milliseconds timeout) {
  return Probe(terminal, kProbeQuery, timeout);
}

std::string WrapForTmux(std::string_view sequences) {
  std::string out = "\x1bPtmux;";
  // Room for the 9 bytes of framing and an estimate for the doubled ESCs; more of them merely make
  // the string grow.
  out.reserve(sequences.size() + sequences.size() / 8 + 16);
  for (const char c : sequences) {
    if (c == '\x1b') out += '\x1b';
    out += c;
  }
  out += "\x1b\\";
  return out;
}

TTmuxPane ParseTmuxPane(std::string_view answer) {
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
    answer.remove_suffix(1);
  TTmuxPane pane;
  const std::vector<std::string_view> fields = Fields(answer);
  if (fields.size() != 5) return pane;
  // A flag in tmux 3.3 (1/0), a choice later (on/off/all); empty where tmux has no such option.
  const std::string_view allow = fields[0];
  if (allow == "1" || allow == "on" || allow == "all") pane.Passthrough = TPassthrough::On;
  if (allow == "0" || allow == "off") pane.Passthrough = TPassthrough::Off;
  int top = 0;
  int left = 0;
  // With unusable offsets the passthrough state read above is still returned, with the position
  // left at 0, 0.
  if (!ReadInt(fields[1], top) || !ReadInt(fields[2], left) || top < 0 || left < 0) return pane;
  int status_lines = 0;
  if (fields[3] == "on")
    status_lines = 1;
  else if (!ReadInt(fields[3], status_lines) || status_lines < 0 || status_lines > 5)
    status_lines = 0;  // "off"
  // The status lines push the pane down only when they are at the top: "on 3 10 2 top" gives Top 5
  // and Left 10, while with "bottom" Top stays 3.
  pane.Top = top + (fields[4] == "top" ? status_lines : 0);
  pane.Left = left;
  return pane;
}

TTmuxPane AskTmux(const std::string& program, const std::string& pane, milliseconds timeout) {
  int out[2];
  // Close-on-exec keeps both pipe ends out of the child except for the copy made on its standard
  // output. The read below sees the end of output only once every write end is closed, this
  // process's own included.
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {program, "display-message", "-p"};
  if (!pane.empty()) args.insert(args.end(), {"-t", pane});
  args.emplace_back(kTmuxPaneFormat);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // The pointers refer to the strings in args, which must not change or go away before the spawn.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // tmux starts with no signal blocked or ignored, whatever this program does with them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int number : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU,
                           SIGCHLD, SIGWINCH, SIGCONT})
    sigaddset(&defaults, number);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Without these flags the signal mask and the default set prepared above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned =
      posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return {};
  }
  // One deadline for the whole exchange: the answer, the end of its output and its exit. A
  // termination request ends the wait at once.
  const Clock::time_point deadline = Clock::now() + timeout;
  // Clamped at 0 because poll takes a negative timeout as waiting forever.
  const auto left = [&] {
    return std::max<long long>(
        0, std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count());
  };
  std::string answer;
  bool output_ended = false;
  // The size is checked before a read, so the answer can reach 4607 bytes. Leaving through this
  // condition keeps output_ended false, which skips the wait for exit and leads to the kill and an
  // unknown result.
  while (answer.size() < 4096 && left() > 0 && !TerminationRequested()) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {WakeFd(), POLLIN, 0}};
    const int ready = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, static_cast<int>(left()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    // Compared with 0 rather than POLLIN, since a closed pipe may report only POLLHUP; the read
    // then returns 0 and ends the loop.
    if (fds[0].revents == 0) {                 // a signal woke the wait, or the time is up
      if (fds[1].revents != 0) DrainWakeFd();  // its flag stays for whoever waits next
      continue;
    }
    char buffer[512];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      output_ended = true;
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  // Its output ended; it must still exit in the time left (it may have closed its output and
  // gone on running).
  bool exited = false;
  int status = 0;
  // Polls for the exit in steps of at most 5 ms, with the wake pipe cutting a step short. The time
  // is checked after waitpid, so a child that has already exited counts even with nothing left.
  while (output_ended && !TerminationRequested()) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      exited = true;
      break;
    }
    if (done < 0 && errno != EINTR) break;
    if (left() == 0) break;
    pollfd wake{WakeFd(), POLLIN, 0};
    if (::poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(std::min<long long>(left(), 5))) > 0)
      DrainWakeFd();
  }
  if (!exited) {
    // A tmux that hangs costs no more than the timeout; killed, it is reaped at once.
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return {};
  }
  // Whatever was printed is dropped if the program failed or died from a signal.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return ParseTmuxPane(answer);
}

std::string TmuxProbeQuery() { return WrapForTmux(kProbeQuery); }

bool ShouldProbeThroughTmux(bool in_tmux, TPassthrough passthrough, const TProbeReply& direct) {
  return in_tmux && passthrough != TPassthrough::Off && !direct.Kitty && !direct.Sixel;
}

TGraphicsChoice ChooseGraphics(const TProbeReply& direct, const TTmuxPane& pane,
                               const std::optional<TProbeReply>& outer) {
  TGraphicsChoice choice{
      .Kitty = direct.Kitty, .Sixel = direct.Sixel, .Tmux = std::nullopt, .Rest = direct.Rest};
  if (!outer) return choice;
  // The direct query ran first, so its keys come first. They are joined even when the outer answer
  // brings no protocol, or typed input would be lost.
  choice.Rest += outer->Rest;
  // Pixels that tmux shows itself win and leave Tmux unset, so pictures are then sent unwrapped.
  if (!choice.Kitty && !choice.Sixel && (outer->Kitty || outer->Sixel)) {
    choice.Kitty = outer->Kitty;
    choice.Sixel = outer->Sixel;
    choice.Tmux = pane;
  }
  return choice;
}

TGraphicsChoice ProbeGraphics(TTerminalDevice& terminal, const std::function<TTmuxPane()>& ask_tmux,
                              milliseconds timeout) {
  const TProbeReply direct = Probe(terminal, ask_tmux ? kAttributesQuery : kProbeQuery, timeout);
  TTmuxPane pane;
  std::optional<TProbeReply> outer;
  // Passthrough is passed as Unknown since tmux has not been asked yet; this spares the call when
  // the direct answer already settles it. The second check uses the real state, and Unknown still
  // lets the query through.
  if (ShouldProbeThroughTmux(bool(ask_tmux), TPassthrough::Unknown, direct)) {
    pane = ask_tmux();
    if (ShouldProbeThroughTmux(true, pane.Passthrough, direct))
      outer = Probe(terminal, TmuxProbeQuery(), timeout);
  }
  return ChooseGraphics(direct, pane, outer);
}

}  // namespace slx
