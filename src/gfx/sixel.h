// Sixel encoding of a palette image.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "gfx/framebuffer.h"
#include "term/probe.h"

namespace slx {

// Our own encoder: DCS "P0;1;0q", raster attributes for 1:1 pixels and the size, a palette entry
// "#i;2;r;g;b" (percent) for each colour the image uses, then one band per six rows: for every
// colour present in the band "#i" and its sixels run-length coded ("!n" for runs of four or more),
// colours of a band separated by "$", bands by "-"; finally ST. Every pixel belongs to exactly
// one colour's sixels, so the frame covers whatever was on the screen before.
std::string EncodeSixel(const TIndexView& image);

// The same picture through libsixel; nullopt when the program was built without it or it failed.
std::optional<std::string> EncodeSixelWithLibrary(const TIndexView& image);

// The picture for the terminal outside tmux, its top left corner at cell (top, left) there
// (0-based): the cursor placed and the sixels in one passthrough when that stays within `limit`;
// otherwise in strips of whole text rows of `cell_height` pixels, each a sixel picture of its own
// placed at its row, as few as keep every passthrough within `limit`. Empty when it cannot be
// cut (no cell height known): tmux would drop it anyway.
std::string EncodeSixelThroughTmux(const TIndexView& image, int top, int left, int cell_height,
                                   std::size_t limit = kTmuxPassthroughLimit);

}  // namespace slx
