// A pseudo-terminal for the tests: the code under test holds the near end (the slave), the test
// types at the far end (the master) and reads what was written to the terminal.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace slx::testing {

class TestPty {
 public:
  TestPty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(grantpt(master_), 0);
    EXPECT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave_, 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~TestPty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  TestPty(const TestPty&) = delete;
  TestPty& operator=(const TestPty&) = delete;

  int Master() const { return master_; }
  int Slave() const { return slave_; }
  void CloseMaster() {
    close(master_);
    master_ = -1;
  }
  void SetSize(unsigned short cols, unsigned short rows, unsigned short xpix = 0,
               unsigned short ypix = 0) {
    const winsize ws{rows, cols, xpix, ypix};
    ASSERT_EQ(ioctl(slave_, TIOCSWINSZ, &ws), 0);
  }
  // Types at the far end; the bytes are waiting at the near end when this returns.
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    tcdrain(master_);
  }
  // Everything written to the terminal since the last Forget, gathered until `marker` shows (up
  // to 5 s).
  std::string ReadUntil(std::string_view marker) {
    for (int i = 0; i < 500 && output_.find(marker) == std::string::npos; ++i) {
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        output_.append(buffer, static_cast<std::size_t>(n));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return output_;
  }
  // What was written since the last call, gathered until `marker` shows.
  std::string ReadNew(std::string_view marker) {
    Forget();
    return ReadUntil(marker);
  }
  void Forget() { output_.clear(); }
  bool Cooked() const {
    termios t{};
    return tcgetattr(slave_, &t) == 0 && (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
  }
  // True when the near end has input waiting for its next reader (looked at in raw mode, where
  // an unfinished line counts as well).
  bool InputLeft() const {
    termios saved{};
    tcgetattr(slave_, &saved);
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    pollfd pfd{slave_, POLLIN, 0};
    const bool left = poll(&pfd, 1, 50) > 0;
    tcsetattr(slave_, TCSANOW, &saved);
    return left;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string output_;
};

}  // namespace slx::testing
