// The presenters that draw in the terminal (kitty, sixel, blocks) and the offscreen one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gfx/blocks.h"
#include "gfx/presenter.h"
#include "gfx/presenters.h"
#include "gfx/terminal_keys.h"

namespace slx {

// Each takes over a terminal already in raw mode; `typed` holds keys that arrived during the
// probe, decoded first. With `tmux`, the pictures go to the terminal outside tmux through its
// passthrough, placed at the pane's position there; tmux itself only sees the pane cleared.
std::unique_ptr<TPresenter> MakeKittyPresenter(std::unique_ptr<TTerminalDevice> terminal,
                                               std::string_view typed,
                                               std::optional<TTmuxPane> tmux = std::nullopt);
std::unique_ptr<TPresenter> MakeSixelPresenter(std::unique_ptr<TTerminalDevice> terminal,
                                               std::string_view typed,
                                               std::optional<TTmuxPane> tmux = std::nullopt);
// The cells are drawn with `glyphs` in a UTF-8 locale, as coloured spaces in any other.
std::unique_ptr<TPresenter> MakeBlocksPresenter(std::unique_ptr<TTerminalDevice> terminal,
                                                std::string_view typed,
                                                TBlockGlyphs glyphs = TBlockGlyphs::Sextants);

// The offscreen presenter of `config`: frames to config.FramesDir (created if missing, numbered
// on after the frames already there), keys as described in presenters.h.
TPresenterStart StartOffscreenPresenter(const TGraphConfig& config);

// The frame file name of number n: frame-0001.png for 1.
std::string FrameFileName(std::int64_t n);

}  // namespace slx
