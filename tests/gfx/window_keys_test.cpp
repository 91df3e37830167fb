// The keys of a window view without a display: a fake window's events merged with the keys typed
// in a pseudo-terminal, the line the terminal shows meanwhile, and that nothing typed for the view
// is left over for the text interface afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "gfx/keyboard.h"
#include "gfx/window_presenter.h"
#include "term/signals.h"
#include "test_pty.h"

namespace slx {

static void PrintTo(const TKeyEvent& k, std::ostream* os) {
  *os << "{char " << int{k.Char} << ", scan " << int{k.Scan} << "}";
}

namespace {

using namespace std::chrono_literals;

// A window whose events the test queues; each look takes all of them.
class FakeWindow final : public TWindowEvents {
 public:
  void Press(TKeyEvent key) { queued_.push_back(key); }
  void CloseIt() { closed_ = true; }
  int Looks() const { return looks_; }

  bool Take(std::deque<TKeyEvent>& keys) override {
    ++looks_;
    keys.insert(keys.end(), queued_.begin(), queued_.end());
    queued_.clear();
    return !closed_;
  }

 private:
  std::vector<TKeyEvent> queued_;
  bool closed_ = false;
  int looks_ = 0;
};

// The pseudo-terminal at 80x24, its near end handed to the presenter raw.
class Pty : public testing::TestPty {
 public:
  Pty() { SetSize(80, 24); }

  // The terminal as the window presenter gets it: raw, on the near end.
  std::unique_ptr<TTerminalDevice> Terminal() const {
    std::string reason;
    std::unique_ptr<TTerminalDevice> terminal = TTerminalDevice::Adopt(Slave(), Slave(), reason);
    EXPECT_NE(terminal, nullptr) << reason;
    if (terminal) {
      EXPECT_TRUE(terminal->EnterRaw(reason)) << reason;
    }
    return terminal;
  }
};

constexpr TKeyEvent Ch(char c) { return CharKey(static_cast<std::uint8_t>(c)); }

// The views read keys through ReadKey: character, or 0 and then the scan code.
std::vector<int> ReadKeys(TWindowKeys& keys, int count) {
  TKeyboard keyboard;
  std::vector<int> got;
  got.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    got.push_back(keyboard.ReadKey([&] { return keys.Wait(nullptr); }));
  return got;
}

struct TypedCase {
  const char* Name;
  std::string Bytes;
  std::vector<int> Read;  // what ReadKey gives, in order
};

class TypedInTerminal : public ::testing::TestWithParam<TypedCase> {};

// The keys a view knows, typed in the terminal, give what the same keys give in the window.
TEST_P(TypedInTerminal, ReachTheViewAsReadKeyPairs) {
  const TypedCase& c = GetParam();
  Pty pty;
  FakeWindow window;
  TWindowKeys keys(window, pty.Terminal(), "");
  keys.Open();
  pty.Type(c.Bytes);
  EXPECT_EQ(ReadKeys(keys, static_cast<int>(c.Read.size())), c.Read);
  keys.Close();
}

const TypedCase kTyped[] = {
    {"depth_keys", "+-", {'+', '-'}},
    {"alt_x_is_its_scan_code", "\x1bx", {0, scan::AltX}},
    {"arrow_and_function_key", "\x1b[A\x1bOP", {0, scan::Up, 0, scan::F1}},
    {"lone_esc_after_its_timeout", "\x1b", {key::Esc}},
    {"enter_and_a_letter", "\ra", {key::Enter, 'a'}},
};

INSTANTIATE_TEST_SUITE_P(WindowKeys, TypedInTerminal, ::testing::ValuesIn(kTyped),
                         [](const auto& case_info) { return std::string(case_info.param.Name); });

TEST(WindowKeys, TakesTheWindowsAndTheTerminalsKeysAlike) {
  Pty pty;
  FakeWindow window;
  TWindowKeys keys(window, pty.Terminal(), "-");  // typed during the probe
  keys.Open();
  window.Press(Ch('a'));
  EXPECT_EQ(keys.Wait(nullptr), Ch('a'));  // the window is looked at first
  EXPECT_EQ(keys.Wait(nullptr), Ch('-'));
  pty.Type("+");
  EXPECT_EQ(keys.Wait(nullptr), Ch('+'));
  // A terminal key ends the sleep between looks at once, and the window is looked at again.
  const int looks = window.Looks();
  window.Press(ScanKey(scan::Left));
  EXPECT_EQ(keys.Wait(nullptr), ScanKey(scan::Left));
  EXPECT_GT(window.Looks(), looks);
}

TEST(WindowKeys, TheWindowsKeysAloneWithoutATerminal) {
  FakeWindow window;
  TWindowKeys keys(window, nullptr, "");
  keys.Open();
  EXPECT_FALSE(keys.HasTerminal());
  std::thread presser([&] {
    std::this_thread::sleep_for(30ms);
    window.CloseIt();
  });
  EXPECT_EQ(keys.Wait(nullptr), kEscKey);  // closed while waiting
  presser.join();
}

TEST(WindowKeys, AClosedWindowOrAStopGivesEsc) {
  Pty pty;
  {
    FakeWindow window;
    TWindowKeys keys(window, pty.Terminal(), "");
    keys.Open();
    window.Press(Ch('+'));
    window.CloseIt();
    EXPECT_EQ(keys.Wait(nullptr), Ch('+'));  // what came before the close is still taken
    EXPECT_EQ(keys.Wait(nullptr), kEscKey);
    pty.Type("-");
    EXPECT_EQ(keys.Wait(nullptr), kEscKey);  // closed for good
  }
  {
    FakeWindow window;
    TWindowKeys keys(window, pty.Terminal(), "");
    keys.Open();
    int asked = 0;
    EXPECT_EQ(keys.Wait([&] { return ++asked == 3; }), kEscKey);
    EXPECT_EQ(asked, 3);
  }
}

// The fault seen: an Alt-X typed in the terminal during a map in a window stayed there and ended
// the program once the text interface read it. The view takes it; the rest is dropped.
TEST(WindowKeys, NothingTypedForTheViewIsLeftForTheTerminalsNextReader) {
  Pty pty;
  FakeWindow window;
  TWindowKeys keys(window, pty.Terminal(), "");
  keys.Open();
  pty.Type("\x1bx\x1bxq\r");
  EXPECT_EQ(keys.Wait(nullptr), ScanKey(scan::AltX));  // the map ends on it
  keys.Close();
  EXPECT_FALSE(pty.InputLeft());
}

// Whether `out` holds the line for `columns` and no more of it (the locale decides its alphabet).
bool ShowsNotice(const std::string& out, int columns) {
  for (const bool utf8 : {false, true}) {
    const std::string line = WindowNotice(columns, utf8);
    const std::string longer = WindowNotice(columns + 1, utf8);
    if (out.find(line) != std::string::npos &&
        (longer == line || out.find(longer) == std::string::npos))
      return true;
  }
  return false;
}

TEST(WindowKeys, TheTerminalShowsTheLineWhileOpenAndAgainAfterAStop) {
  TSignalScope signals;
  Pty pty;
  FakeWindow window;
  TWindowKeys keys(window, pty.Terminal(), "");
  keys.Open();
  std::string out = pty.ReadNew(" zav");
  EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos) << out;  // the screen is the view's
  EXPECT_TRUE(ShowsNotice(out, 80)) << out;

  // Continued after a stop: the shell had the screen meanwhile, so the line is drawn again.
  raise(SIGCONT);
  std::thread closer([&] {
    std::this_thread::sleep_for(100ms);
    window.CloseIt();
  });
  EXPECT_EQ(keys.Wait(nullptr), kEscKey);
  closer.join();
  out = pty.ReadNew(" zav");
  EXPECT_TRUE(ShowsNotice(out, 80)) << out;

  keys.Close();
  EXPECT_NE(pty.ReadNew("\x1b[?1049l").find("\x1b[?1049l"), std::string::npos);
}

TEST(WindowKeys, TheLineFitsTheTerminalAndFollowsItsSize) {
  Pty pty;
  pty.SetSize(20, 10);
  FakeWindow window;
  TWindowKeys keys(window, pty.Terminal(), "");
  keys.Open();
  std::string out = pty.ReadNew(" sam");
  EXPECT_TRUE(ShowsNotice(out, 20)) << out;

  pty.SetSize(30, 10);
  std::thread closer([&] {
    std::this_thread::sleep_for(100ms);
    window.CloseIt();
  });
  EXPECT_EQ(keys.Wait(nullptr), kEscKey);
  closer.join();
  out = pty.ReadNew(" ok");
  EXPECT_TRUE(ShowsNotice(out, 30)) << out;
}

TEST(WindowKeys, TheNoticeIsCutByCharactersNotBytes) {
  for (const bool utf8 : {false, true}) {
    const std::string full = WindowNotice(200, utf8);
    EXPECT_NE(full.find("okn"), std::string::npos);
    EXPECT_NE(full.find("Esc"), std::string::npos);
    EXPECT_EQ(WindowNotice(0, utf8), "");
    // 11 characters, the last of them "í" in UTF-8: two bytes, kept whole.
    EXPECT_EQ(WindowNotice(11, utf8), utf8 ? "Zobrazení j" : "Zobrazeni j");
    EXPECT_EQ(WindowNotice(9, utf8), utf8 ? "Zobrazení" : "Zobrazeni");
  }
}

}  // namespace
}  // namespace slx
