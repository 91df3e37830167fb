/*
 * Switches a tty to raw mode and the alternate screen, moves bytes through it and undoes it all
 * again. The steps that switch something on end in Record(), which passes the saved modes and the
 * current screen flags to HoldTerminal, and Restore() withdraws that record. Record() does nothing
 * before raw mode is active, so EnterScreen without EnterRaw leaves nothing for the signal
 * handlers to undo. Read() polls the signal wake descriptor beside the input, so a signal ends a
 * wait early.
 */
#include "term/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace slx {
namespace {

using std::chrono::milliseconds;

std::string ErrnoText() { return std::strerror(errno); }

constexpr TScreenModes kPictureScreen{
    .AlternateScreen = true, .Mouse = false, .CursorHidden = true, .AutowrapOff = true};

}  // namespace

TTermSize WindowSize(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
    return {80, 24, ws.ws_xpixel, ws.ws_ypixel};
  return {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
}

bool TRawMode::Enter(int fd, std::string& reason) {
  // A second Enter must not read the modes again: it would save the raw ones as those to give
  // back.
  if (Active()) return true;
  if (tcgetattr(fd, &saved_) != 0) {
    reason = "terminál nelze přepnout: " + ErrnoText();
    return false;
  }
  raw_ = saved_;
  cfmakeraw(&raw_);
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSAFLUSH, &raw_) != 0) {
    reason = "terminál nelze přepnout: " + ErrnoText();
    return false;
  }
  // Set only once tcsetattr has succeeded, so after a failure Active() stays false and Restore()
  // touches nothing.
  fd_ = fd;
  return true;
}

void TRawMode::Restore() {
  if (!Active()) return;
  tcsetattr(fd_, TCSAFLUSH, &saved_);
  fd_ = -1;
}

TTerminalDevice::TTerminalDevice(TPassKey, int in_fd, int out_fd, int owned_fd)
    : in_fd_(in_fd), out_fd_(out_fd), owned_fd_(owned_fd) {}

std::unique_ptr<TTerminalDevice> TTerminalDevice::OpenControlling(std::string& reason) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return std::make_unique<TTerminalDevice>(TPassKey{}, fd, fd, fd);
  // Copied before the isatty calls, which may overwrite errno.
  const std::string why = ErrnoText();
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
    return Adopt(STDIN_FILENO, STDOUT_FILENO, reason);
  reason = "terminál nelze otevřít: /dev/tty: " + why;
  return nullptr;
}

std::unique_ptr<TTerminalDevice> TTerminalDevice::Adopt(int in_fd, int out_fd,
                                                        std::string& reason) {
  if (!isatty(in_fd)) {
    reason = "vstup není terminál";
    return nullptr;
  }
  return std::make_unique<TTerminalDevice>(TPassKey{}, in_fd, out_fd, -1);
}

TTerminalDevice::~TTerminalDevice() {
  Restore();
  if (owned_fd_ >= 0) close(owned_fd_);
}

bool TTerminalDevice::EnterRaw(std::string& reason) {
  if (!raw_.Enter(in_fd_, reason)) return false;
  Record();
  return true;
}

void TTerminalDevice::Record() {
  if (raw_.Active()) HoldTerminal(in_fd_, out_fd_, raw_.Saved(), raw_.Raw(), screen_);
}

void TTerminalDevice::EnterScreen() {
  if (on_screen_) return;
  screen_ = kPictureScreen;
  Write(EnterSequence(screen_) + "\x1b[0m\x1b[2J\x1b[H");
  on_screen_ = true;
  Record();
}

void TTerminalDevice::EnablePointer(bool pixels) {
  if (!on_screen_) return;
  screen_.Pointer = true;
  screen_.PointerPixels = pixels;
  // Only the pointer switches are sent, as the screen is already entered; screen_ keeps the full
  // set for LeaveSequence.
  Write(EnterSequence({.Pointer = true, .PointerPixels = pixels}));
  Record();
}

void TTerminalDevice::Restore() {
  // Taken first, because the steps below reset both conditions.
  const bool held = raw_.Active() || on_screen_;
  if (on_screen_) {
    Write(LeaveSequence(screen_));
    on_screen_ = false;
    screen_ = {};
  }
  // Comes after the leave sequence: TCSAFLUSH waits until that output is sent, then drops unread
  // input, so pointer reports still queued do not reach the shell.
  raw_.Restore();
  if (held) ReleaseTerminal();
}

bool TTerminalDevice::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(out_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd pfd{out_fd_, POLLOUT, 0};
      // A non-blocking descriptor with a full queue gets up to 1000 ms to make room before the
      // write is given up.
      if (poll(&pfd, 1, 1000) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

std::string TTerminalDevice::Read(std::optional<milliseconds> timeout, bool& closed) {
  closed = false;
  pollfd pfd[2] = {{in_fd_, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
  const nfds_t count = pfd[1].fd >= 0 ? 2 : 1;
  // poll() takes a negative time as no limit, so a timeout of -5 becomes 0 and only nullopt gives
  // -1.
  const int wait_ms = timeout ? static_cast<int>(std::max<long long>(0, timeout->count())) : -1;
  const int ready = poll(pfd, count, wait_ms);
  if (ready < 0) {
    if (errno != EINTR) closed = true;
    return {};
  }
  if (count == 2 && (pfd[1].revents & POLLIN)) DrainWakeFd();
  if (ready == 0 || pfd[0].revents == 0) return {};
  // Input is looked at before a hang-up: when both are reported, the remaining bytes are read
  // first and `closed` waits for a later call.
  if ((pfd[0].revents & POLLIN) == 0) {
    closed = (pfd[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    return {};
  }
  char buffer[4096];
  const ssize_t n = read(in_fd_, buffer, sizeof buffer);
  if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) closed = true;
  return {};
}

TTermSize TTerminalDevice::Size() const {
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 && ioctl(in_fd_, TIOCGWINSZ, &ws) != 0)
    return {80, 24, 0, 0};
  if (ws.ws_col == 0 || ws.ws_row == 0) return {80, 24, ws.ws_xpixel, ws.ws_ypixel};
  return {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
}

}  // namespace slx
