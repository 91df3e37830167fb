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
                         double depth, bool caption = true);

// The frame in a margin that the views' panel would stand in: RA ticks and labels under the
// picture, Dec ticks and labels at its left, the field of view, the stars drawn and, for the
// anaglyph, the depth and the glasses at its right. The frame's pixels stand in it unchanged.
TIndexImage PanelImage(const TFrameBuffer& frame, const TStarList& stars, const FieldOfView& fov,
                       RenderView view, double depth, TGlasses glasses);

// `image` as PNG bytes, each pixel `scale` x `scale` pixels, in its palette seen through
// `glasses`.
std::vector<std::uint8_t> ImagePng(const TIndexImage& image, int scale, TGlasses glasses,
                                   std::string& error);

// The frame as PNG bytes, each pixel `scale` x `scale` pixels, coloured for `glasses`. At scale 1
// with red-green glasses these are the very bytes the offscreen presenter writes for the frame.
// Empty with `error` set on failure.
std::vector<std::uint8_t> FramePng(const TFrameBuffer& frame, int scale, TGlasses glasses,
                                   std::string& error);

}  // namespace slx
