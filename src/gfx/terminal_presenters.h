// The presenters that draw in the terminal (kitty, sixel, blocks) and the offscreen one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gfx/blocks.h"
#include "gfx/presenter.h"
#include "gfx/presenters.h"
#include "gfx/terminal.h"

namespace slx {

// Each takes over a terminal already in raw mode; `typed` holds keys that arrived during the
// probe, decoded first.
std::unique_ptr<TPresenter> MakeKittyPresenter(std::unique_ptr<TTerminal> terminal,
                                               std::string_view typed);
std::unique_ptr<TPresenter> MakeSixelPresenter(std::unique_ptr<TTerminal> terminal,
                                               std::string_view typed);
// The cells are drawn with `glyphs` in a UTF-8 locale, as coloured spaces in any other.
std::unique_ptr<TPresenter> MakeBlocksPresenter(std::unique_ptr<TTerminal> terminal,
                                                std::string_view typed,
                                                TBlockGlyphs glyphs = TBlockGlyphs::Sextants);

// The offscreen presenter of `config`: frames to config.FramesDir (created if missing, numbered
// on after the frames already there), keys as described in presenters.h.
TPresenterStart StartOffscreenPresenter(const TGraphConfig& config);

// The frame file name of number n: frame-0001.png for 1.
std::string FrameFileName(std::int64_t n);

}  // namespace slx
