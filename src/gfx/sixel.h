// Sixel encoding of a palette image.
#pragma once

#include <optional>
#include <string>

#include "gfx/framebuffer.h"

namespace slx {

// Our own encoder: DCS "P0;1;0q", raster attributes for 1:1 pixels and the size, a palette entry
// "#i;2;r;g;b" (percent) for each colour the image uses, then one band per six rows: for every
// colour present in the band "#i" and its sixels run-length coded ("!n" for runs of four or more),
// colours of a band separated by "$", bands by "-"; finally ST. Every pixel belongs to exactly
// one colour's sixels, so the frame covers whatever was on the screen before.
std::string EncodeSixel(const TIndexView& image);

// The same picture through libsixel; nullopt when the program was built without it or it failed.
std::optional<std::string> EncodeSixelWithLibrary(const TIndexView& image);

}  // namespace slx
