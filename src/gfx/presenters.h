// Choosing and starting the presenter of a graphics session.
//
//   kitty      pixel graphics by the kitty protocol, where the terminal answers its query
//   sixel      sixel graphics, where the terminal's device attributes list 4
//   window     an SDL2 window, where a display is present and SDL2 was built in; the terminal
//              meanwhile shows one line saying so, and keys typed there count as the window's
//   blocks     character cells in 24-bit colour, in any colour terminal: sextants in a UTF-8
//              locale (SIDERALUX_BLOCKS chooses quadrants, braille or half blocks instead),
//              coloured spaces in any other
//   offscreen  nothing shown; each frame saved as a PNG in SIDERALUX_FRAMES (if set), a view's
//              panel (the one for no pointer) as text beside it (frame-NNNN.txt); keys from
//              SIDERALUX_KEYS when it is set (see key_script.h), and Esc once that script is used
//              up, so a scripted view always ends; otherwise from the terminal when stdin is
//              one (else Esc at once)
//   auto       the first of kitty, sixel, window, blocks that works (the default)
//
// Inside tmux, kitty and sixel reach the terminal outside through tmux's passthrough when tmux
// allows it (allow-passthrough on) and that terminal answers their query.
//
// SIDERALUX_GLASSES=red-cyan shows colour 2 (the green image) in cyan in every one of them.
#pragma once

#include <chrono>
#include <string>

#include "gfx/presenter.h"

namespace slx {

struct TGraphConfig {
  std::string Graphics = "auto";     // SIDERALUX_GRAPHICS; empty counts as auto
  std::string FramesDir{};           // SIDERALUX_FRAMES; empty: offscreen frames are not saved
  std::string Keys{};                // SIDERALUX_KEYS: the offscreen key script; empty: none
  std::string Blocks{};              // SIDERALUX_BLOCKS: the cell glyphs; empty: sextants
  std::string Glasses{};             // SIDERALUX_GLASSES; empty: red-green
  std::string Term{};                // TERM; empty or "dumb": no colour terminal
  bool StdinIsTty = false;           // offscreen without a script: keys from the terminal
  bool Display = false;              // DISPLAY or WAYLAND_DISPLAY is set
  std::string Tmux{};                // TMUX: non-empty inside tmux
  std::string TmuxPane{};            // TMUX_PANE: the pane tmux is asked about; empty: its current
  std::string TmuxProgram = "tmux";  // run (found on PATH) to ask tmux of its passthrough
  int TerminalFd = -1;               // a tty to use instead of /dev/tty (not owned); -1: none
  // How long the terminal may take to answer the graphics queries.
  std::chrono::milliseconds ProbeTimeout{500};

  static TGraphConfig FromEnvironment();
};

// Starts the presenter the configuration asks for; the reason says why none could start.
TPresenterStart StartPresenter(const TGraphConfig& config);

// The presenters of a fixed configuration (tests, batch runs).
TPresenterSource ConfiguredPresenters(TGraphConfig config);

// The presenters the environment asks for, read afresh at each detection.
TPresenterSource EnvironmentPresenters();

}  // namespace slx
