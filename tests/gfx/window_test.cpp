// The SDL window presenter, where a display is present (e.g. Xvfb :99 with DISPLAY=:99).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/window_presenter.h"

namespace slx {
namespace {

bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

TEST(Window, ShowsTheFrameScaledAndClosingIsEsc) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display: DISPLAY or WAYLAND_DISPLAY is not set";
  std::string reason;
  std::unique_ptr<TWindowPresenter> window = TWindowPresenter::Create(2, reason);
  if (!window && reason.find("SDL2") != std::string::npos) GTEST_SKIP() << reason;
  ASSERT_NE(window, nullptr) << reason;
  EXPECT_EQ(window->Name(), "window");
  ASSERT_TRUE(window->Open(reason)) << reason;

  TFrameBuffer frame;
  frame.Set(10, 20, White);
  frame.Set(639, 479, Red);
  frame.Set(0, 0, Green);
  ASSERT_TRUE(window->Present(frame, reason)) << reason;
  const std::vector<TRgb> shown = window->Snapshot();
  ASSERT_EQ(shown.size(), 1280u * 960u);
  auto at = [&](int x, int y) { return shown[static_cast<std::size_t>(y) * 1280 + x]; };
  // Each frame pixel is a 2x2 block of the window.
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      EXPECT_EQ(at(20 + dx, 40 + dy), kDefaultPalette[White]);
      EXPECT_EQ(at(1278 + dx, 958 + dy), kDefaultPalette[Red]);
      EXPECT_EQ(at(dx, dy), kDefaultPalette[Green]);
    }
  EXPECT_EQ(at(22, 40), kDefaultPalette[Black]);
  EXPECT_EQ(at(20, 42), kDefaultPalette[Black]);

  window->RequestClose();
  EXPECT_EQ(window->WaitKey(), kEscKey);
  window->Close();
}

TEST(Window, ChoosesAScaleThatFits) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display: DISPLAY or WAYLAND_DISPLAY is not set";
  std::string reason;
  std::unique_ptr<TWindowPresenter> window = TWindowPresenter::Create(0, reason);
  if (!window && reason.find("SDL2") != std::string::npos) GTEST_SKIP() << reason;
  ASSERT_NE(window, nullptr) << reason;
  EXPECT_TRUE(window->Scale() == 1 || window->Scale() == 2) << window->Scale();
}

// Without a display to open the reason is the interface's own, naming the display (no display
// is needed for this one: it runs outside the virtual X server too).
TEST(WindowStart, ADisplayThatCannotBeOpenedIsToldInCzech) {
  struct Saved {
    const char* Name;
    std::string Value;
    bool Set;
  };
  std::vector<Saved> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* v = std::getenv(name);
    saved.push_back({name, v ? v : "", v != nullptr});
  }
  ::setenv("DISPLAY", ":97", 1);  // no server listens there
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("SDL_VIDEODRIVER");
  std::string reason;
  std::unique_ptr<TWindowPresenter> window = TWindowPresenter::Create(1, reason);
  for (const Saved& s : saved) {
    if (s.Set) {
      ::setenv(s.Name, s.Value.c_str(), 1);
    } else {
      ::unsetenv(s.Name);
    }
  }
  if (reason.find("SDL2") != std::string::npos) GTEST_SKIP() << reason;
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(reason, "displej :97 nelze otevřít");
}

}  // namespace
}  // namespace slx
