// The terminal presenters on a pseudo-terminal: detection by the terminal's answers, taking the
// terminal over and giving it back, frames and keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gfx/glasses.h"
#include "gfx/graph.h"
#include "gfx/panel_cells.h"
#include "gfx/png_io.h"
#include "gfx/presenters.h"
#include "gfx/terminal_keys.h"
#include "kitty_read.h"
#include "png_read.h"
#include "sixel_read.h"
#include "test_pty.h"
#include "tmux_read.h"

#if defined(__SANITIZE_ADDRESS__)
#define SLX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SLX_LEAK_CHECKED 1
#endif
#endif
#ifdef SLX_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace slx {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal whose far end records everything the presenter writes and, when asked,
// answers the graphics query like a terminal would.
class FakeTerminal {
 public:
  explicit FakeTerminal(std::string reply = "", winsize size = {24, 80, 0, 0})
      : reply_(std::move(reply)) {
    pty_.SetSize(size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
    reader_ = std::thread([this] { Run(); });
  }
  ~FakeTerminal() {
    stop_ = true;
    reader_.join();
  }

  int Slave() const { return pty_.Slave(); }
  // As the terminal outside tmux: `reply` to the query that comes through the passthrough.
  void AnswerThroughTmux(std::string reply) {
    std::lock_guard lock(mutex_);
    outer_reply_ = std::move(reply);
  }
  void Type(std::string_view bytes) { pty_.Type(bytes); }
  std::string Output() {
    std::lock_guard lock(mutex_);
    return output_;
  }
  // True once `marker` has been written by the presenter (waits up to two seconds).
  bool Saw(std::string_view marker) {
    for (int i = 0; i < 200; ++i) {
      if (Output().find(marker) != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

 private:
  void Run() {
    bool replied = reply_.empty();
    while (!stop_) {
      pollfd pfd{master_, POLLIN, 0};
      if (poll(&pfd, 1, 20) <= 0 || !(pfd.revents & POLLIN)) continue;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<std::size_t>(n));
      if (!replied && output_.find("\x1b[c") != std::string::npos) {
        replied = true;
        EXPECT_EQ(write(master_, reply_.data(), reply_.size()),
                  static_cast<ssize_t>(reply_.size()));
      }
      if (!outer_reply_.empty() && output_.find("\x1bPtmux;") != std::string::npos) {
        EXPECT_EQ(write(master_, outer_reply_.data(), outer_reply_.size()),
                  static_cast<ssize_t>(outer_reply_.size()));
        outer_reply_.clear();
      }
    }
  }

  std::string reply_;
  std::string outer_reply_;  // guarded by mutex_
  testing::TestPty pty_;
  const int master_ = pty_.Master();  // read by the thread that answers
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
  std::thread reader_;
};

TGraphConfig OnTerminal(const FakeTerminal& t, std::string kind) {
  return {.Graphics = std::move(kind),
          .Term = "xterm-256color",
          .TerminalFd = t.Slave(),
          .ProbeTimeout = 1000ms};
}

constexpr std::string_view kKittyAnswer = "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c";
constexpr std::string_view kSixelAnswer = "\x1b[?62;4;22c";
constexpr std::string_view kPlainAnswer = "\x1b[?1;2c";

struct DetectCase {
  const char* Name;
  std::string_view Reply;
  const char* Kind;
  const char* Chosen;  // presenter name, or null when the start must fail
  const char* InReason;
};

class Detection : public ::testing::TestWithParam<DetectCase> {};

TEST_P(Detection, FollowsTheTerminalsAnswer) {
  const DetectCase& c = GetParam();
  FakeTerminal terminal{std::string(c.Reply)};
  TGraphConfig config = OnTerminal(terminal, c.Kind);
  if (c.Reply.empty()) config.ProbeTimeout = 100ms;  // a terminal that never answers
  const TPresenterStart start = StartPresenter(config);
  if (c.Chosen) {
    ASSERT_NE(start.Presenter, nullptr) << start.Reason;
    EXPECT_EQ(start.Presenter->Name(), c.Chosen);
  } else {
    EXPECT_EQ(start.Presenter, nullptr);
    EXPECT_NE(start.Reason.find(c.InReason), std::string::npos) << start.Reason;
  }
  if (std::string_view(c.Kind) != "blocks") {
    EXPECT_NE(terminal.Output().find(kProbeQuery), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Detection,
    ::testing::Values(DetectCase{"auto_kitty", kKittyAnswer, "auto", "kitty", ""},
                      DetectCase{"auto_sixel", kSixelAnswer, "auto", "sixel", ""},
                      DetectCase{"auto_plain_gives_blocks", kPlainAnswer, "auto", "blocks", ""},
                      DetectCase{"auto_silent_gives_blocks", "", "auto", "blocks", ""},
                      DetectCase{"kitty_forced_and_there", kKittyAnswer, "kitty", "kitty", ""},
                      DetectCase{"kitty_forced_missing", kSixelAnswer, "kitty", nullptr, "kitty"},
                      DetectCase{"sixel_forced_and_there", kSixelAnswer, "sixel", "sixel", ""},
                      DetectCase{"sixel_forced_missing", kPlainAnswer, "sixel", nullptr, "sixel"},
                      DetectCase{"blocks_forced", kKittyAnswer, "blocks", "blocks", ""}),
    [](const auto& p) { return std::string(p.param.Name); });

// DISPLAY names an X server that is not there (and no Wayland): SDL would fall back to a driver
// that shows nothing. Restores both on the way out.
class StaleDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("DISPLAY", ":4093", 1);
    ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X4093"));
  }
  void TearDown() override {
    ::unsetenv("DISPLAY");
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(StaleDisplay, TheWindowIsNotChosenAndFailsWhenAskedFor) {
  struct Case {
    const char* Kind;
    const char* Chosen;  // null: the start fails
  };
  for (const Case& c : {Case{"auto", "blocks"}, Case{"window", nullptr}}) {
    SCOPED_TRACE(c.Kind);
    FakeTerminal terminal{std::string(kPlainAnswer)};
    TGraphConfig config = OnTerminal(terminal, c.Kind);
    config.Display = true;
    TPresenterStart start;
    {
#ifdef SLX_LEAK_CHECKED
      // SDL keeps its D-Bus connection's buffers to the end of the process.
      const __lsan::ScopedDisabler sdl_keeps_dbus;
#endif
      start = StartPresenter(config);
    }
    if (c.Chosen) {
      ASSERT_NE(start.Presenter, nullptr) << start.Reason;
      EXPECT_EQ(start.Presenter->Name(), c.Chosen);
    } else {
      EXPECT_EQ(start.Presenter, nullptr);
      EXPECT_NE(start.Reason.find("okno"), std::string::npos) << start.Reason;
    }
  }
}

TEST(Detection, NoColourTerminalHasNoPresenter) {
  FakeTerminal terminal;
  TGraphConfig config = OnTerminal(terminal, "auto");
  config.Term = "dumb";
  const TPresenterStart start = StartPresenter(config);
  EXPECT_EQ(start.Presenter, nullptr);
  EXPECT_NE(start.Reason.find("dumb"), std::string::npos) << start.Reason;
  config.Graphics = "blocks";
  EXPECT_EQ(StartPresenter(config).Presenter, nullptr);
}

TEST(Detection, KeysTypedDuringTheQueryAreKept) {
  FakeTerminal terminal{"x\x1b[?1;2c"};
  const TPresenterStart start = StartPresenter(OnTerminal(terminal, "auto"));
  ASSERT_NE(start.Presenter, nullptr) << start.Reason;
  std::string reason;
  ASSERT_TRUE(start.Presenter->Open(reason));
  EXPECT_EQ(start.Presenter->WaitKey(), CharKey('x'));
}

TEST(Offscreen, AKeyScriptDrivesTheViewsEvenFromATerminal) {
  FakeTerminal terminal;
  terminal.Type("x");  // typed at the terminal: not the view's key while a script is given
  const termios before = [&] {
    termios t{};
    EXPECT_EQ(tcgetattr(terminal.Slave(), &t), 0);
    return t;
  }();
  TGraphConfig config = OnTerminal(terminal, "offscreen");
  config.StdinIsTty = true;
  config.Keys = "+<Left>";
  const TPresenterStart start = StartPresenter(config);
  ASSERT_NE(start.Presenter, nullptr) << start.Reason;
  std::string reason;
  ASSERT_TRUE(start.Presenter->Open(reason)) << reason;
  ASSERT_EQ(start.Presenter->WaitKey(), CharKey('+'));
  EXPECT_EQ(start.Presenter->WaitKey(), ScanKey(scan::Left));
  EXPECT_EQ(start.Presenter->WaitKey(), kEscKey) << "the script is used up";
  termios after{};
  ASSERT_EQ(tcgetattr(terminal.Slave(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "the terminal is left as it was";
}

termios Mode(int fd) {
  termios t{};
  EXPECT_EQ(tcgetattr(fd, &t), 0);
  return t;
}

// The cell glyphs are drawn only in a UTF-8 locale, as on the user's terminal.
class BlocksSession : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_CTYPE, nullptr);
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  }
  void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_F(BlocksSession, TakesTheTerminalShowsFramesReadsKeysAndGivesItBack) {
  FakeTerminal terminal;
  const termios before = Mode(terminal.Slave());
  ASSERT_TRUE(before.c_lflag & ICANON);
  TKeyboard keyboard;
  {
    TGraph graph(keyboard, ConfiguredPresenters(OnTerminal(terminal, "blocks")));
    int driver = Detect;
    int mode = 0;
    graph.InitGraph(driver, mode, "");
    ASSERT_EQ(graph.GraphResult(), grOk) << graph.ErrorText();
    EXPECT_TRUE(terminal.Saw("\x1b[?1049h")) << "alternate screen";
    EXPECT_TRUE(terminal.Saw("\x1b[?25l")) << "cursor hidden";
    const termios raw = Mode(terminal.Slave());
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));

    graph.PieSlice(320, 240, 0, 360, 0);  // one white pixel
    terminal.Type("\x1b[D+");
    EXPECT_EQ(graph.ReadKey(), 0);
    EXPECT_EQ(graph.ReadKey(), 75);
    EXPECT_TRUE(terminal.Saw("\U0001FB00")) << "the frame came, the star a sextant";
    EXPECT_NE(terminal.Output().find("38;2;255;255;255"), std::string::npos) << "the star is white";
    EXPECT_EQ(graph.ReadKey(), '+');
    terminal.Type("\x1b");  // a lone Esc, known by its timeout
    EXPECT_EQ(graph.ReadKey(), 27);
    graph.CloseGraph();
    EXPECT_TRUE(terminal.Saw("\x1b[?1049l")) << "main screen back";
    EXPECT_TRUE(terminal.Saw("\x1b[?25h")) << "cursor back";
  }
  const termios after = Mode(terminal.Slave());
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST_F(BlocksSession, DestroyedMidViewStillRestoresTheTerminal) {
  FakeTerminal terminal;
  const termios before = Mode(terminal.Slave());
  TKeyboard keyboard;
  {
    TGraph graph(keyboard, ConfiguredPresenters(OnTerminal(terminal, "blocks")));
    int driver = Detect;
    int mode = 0;
    graph.InitGraph(driver, mode, "");
    ASSERT_TRUE(graph.InGraphicsMode());
    // A view that throws leaves through here without CloseGraph.
  }
  EXPECT_TRUE(terminal.Saw("\x1b[?1049l"));
  EXPECT_EQ(Mode(terminal.Slave()).c_lflag, before.c_lflag);
}

TEST_F(BlocksSession, AStopRequestEndsTheWaitForAKey) {
  FakeTerminal terminal;
  TKeyboard keyboard;
  // Says "stop" from its second call on: the first is made before the frame is presented, the
  // later ones by the presenter while it waits.
  std::atomic<int> checks{0};
  TGraph graph(keyboard, ConfiguredPresenters(OnTerminal(terminal, "blocks")),
               [&checks] { return checks.fetch_add(1) >= 1; });
  int driver = Detect;
  int mode = 0;
  graph.InitGraph(driver, mode, "");
  ASSERT_EQ(graph.GraphResult(), grOk) << graph.ErrorText();
  graph.PieSlice(320, 240, 0, 360, 0);
  EXPECT_EQ(graph.ReadKey(), 27) << "no key was typed";
  EXPECT_GE(checks.load(), 2);
  EXPECT_TRUE(terminal.Saw("\U0001FB00")) << "the frame was shown before the wait";
  graph.CloseGraph();
  EXPECT_TRUE(terminal.Saw("\x1b[?1049l"));
}

// One view on a terminal presenter: a white star at the centre, the keys 'q' to end. Gives what
// the terminal was sent.
std::string OneFrame(FakeTerminal& terminal, TGraphConfig config,
                     const std::function<void(TGraph&)>& draw) {
  TKeyboard keyboard;
  TGraph graph(keyboard, ConfiguredPresenters(std::move(config)));
  int driver = Detect;
  int mode = 0;
  graph.InitGraph(driver, mode, "");
  EXPECT_EQ(graph.GraphResult(), grOk) << graph.ErrorText();
  if (!graph.InGraphicsMode()) return "";
  draw(graph);
  terminal.Type("q");
  EXPECT_EQ(graph.ReadKey(), 'q');
  graph.CloseGraph();
  EXPECT_TRUE(terminal.Saw("\x1b[?1049l"));
  return terminal.Output();
}

TEST_F(BlocksSession, TheGlyphsAreChosenByTheEnvironmentValue) {
  struct Case {
    const char* Blocks;
    const char* Glyph;  // of a one-pixel star at the top left of its cell
  };
  for (const Case& c :
       {Case{"", "\U0001FB00"}, Case{"sextants", "\U0001FB00"}, Case{"quadrants", "\u2598"},
        Case{"braille", "\u2801"}, Case{"HALF", "\u2580"}}) {
    FakeTerminal terminal;
    TGraphConfig config = OnTerminal(terminal, "blocks");
    config.Blocks = c.Blocks;
    const std::string out =
        OneFrame(terminal, config, [](TGraph& graph) { graph.PieSlice(320, 240, 0, 360, 0); });
    EXPECT_NE(out.find(c.Glyph), std::string::npos) << c.Blocks;
  }
  FakeTerminal terminal;
  TGraphConfig config = OnTerminal(terminal, "blocks");
  config.Blocks = "hexagons";
  const TPresenterStart start = StartPresenter(config);
  EXPECT_EQ(start.Presenter, nullptr);
  EXPECT_NE(start.Reason.find("SIDERALUX_BLOCKS=hexagons"), std::string::npos) << start.Reason;
  EXPECT_NE(start.Reason.find("sextants, quadrants, braille, half"), std::string::npos);
}

TEST(BlocksLocale, WithoutUtf8TheCellsAreColouredSpaces) {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  FakeTerminal terminal;
  TGraphConfig config = OnTerminal(terminal, "blocks");
  config.Blocks = "braille";
  const std::string out = OneFrame(terminal, config, [](TGraph& graph) {
    graph.PieSlice(320, 240, 0, 360, 0);
    graph.OutTextXY(1, 1, "Esc = konec");
  });
  std::setlocale(LC_CTYPE, saved.c_str());
  EXPECT_NE(out.find("48;2;255;255;255m "), std::string::npos) << "the star as a white space";
  EXPECT_NE(out.find("Esc = konec"), std::string::npos) << "the text as text";
  const std::size_t frame = out.find("\x1b[?2026h");
  ASSERT_NE(frame, std::string::npos);
  EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(frame), out.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

// Red-cyan glasses: the green image (colour 2) reaches every presenter in cyan, the red one stays
// red; the frame the view drew keeps its colour numbers.
class Glasses : public BlocksSession {};

void DrawPair(TGraph& graph) {
  graph.SetFillPattern(kSolidPattern, Red);
  graph.SetColor(Red);
  graph.PieSlice(100, 100, 0, 360, 6);
  graph.SetFillPattern(kSolidPattern, Green);
  graph.SetColor(Green);
  graph.PieSlice(300, 100, 0, 360, 6);
}

std::string Sgr(TRgb rgb) {
  return "2;" + std::to_string(rgb.R) + ";" + std::to_string(rgb.G) + ";" + std::to_string(rgb.B);
}

TEST_F(Glasses, RedCyanShowsTheGreenImageInCyanInTheCells) {
  const TPalette cyan = GlassesPalette(TGlasses::RedCyan);
  EXPECT_EQ(cyan[Green], (TRgb{0x00, 0xAA, 0xAA}));
  for (const char* glasses : {"red-cyan", "", "red-green"}) {
    FakeTerminal terminal;
    TGraphConfig config = OnTerminal(terminal, "blocks");
    config.Glasses = glasses;
    const std::string out = OneFrame(terminal, config, DrawPair);
    const bool red_cyan = std::string_view(glasses) == "red-cyan";
    EXPECT_NE(out.find(Sgr(kDefaultPalette[Red])), std::string::npos) << glasses;
    EXPECT_EQ(out.find(Sgr(cyan[Green])) != std::string::npos, red_cyan) << glasses;
    EXPECT_EQ(out.find(Sgr(kDefaultPalette[Green])) != std::string::npos, !red_cyan) << glasses;
  }
  FakeTerminal terminal;
  TGraphConfig config = OnTerminal(terminal, "blocks");
  config.Glasses = "blue-yellow";
  const TPresenterStart start = StartPresenter(config);
  EXPECT_EQ(start.Presenter, nullptr);
  EXPECT_NE(start.Reason.find("SIDERALUX_GLASSES=blue-yellow"), std::string::npos) << start.Reason;
}

TEST(GlassesPixels, RedCyanReachesTheKittyAndSixelPictures) {
  const TRgb cyan = GlassesPalette(TGlasses::RedCyan)[Green];
  for (const char* glasses : {"red-cyan", "red-green"}) {
    const TRgb want_green = std::string_view(glasses) == "red-cyan" ? cyan : kDefaultPalette[Green];
    {
      FakeTerminal terminal{std::string(kKittyAnswer), {24, 80, 800, 480}};
      TGraphConfig config = OnTerminal(terminal, "kitty");
      config.Glasses = glasses;
      const std::string out = OneFrame(terminal, config, DrawPair);
      // The frame's chunks: from the transmission (a=T) to its last chunk (m=0); the probe and
      // the deletions around them carry no picture.
      std::string payload;
      bool in_frame = false;
      for (const test::Command& command : test::Commands(out)) {
        in_frame = in_frame || command.keys.starts_with("a=T");
        if (!in_frame) continue;
        payload += command.payload;
        if (command.keys.ends_with("m=0")) break;
      }
      const test::RgbPicture pic = test::ReadPngMemory(test::FromBase64(payload));
      ASSERT_EQ(pic.error, "") << glasses;
      EXPECT_EQ(pic.At(100, 100), kDefaultPalette[Red]) << glasses;
      EXPECT_EQ(pic.At(300, 100), want_green) << glasses;
      EXPECT_EQ(pic.At(200, 100), (TRgb{0, 0, 0})) << glasses;
    }
    {
      // At 800x480 pixels the frame is shown at its own size, pixel for pixel.
      FakeTerminal terminal{std::string(kSixelAnswer), {25, 80, 800, 500}};
      TGraphConfig config = OnTerminal(terminal, "sixel");
      config.Glasses = glasses;
      const std::string out = OneFrame(terminal, config, DrawPair);
      const std::size_t dcs = out.find("\x1bP");
      ASSERT_NE(dcs, std::string::npos) << glasses;
      const std::size_t st = out.find("\x1b\\", dcs);
      ASSERT_NE(st, std::string::npos) << glasses;
      const test::SixelPicture pic = test::ReadSixel(out.substr(dcs, st + 2 - dcs));
      const auto percent = [](TRgb rgb) {
        auto p = [](int v) { return (v * 100 + 127) / 255; };
        return std::array<int, 3>{p(rgb.R), p(rgb.G), p(rgb.B)};
      };
      ASSERT_TRUE(pic.pixels.contains({300, 100})) << glasses;
      ASSERT_TRUE(pic.pixels.contains({100, 100})) << glasses;
      EXPECT_EQ(pic.palette.at(pic.pixels.at({300, 100})), percent(want_green)) << glasses;
      EXPECT_EQ(pic.palette.at(pic.pixels.at({100, 100})), percent(kDefaultPalette[Red]))
          << glasses;
    }
  }
}

TEST(PixelSessions, SixelAndKittyFramesReachTheTerminal) {
  struct Case {
    std::string_view Reply;
    const char* Kind;
    const char* Marker;
  };
  // Sixel frames may come from libsixel, whose DCS parameters differ from ours.
  for (const Case& c :
       {Case{kSixelAnswer, "sixel", "\x1bP"}, Case{kKittyAnswer, "kitty", "\x1b_Ga=T,f=100"}}) {
    FakeTerminal terminal{std::string(c.Reply), {24, 80, 800, 480}};
    TKeyboard keyboard;
    TGraph graph(keyboard, ConfiguredPresenters(OnTerminal(terminal, c.Kind)));
    int driver = Detect;
    int mode = 0;
    graph.InitGraph(driver, mode, "");
    ASSERT_EQ(graph.PresenterName(), c.Kind) << graph.ErrorText();
    terminal.Type("q");
    EXPECT_EQ(graph.ReadKey(), 'q');
    EXPECT_TRUE(terminal.Saw(c.Marker)) << c.Kind;
    graph.CloseGraph();
    EXPECT_TRUE(terminal.Saw("\x1b[?1049l"));
  }
}

// A stand-in for the tmux program that prints `answer` to display-message.
class FakeTmux {
 public:
  explicit FakeTmux(const std::string& answer) {
    static int count = 0;
    path_ = ::testing::TempDir() + "/fake-tmux-gfx-" + std::to_string(::getpid()) + "-" +
            std::to_string(++count);
    std::ofstream(path_) << "#!/bin/sh\necho '" << answer << "'\n";
    ::chmod(path_.c_str(), 0700);
  }
  ~FakeTmux() { std::remove(path_.c_str()); }
  const std::string& Program() const { return path_; }

 private:
  std::string path_;
};

// Inside tmux: the terminal answers as tmux itself does (no pixels), and, when asked through the
// passthrough, as the terminal outside.
struct TmuxCase {
  const char* Name;
  const char* Kind;
  const char* Passthrough;  // what tmux says of allow-passthrough ("" for a tmux without it)
  std::string_view Outer;   // the answer from outside; empty: silence
  const char* Chosen;       // presenter name, or null when the start must fail
  bool AskedOutside;
};

class InTmux : public ::testing::TestWithParam<TmuxCase> {};

TEST_P(InTmux, UsesThePassthroughWhenTmuxAllowsAndTheOutsideAnswers) {
  const TmuxCase& c = GetParam();
  FakeTerminal terminal{"\x1b[?1;2c", {24, 80, 800, 480}};
  if (!c.Outer.empty()) terminal.AnswerThroughTmux(std::string(c.Outer));
  FakeTmux tmux(std::string(c.Passthrough) + " 0 0 on bottom");
  TGraphConfig config = OnTerminal(terminal, c.Kind);
  config.Tmux = "/tmp/tmux-1000/default,1,0";
  config.TmuxProgram = tmux.Program();
  config.ProbeTimeout = 300ms;
  const TPresenterStart start = StartPresenter(config);
  if (c.Chosen) {
    ASSERT_NE(start.Presenter, nullptr) << start.Reason;
    EXPECT_EQ(start.Presenter->Name(), c.Chosen);
  } else {
    EXPECT_EQ(start.Presenter, nullptr);
    EXPECT_NE(start.Reason.find("allow-passthrough"), std::string::npos) << start.Reason;
  }
  const std::string out = terminal.Output();
  EXPECT_EQ(out.find(kProbeQuery), std::string::npos) << "tmux would take it for a title";
  EXPECT_NE(out.find(kAttributesQuery), std::string::npos) << "tmux itself is asked first";
  EXPECT_EQ(out.find(TmuxProbeQuery()) != std::string::npos, c.AskedOutside);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, InTmux,
    ::testing::Values(TmuxCase{"auto_on_kitty", "auto", "1", kKittyAnswer, "kitty", true},
                      TmuxCase{"auto_on_sixel", "auto", "1", kSixelAnswer, "sixel", true},
                      TmuxCase{"auto_on_plain", "auto", "1", kPlainAnswer, "blocks", true},
                      TmuxCase{"auto_on_silent", "auto", "1", "", "blocks", true},
                      TmuxCase{"auto_off", "auto", "0", kKittyAnswer, "blocks", false},
                      TmuxCase{"auto_old_tmux", "auto", "", kSixelAnswer, "sixel", true},
                      TmuxCase{"kitty_on", "kitty", "on", kKittyAnswer, "kitty", true},
                      TmuxCase{"kitty_off", "kitty", "off", kKittyAnswer, nullptr, false},
                      TmuxCase{"sixel_on", "sixel", "1", kSixelAnswer, "sixel", true},
                      TmuxCase{"sixel_on_silent", "sixel", "1", "", nullptr, true}),
    [](const auto& p) { return std::string(p.param.Name); });

// The frames of a pixel presenter through tmux: tmux sees the pane cleared, the picture goes out
// wrapped, placed at the pane's cell on the outer screen, and is taken away at the end.
TEST(InTmuxSessions, FramesGoThroughThePassthrough) {
  for (const char* kind : {"kitty", "sixel"}) {
    FakeTerminal terminal{"\x1b[?1;2c", {25, 80, 800, 500}};
    terminal.AnswerThroughTmux(
        std::string(kind == std::string_view("kitty") ? kKittyAnswer : kSixelAnswer));
    FakeTmux tmux("1 3 0 on top");  // the pane under the status line and two panes
    TGraphConfig config = OnTerminal(terminal, "auto");
    config.Tmux = "/tmp/tmux-1000/default,1,0";
    config.TmuxProgram = tmux.Program();
    const std::string out = OneFrame(terminal, config, DrawPair);
    const test::TmuxStream stream = test::SplitTmux(out);
    std::string outside;
    for (const std::string& body : stream.passthroughs) outside += body;
    // The query went out; the frames (and tmux's own part: the pane cleared) follow it.
    ASSERT_TRUE(outside.starts_with(kProbeQuery)) << kind;
    EXPECT_NE(stream.tmux.find("\x1b[2J"), std::string::npos) << kind;
    EXPECT_EQ(stream.tmux.find("\x1b_G"), std::string::npos) << kind << ": no picture to tmux";
    EXPECT_EQ(stream.tmux.find("\x1bP"), std::string::npos) << kind << ": no picture to tmux";
    if (std::string_view(kind) == "kitty") {
      // 800x500 pixels in 80x25 cells: the 4:3 picture in 66x25 cells, centred; the pane's top
      // on the fifth row of the outer screen.
      EXPECT_NE(outside.find("\x1b[5;8H\x1b_Ga=p,i=1,q=2,C=1,c=66,r=25\x1b\\"), std::string::npos);
      EXPECT_TRUE(outside.ends_with("\x1b_Ga=d,d=I,i=1,q=2\x1b\\")) << "deleted on leaving";
      std::string payload;
      bool in_frame = false;
      for (const test::Command& command : test::Commands(outside)) {
        in_frame = in_frame || command.keys.starts_with("a=t");
        if (!in_frame) continue;
        payload += command.payload;
        if (command.keys.ends_with("m=0")) break;
      }
      const test::RgbPicture pic = test::ReadPngMemory(test::FromBase64(payload));
      ASSERT_EQ(pic.error, "");
      EXPECT_EQ(pic.At(100, 100), kDefaultPalette[Red]);
      EXPECT_EQ(pic.At(300, 100), kDefaultPalette[Green]);
    } else {
      const std::size_t at = outside.find("\x1b[5;1H\x1bP");
      ASSERT_NE(at, std::string::npos) << "the picture at the pane's top left";
      const std::size_t st = outside.find("\x1b\\", at);
      ASSERT_NE(st, std::string::npos);
      const test::SixelPicture pic = test::ReadSixel(outside.substr(at + 6, st + 2 - at - 6));
      ASSERT_TRUE(pic.pixels.contains({300, 100}));
      EXPECT_EQ(pic.palette.at(pic.pixels.at({300, 100})), (std::array<int, 3>{0, 67, 0}));
    }
  }
}

TEST(ProbeReply, ReadsTheAnswers) {
  struct Case {
    std::string Bytes;
    bool Answered;
    bool Kitty;
    bool Sixel;
    std::string Rest;
  };
  for (const Case& c : {
           Case{"\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", true, true, false, ""},
           Case{"\x1b[?62;4;22c", true, false, true, ""},
           Case{"\x1b[?63;1;2;3;4;6c", true, false, true, ""},
           Case{"\x1b[?1;2c", true, false, false, ""},
           Case{"\x1b[?4c", true, false, false, ""},  // 4 as the level is no sixel
           Case{"\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62c", true, false, false, ""},
           Case{"ab\x1b[?62;4cc", true, false, true, "abc"},
           Case{"\x1b_Gi=31;OK\x1b\\", false, true, false, ""},
           Case{"\x1b[?62;4", false, false, false, "\x1b[?62;4"},
           Case{"", false, false, false, ""},
       }) {
    const TProbeReply reply = ParseProbeReply(c.Bytes);
    EXPECT_EQ(reply.Answered, c.Answered) << c.Bytes;
    EXPECT_EQ(reply.Kitty, c.Kitty) << c.Bytes;
    EXPECT_EQ(reply.Sixel, c.Sixel) << c.Bytes;
    EXPECT_EQ(reply.Rest, c.Rest) << c.Bytes;
  }
}

std::size_t Occurrences(const std::string& text, std::string_view marker) {
  std::size_t n = 0;
  for (std::size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + marker.size()))
    ++n;
  return n;
}

// The pointer over the picture names what lies under it in the panel beside the picture: the
// picture is not drawn again for it, a report is no key, and the reports end with the view.
TEST(PointerPanel, NamesWhatIsUnderThePointerBesideThePicture) {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  struct Case {
    const char* Kind;
    std::string_view Reply;
    winsize Size;
    std::string_view FrameMarker;  // written once per frame, never by the panel
    TCellRect Picture;             // where the picture stands with the panel beside it
  };
  const Case cases[] = {
      {"blocks", "", {24, 80, 0, 0}, "\x1b[1;1H", {0, 0, 61, 23}},
      {"kitty", kKittyAnswer, {24, 80, 800, 480}, "a=T", {0, 0, 61, 23}},
      {"sixel", kSixelAnswer, {24, 80, 800, 480}, "\x1bP", {0, 0, 62, 23}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Kind);
    FakeTerminal terminal{std::string(c.Reply), c.Size};
    TKeyboard keyboard;
    std::vector<std::optional<TPixel>> asked;
    TGraph graph(keyboard, ConfiguredPresenters(OnTerminal(terminal, c.Kind)));
    graph.SetPanel([&asked](std::optional<TPixel> pixel) {
      asked.push_back(pixel);
      TPanel panel;
      if (pixel) {
        panel.Identified = true;
        panel.Lines = {
            {"STAR " + std::to_string(pixel->x) + "," + std::to_string(pixel->y), White}};
      } else {
        panel.Lines = {{"FIELD", LightGray}};
      }
      return panel;
    });
    int driver = Detect;
    int mode = 0;
    graph.InitGraph(driver, mode, "");
    ASSERT_EQ(graph.PresenterName(), c.Kind) << graph.ErrorText();
    graph.PieSlice(30, 30, 0, 360, 4);
    terminal.Type("q");
    EXPECT_EQ(graph.ReadKey(), 'q');
    EXPECT_TRUE(terminal.Saw("\x1b[?1003h\x1b[?1006h")) << "every motion reported, in SGR form";
    EXPECT_TRUE(terminal.Saw("FIELD")) << "the panel with nothing pointed at";
    // Over cell (2, 1) of the picture, then beside it, then a key: the reports are no keys.
    terminal.Type("\x1b[<35;3;2M\x1b[<35;80;2Mx");
    EXPECT_EQ(graph.ReadKey(), 'x');
    const std::optional<TPixel> want = PixelOfCell(2, 1, c.Picture);
    ASSERT_TRUE(want);
    EXPECT_TRUE(terminal.Saw("STAR " + std::to_string(want->x) + "," + std::to_string(want->y)));
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ(asked[asked.size() - 2], want);
    EXPECT_EQ(asked.back(), std::nullopt) << "beside the picture nothing is pointed at";
    EXPECT_EQ(Occurrences(terminal.Output(), c.FrameMarker), 2u)
        << "one frame per key read, none for the pointer";
    graph.CloseGraph();
    EXPECT_TRUE(terminal.Saw("\x1b[?1006l\x1b[?1003l")) << "the reports end with the view";
  }
  {
    // Without a panel the terminal is asked for no reports at all.
    FakeTerminal terminal;
    TKeyboard keyboard;
    TGraph graph(keyboard, ConfiguredPresenters(OnTerminal(terminal, "blocks")));
    int driver = Detect;
    int mode = 0;
    graph.InitGraph(driver, mode, "");
    terminal.Type("q");
    EXPECT_EQ(graph.ReadKey(), 'q');
    graph.CloseGraph();
    EXPECT_TRUE(terminal.Saw("\x1b[?1049l"));
    EXPECT_EQ(terminal.Output().find("\x1b[?1003h"), std::string::npos);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

// A terminal that knows the reports in pixels (1016) says so when asked; they are switched on
// then, and a report names the frame pixel under the terminal's own pixel.
TEST(PointerPanel, ReportsInPixelsWhereTheTerminalHasThem) {
  FakeTerminal terminal{std::string(kKittyAnswer), {24, 80, 800, 480}};  // cells of 10x20
  TKeyboard keyboard;
  std::vector<std::optional<TPixel>> asked;
  TGraph graph(keyboard, ConfiguredPresenters(OnTerminal(terminal, "kitty")));
  graph.SetPanel([&asked](std::optional<TPixel> pixel) {
    asked.push_back(pixel);
    return TPanel{};
  });
  int driver = Detect;
  int mode = 0;
  graph.InitGraph(driver, mode, "");
  ASSERT_EQ(graph.PresenterName(), "kitty") << graph.ErrorText();
  terminal.Type("q");
  EXPECT_EQ(graph.ReadKey(), 'q');
  EXPECT_TRUE(terminal.Saw("\x1b[?1016$p")) << "the terminal is asked";
  EXPECT_EQ(terminal.Output().find("\x1b[?1016h"), std::string::npos) << "not before it answers";
  // "known, reset", then a key: the answer is no key.
  terminal.Type("\x1b[?1016;2$yw");
  EXPECT_EQ(graph.ReadKey(), 'w');
  EXPECT_TRUE(terminal.Saw("\x1b[?1016h"));
  terminal.Type("\x1b[<35;331;241Me");  // terminal pixel (330, 240), 1-based in the report
  EXPECT_EQ(graph.ReadKey(), 'e');
  ASSERT_FALSE(asked.empty());
  // The picture in 61x23 cells of 10x20 pixels at the top left: 610x460 pixels for 640x480.
  EXPECT_EQ(asked.back(), (TPixel{330 * 640 / 610, 240 * 480 / 460, 0}));
  graph.CloseGraph();
  EXPECT_TRUE(terminal.Saw("\x1b[?1016l\x1b[?1006l\x1b[?1003l"));
}

}  // namespace
}  // namespace slx
