// AppHarness: a fresh SkyState and TSkyApp on the headless backend, for tests that drive the real
// application with keys and mouse and read the screen.
//
// Usage:
//   AppHarness h;                              // 80x25, 1 GiB memory budget, flags false
//   h.State().CatalogOpen = true;              // set state directly before running
//   h.Key(kbAltK)                              // script: keys, text, clicks, checkpoints
//    .Check([&] { EXPECT_EQ(h.Text(9, 2, 19), "Otevřít katalog"); })
//    .Key(kbEsc)
//    .Key(kbAltX);                             // end the script with a way out
//   h.Run();                                   // runs until the program quits
//
// Script steps are taken in order whenever the program waits for input, also inside dialogs,
// message boxes and menus. Check() runs its function when reached; the screen then shows
// everything drawn so far (the idle step has run just before). Invoke() runs an operation the way
// a command handler would, nested loops included, consuming the steps that follow it.
// Run() returns when the application ends its loop (cmQuit). When the script runs out before,
// it throws slx::TScriptExhausted: the test fails with that exception instead of hanging.
//
// Coordinates are screen columns and rows (0-based); the menu bar is row 0, the desktop starts at
// row 1, the status line is the last row. Text() and Row() give UTF-8.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.h"
#include "app/sky_app.h"
#include "core/memory_budget.h"
#include "core/sky_state.h"
#include "tui/headless_backend.h"
#include "tui/text.h"

namespace slx::testing {

class AppHarness {
 public:
  explicit AppHarness(std::uint64_t memory_bytes = std::uint64_t{1} << 30, int columns = 80,
                      int rows = 25)
      : backend_(columns, rows), state_(MemoryBudget(memory_bytes)) {
    state_.DataLoaded = false;
    state_.CatalogOpen = false;
    app_.emplace(backend_, state_);
  }

  SkyState& State() { return state_; }
  TSkyApp& App() { return *app_; }
  AppContext& Context() { return app_->Context(); }
  THeadlessBackend& Backend() { return backend_; }

  // --- script ---------------------------------------------------------------------------
  AppHarness& Key(TKey code) {
    backend_.Key(code);
    return *this;
  }
  AppHarness& Type(std::string_view utf8) {
    backend_.Type(utf8);
    return *this;
  }
  AppHarness& Click(int x, int y) {
    backend_.Click({x, y});
    return *this;
  }
  AppHarness& MouseDown(int x, int y) {
    backend_.MouseDown({x, y});
    return *this;
  }
  AppHarness& MouseMove(int x, int y) {
    backend_.MouseMove({x, y});
    return *this;
  }
  AppHarness& MouseUp(int x, int y) {
    backend_.MouseUp({x, y});
    return *this;
  }
  AppHarness& Resize(int columns, int rows) {
    backend_.Resize(columns, rows);
    return *this;
  }
  AppHarness& Check(std::function<void()> step) {
    backend_.Checkpoint(std::move(step));
    return *this;
  }
  AppHarness& Invoke(std::function<void(AppContext&)> operation) {
    backend_.Checkpoint([this, op = std::move(operation)] { op(Context()); });
    return *this;
  }

  // --- running --------------------------------------------------------------------------
  void Run() {
    app_->Run();
    quit_ = true;
  }
  bool Quit() const { return quit_; }
  std::size_t StepsLeft() const { return backend_.StepsLeft(); }

  // --- screen ---------------------------------------------------------------------------
  std::string Row(int y) const { return backend_.Row(y); }
  std::vector<std::string> Rows() const { return backend_.Rows(); }
  std::string Text(int x, int y, int count) const { return backend_.Text(x, y, count); }
  TAttr Attr(int x, int y) const { return backend_.AttrAt(x, y); }
  // First place where `utf8` appears on one row, as (column, row).
  std::optional<TPoint> Find(std::string_view utf8) const {
    const std::u32string want = DecodeUtf8(utf8);
    const TScreen& s = backend_.Screen();
    for (int y = 0; y < s.Height(); ++y) {
      std::u32string row;
      for (int x = 0; x < s.Width(); ++x) row.push_back(s.At(x, y).Ch);
      if (const auto p = row.find(want); p != std::u32string::npos)
        return TPoint{static_cast<int>(p), y};
    }
    return std::nullopt;
  }
  bool Shows(std::string_view utf8) const { return Find(utf8).has_value(); }
  std::optional<TPoint> FindOnRow(std::string_view utf8, int y) const {
    const std::u32string want = DecodeUtf8(utf8);
    const TScreen& s = backend_.Screen();
    std::u32string row;
    for (int x = 0; x < s.Width(); ++x) row.push_back(s.At(x, y).Ch);
    if (const auto p = row.find(want); p != std::u32string::npos)
      return TPoint{static_cast<int>(p), y};
    return std::nullopt;
  }
  // The whole screen, one line per row, for failure messages.
  std::string Dump() const {
    std::string out;
    for (const std::string& r : Rows()) out += r + "\n";
    return out;
  }

  // The text rows of the message box on screen (40 columns wide, as tall as its text needs), each
  // without the blanks around it; empty when no box is shown.
  std::vector<std::string> MessageBoxLines() const {
    const TScreen& s = backend_.Screen();
    for (int y = 0; y < s.Height(); ++y) {
      const std::optional<TPoint> top = FindOnRow("╔═[■]", y);
      if (!top || Text(top->x + 39, y, 1) != "╗") continue;
      int bottom = y + 1;
      while (bottom < s.Height() && Text(top->x, bottom, 1) != "╚") ++bottom;
      std::vector<std::string> lines;
      for (int row = y + 2; row <= bottom - 3; ++row) {
        std::string line = Text(top->x + 3, row, 35);
        line.erase(0, line.find_first_not_of(' '));
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
      }
      while (!lines.empty() && lines.back().empty()) lines.pop_back();
      return lines;
    }
    return {};
  }

  bool Enabled(std::uint16_t command) const { return app_->CommandEnabled(command); }

 private:
  THeadlessBackend backend_;
  SkyState state_;
  std::optional<TSkyApp> app_;
  bool quit_ = false;
};

}  // namespace slx::testing
