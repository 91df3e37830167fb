// Which glasses the anaglyph is seen through: the colour the green image (colour number 2) is
// shown in. Only the look of a colour number changes; what the views draw stays the same.
#pragma once

#include <optional>
#include <string_view>

#include "gfx/framebuffer.h"

namespace slx {

enum class TGlasses {
  RedGreen,  // the green image in green (the default)
  RedCyan,   // the green image in cyan, for the red/cyan glasses sold today
};

// "red-green" or "red-cyan", case ignored; an empty text is the default. nullopt for any other.
std::optional<TGlasses> ParseGlasses(std::string_view text);
std::string_view GlassesName(TGlasses glasses);

// `palette` as seen through `glasses`: with red-cyan colour 2 takes the cyan of colour 3, at the
// red image's brightness, so both eyes get the same amount of light.
TPalette GlassesPalette(TGlasses glasses, const TPalette& palette = kDefaultPalette);

}  // namespace slx
