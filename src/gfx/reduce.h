// Reducing a picture to a coarser device without losing its stars.
#pragma once

#include "gfx/framebuffer.h"

namespace slx {

// `source` resampled to width x height. Each target pixel covers a block of source pixels (at
// least one) and takes the colour that most of the block's non-black pixels have, ties going to
// the brighter colour; black only where the whole block is black. A one-pixel star therefore
// survives any reduction, which averaging would wash out.
TIndexImage ReduceKeepingStars(const TIndexView& source, int width, int height);

}  // namespace slx
