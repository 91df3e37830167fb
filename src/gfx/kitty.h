// The kitty graphics protocol: a frame sent as PNG, base64 in chunks.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "gfx/terminal_keys.h"

namespace slx {

inline constexpr std::size_t kKittyChunk = 4096;  // the protocol's limit per escape

std::string Base64(std::span<const std::uint8_t> bytes);

// Where and how large the picture is shown. Cols/Rows 0 mean native size at the top left.
struct TKittyPlacement {
  int Left = 0;  // 0-based cell of the top left corner
  int Top = 0;
  int Cols = 0;  // cells the picture is scaled into, 0 for the image's own size
  int Rows = 0;
};

// The largest 4:3 area that fits the window, centred, when the terminal tells its pixel size;
// native size otherwise.
TKittyPlacement KittyPlacement(const TTermSize& size);

// One frame inside a synchronized update: the screen cleared if `clear`, the previous picture
// (image id 1) deleted, the cursor placed, then the PNG transmitted and shown (a=T, f=100) in
// chunks of at most kKittyChunk base64 bytes, m=1 on every chunk but the last. Replies are
// suppressed (q=2), and the cursor does not move (C=1).
std::string EncodeKitty(std::span<const std::uint8_t> png, const TKittyPlacement& placement,
                        bool clear = false);

// The same frame for the terminal outside tmux, `placement` in that terminal's cells: the old
// picture deleted, the PNG transmitted (a=t) in chunks, then the cursor placed and the picture
// put there (a=p) in one go, since tmux may move the cursor between two passthroughs. Each
// command is a passthrough of its own (WrapForTmux), far below tmux's limit.
std::string EncodeKittyThroughTmux(std::span<const std::uint8_t> png,
                                   const TKittyPlacement& placement);

}  // namespace slx
