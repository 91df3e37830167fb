/*
 * Turns a name into a glasses choice and back, and derives the palette for that choice.
 */
#include "gfx/glasses.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace slx {

std::optional<TGlasses> ParseGlasses(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.empty() || lower == "red-green") return TGlasses::RedGreen;
  if (lower == "red-cyan") return TGlasses::RedCyan;
  return std::nullopt;
}

std::string_view GlassesName(TGlasses glasses) {
  return glasses == TGlasses::RedCyan ? "red-cyan" : "red-green";
}

TPalette GlassesPalette(TGlasses glasses, const TPalette& palette) {
  TPalette out = palette;
  // The cyan comes from kDefaultPalette, so a changed colour 3 in `palette` does not reach colour
  // 2.
  if (glasses == TGlasses::RedCyan) out[Green] = kDefaultPalette[Cyan];
  return out;
}

}  // namespace slx
