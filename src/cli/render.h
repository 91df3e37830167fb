// The views' pictures without a device: the same framebuffer, drawn by the same code as the
// viewer's flat map and anaglyph, written as a PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/sky_state.h"
#include "core/star_list.h"
#include "gfx/framebuffer.h"
#include "gfx/glasses.h"

namespace slx {

enum class RenderView { Map2D, Anaglyph3D };

// The frame the view shows for `stars` in `fov`: the flat map (white stars, the red prompt) or
// the anaglyph at `depth` (1 when the view opens; each "+" multiplies by 1.5), caption included.
TFrameBuffer RenderFrame(const TStarList& stars, const FieldOfView& fov, RenderView view,
                         double depth);

// The frame as PNG bytes, each pixel `scale` x `scale` pixels, coloured for `glasses`. At scale 1
// with red-green glasses these are the very bytes the offscreen presenter writes for the frame.
// Empty with `error` set on failure.
std::vector<std::uint8_t> FramePng(const TFrameBuffer& frame, int scale, TGlasses glasses,
                                   std::string& error);

}  // namespace slx
