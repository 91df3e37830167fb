// encode_frame: one frame of a million anaglyph stars and its caption turned into a presenter's
// bytes. Prints the best encoding time in seconds over the runs.
//
//   encode_frame [--runs N] PRESENTER [COLSxROWS]
//
// PRESENTER: sextants, quadrants, braille, half (the blocks presenter's cells, on a terminal of
// COLSxROWS, default 80x25), kitty (PNG and base64), sixel (our encoder), libsixel, png (an
// offscreen frame). Exit status 0 with the time on standard output, 1 when the encoder gave
// nothing, 2 for a wrong command line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "gfx/blocks.h"
#include "gfx/kitty.h"
#include "gfx/png_io.h"
#include "gfx/raster.h"
#include "gfx/sixel.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both images of a million stars, radii 0..2 as a whole-sky field mostly gives them.
slx::TFrameBuffer MillionStars() {
  slx::TFrameBuffer frame;
  std::mt19937 random(1);
  for (int i = 0; i < 1'000'000; ++i) {
    const int x = static_cast<int>(random() % 656) - 8;
    const int y = static_cast<int>(random() % 496) - 8;
    const int r = static_cast<int>(random() % 3);
    const int shift = static_cast<int>(random() % 25) - 12;
    slx::FillDisc(frame, x, y, r, {.Pattern = slx::kSolidPattern, .Color = slx::Red}, slx::Red);
    slx::FillDisc(frame, x + shift, y, r, {.Pattern = slx::kSolidPattern, .Color = slx::Green},
                  slx::Green);
  }
  const char* caption = "Esc = konec        +,- = upravit prostorovy vjem";
  slx::DrawText(frame, 1, 1, caption, slx::White);
  frame.AddText(1, 1, caption, slx::White);
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int runs = 1;
  if (args.size() >= 2 && args[0] == "--runs") {
    runs = std::max(1, std::atoi(args[1].c_str()));
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty() || args.size() > 2) {
    std::fputs("usage: encode_frame [--runs N] PRESENTER [COLSxROWS]\n", stderr);
    return 2;
  }
  const std::string& kind = args[0];
  slx::TTermSize size{80, 25, 0, 0};
  if (args.size() == 2 && std::sscanf(args[1].c_str(), "%dx%d", &size.Cols, &size.Rows) != 2) {
    std::fputs("encode_frame: the size is COLSxROWS\n", stderr);
    return 2;
  }
  const std::optional<slx::TBlockGlyphs> glyphs = slx::ParseBlockGlyphs(kind);
  if (!glyphs && kind != "kitty" && kind != "sixel" && kind != "libsixel" && kind != "png") {
    std::fprintf(stderr, "encode_frame: unknown presenter %s\n", kind.c_str());
    return 2;
  }
  const slx::TFrameBuffer frame = MillionStars();
  double best = -1;
  std::size_t bytes = 0;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    std::string error;
    if (glyphs) {
      bytes = slx::EncodeBlocks(frame, size, true, *glyphs).size();
    } else if (kind == "kitty") {
      bytes = slx::EncodeKitty(slx::EncodePng(frame.View(), error), {0, 0, 80, 30}).size();
    } else if (kind == "sixel") {
      bytes = slx::EncodeSixel(frame.View()).size();
    } else if (kind == "libsixel") {
      const std::optional<std::string> out = slx::EncodeSixelWithLibrary(frame.View());
      bytes = out ? out->size() : 0;
    } else {
      bytes = slx::EncodePng(frame.View(), error).size();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (best < 0 || seconds < best) best = seconds;
  }
  if (bytes == 0) return 1;
  std::printf("%.6f\n", best);
  return 0;
}
