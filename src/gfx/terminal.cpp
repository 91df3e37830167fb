/*
 * Takes over a tty for drawing, asks it which picture protocols it answers to, and turns its input
 * into key events. A factory opens or adopts the descriptors; raw mode must come before the probe,
 * which sends its query and gathers the answer over repeated reads until the device attributes
 * arrive. Bytes that are not answers are kept, so the caller can preload them into the key queue
 * before waiting for keys. Restoring leaves the alternate screen first and puts the saved mode
 * back last.
 */
#include "gfx/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace slx {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

std::string ErrnoText() { return std::strerror(errno); }

// Alternate screen, cursor hidden, no autowrap (a picture reaching the last column must not
// wrap), cleared.
constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J\x1b[H";
constexpr std::string_view kLeaveScreen = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

}  // namespace

// An already active mode is left alone, so saved_ is not overwritten with the raw settings. fd_ is
// set only after both calls succeed; after a failure Restore has nothing to undo.
bool TRawMode::Enter(int fd, std::string& reason) {
  if (Active()) return true;
  if (tcgetattr(fd, &saved_) != 0) {
    reason = "terminál nelze přepnout: " + ErrnoText();
    return false;
  }
  termios raw = saved_;
  cfmakeraw(&raw);
  // A read returns as soon as one byte is there; time limits come from poll in TTerminal::Read.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSAFLUSH, &raw) != 0) {
    reason = "terminál nelze přepnout: " + ErrnoText();
    return false;
  }
  fd_ = fd;
  return true;
}

void TRawMode::Restore() {
  if (!Active()) return;
  tcsetattr(fd_, TCSAFLUSH, &saved_);
  fd_ = -1;
}

TTerminal::TTerminal(TPassKey, int in_fd, int out_fd, int owned_fd)
    : in_fd_(in_fd), out_fd_(out_fd), owned_fd_(owned_fd) {}

std::unique_ptr<TTerminal> TTerminal::OpenControlling(std::string& reason) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return std::make_unique<TTerminal>(TPassKey{}, fd, fd, fd);
  // Taken now, because the isatty calls may overwrite errno.
  const std::string why = ErrnoText();
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
    return Adopt(STDIN_FILENO, STDOUT_FILENO, reason);
  reason = "terminál nelze otevřít: /dev/tty: " + why;
  return nullptr;
}

std::unique_ptr<TTerminal> TTerminal::Adopt(int in_fd, int out_fd, std::string& reason) {
  if (!isatty(in_fd)) {
    reason = "vstup není terminál";
    return nullptr;
  }
  return std::make_unique<TTerminal>(TPassKey{}, in_fd, out_fd, -1);
}

// The mode is put back while the descriptor is still open; raw_'s own destructor then finds it
// inactive and does nothing.
TTerminal::~TTerminal() {
  Restore();
  if (owned_fd_ >= 0) close(owned_fd_);
}

void TTerminal::EnterScreen() {
  if (on_screen_) return;
  Write(kEnterScreen);
  // Set even if the write failed, so Restore still undoes a partly sent sequence.
  on_screen_ = true;
}

void TTerminal::Restore() {
  if (on_screen_) {
    Write(kLeaveScreen);
    on_screen_ = false;
  }
  raw_.Restore();
}

bool TTerminal::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(out_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      // A non-blocking device that is full gets up to a second to make room, counted anew for each
      // wait.
      pollfd pfd{out_fd_, POLLOUT, 0};
      if (poll(&pfd, 1, 1000) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

std::string TTerminal::Read(std::optional<milliseconds> timeout, bool& closed) {
  closed = false;
  pollfd pfd{in_fd_, POLLIN, 0};
  const int wait_ms = timeout ? static_cast<int>(std::max<long long>(0, timeout->count())) : -1;
  const int ready = poll(&pfd, 1, wait_ms);
  if (ready < 0) {
    // A signal gives the same empty, not closed result as a timeout, which lets the key wait call
    // its idle function at once.
    if (errno != EINTR) closed = true;
    return {};
  }
  if (ready == 0) return {};
  // Input goes before a hangup: with POLLIN and POLLHUP both set, the bytes are read now and a
  // later call reports the end.
  if ((pfd.revents & POLLIN) == 0) {
    closed = (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    return {};
  }
  char buffer[4096];
  const ssize_t n = read(in_fd_, buffer, sizeof buffer);
  if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) closed = true;
  return {};
}

TTermSize TTerminal::Size() const {
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 && ioctl(in_fd_, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
}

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
      // For i=31;OK the semicolon is at 4, giving keys i=31 and message OK; without a semicolon
      // the whole body is keys.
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
      // In ESC [?62;4;22c the scan stops at j = 10; 62 is skipped as index 0, 4 at index 1 sets
      // Sixel, and i moves on by 11.
      if (j < here.size() && here[j] == 'c') {
        reply.Answered = true;
        // Attributes after the first (the conformance level): 4 is sixel graphics.
        std::size_t pos = 3;
        int index = 0;
        while (pos < j) {
          std::size_t next = here.find(';', pos);
          // A semicolon past j belongs to later bytes, so the last parameter ends at the c.
          if (next == std::string_view::npos || next > j) next = j;
          if (index > 0 && here.substr(pos, next - pos) == "4") reply.Sixel = true;
          ++index;
          pos = next + 1;
        }
        i += j + 1;
        continue;
      }
    }
    reply.Rest.push_back(bytes[i]);
    ++i;
  }
  return reply;
}

TProbeReply ProbeTerminal(TTerminal& terminal, milliseconds timeout) {
  std::string received;
  if (!terminal.Write(kProbeQuery)) return {};
  const Clock::time_point deadline = Clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    bool closed = false;
    received += terminal.Read(left, closed);
    if (closed) break;
    // The whole buffer is parsed anew each time, since an answer can be split between two reads.
    if (ParseProbeReply(received).Answered) break;
  }
  return ParseProbeReply(received);
}

void TTerminalKeys::Preload(std::string_view bytes) {
  for (const TKeyEvent& key : decoder_.Feed(bytes, milliseconds{0})) ready_.push_back(key);
}

TKeyEvent TTerminalKeys::Wait(const std::function<bool()>& idle) {
  while (ready_.empty()) {
    const std::optional<milliseconds> left = decoder_.TimeLeft();
    const milliseconds timeout = left ? std::min(*left, kIdlePeriod) : kIdlePeriod;
    const Clock::time_point start = Clock::now();
    bool closed = false;
    const std::string bytes = terminal_.Read(timeout, closed);
    const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    // Fed even when no bytes came: the elapsed time is what lets the decoder settle a lone Esc.
    for (const TKeyEvent& key : decoder_.Feed(bytes, elapsed)) ready_.push_back(key);
    if (closed && ready_.empty()) return kEscKey;  // hung up: the view must end
    if (bytes.empty() && ready_.empty() && idle && !idle()) return kEscKey;
  }
  const TKeyEvent key = ready_.front();
  ready_.pop_front();
  return key;
}

}  // namespace slx
