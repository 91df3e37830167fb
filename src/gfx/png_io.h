// PNG files of palette images (16-entry palette, the indices as they are).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gfx/framebuffer.h"

namespace slx {

// The image as PNG bytes; empty with `error` set on failure.
std::vector<std::uint8_t> EncodePng(const TIndexView& image, std::string& error);

// Writes the PNG to `path` through a temporary file beside it, renamed over `path` only when
// everything was written, so a reader never sees half a frame. False with `error` set on failure.
bool WritePngFile(const TIndexView& image, const std::string& path, std::string& error);

// Writes `bytes` to `path` the same way.
bool WriteWholeFile(std::span<const std::uint8_t> bytes, const std::string& path,
                    std::string& error);

}  // namespace slx
