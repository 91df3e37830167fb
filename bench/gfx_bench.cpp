// The graphics layer: drawing a million star discs, and each presenter's
// encoding of a frame.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "gfx/blocks.h"
#include "gfx/graph.h"
#include "gfx/kitty.h"
#include "gfx/memory_presenter.h"
#include "gfx/png_io.h"
#include "gfx/reduce.h"
#include "gfx/sixel.h"

namespace {

// A plain aggregate, so Stars() can assign one from a braced list. x and y are the centre of the
// flat map's disc and of the red image; the green image shares y and r.
struct Star {
  int x;
  int y;
  int r;
  int shift;  // the green image's offset
};

// Stars spread over the screen and a little beyond its edges, radii 1..8 as the
// views give them.
const std::vector<Star>& Stars() {
  // Built once, on the first call, then shared by reference. The fixed seed repeats the same stars
  // from run to run, and both drawing benchmarks fetch the list before their timed loop, so
  // generating it is not measured.
  static const std::vector<Star> stars = [] {
    std::mt19937 random(1);
    // A centre may lie up to 8 outside the screen, which is also the largest radius: a disc of
    // radius 8 at x = -8 still reaches column 0, so clipping at the edges is part of the work.
    std::uniform_int_distribution<int> x(-8, 647);
    std::uniform_int_distribution<int> y(-8, 487);
    std::uniform_int_distribution<int> r(1, 8);
    std::uniform_int_distribution<int> shift(-12, 12);
    std::vector<Star> out(1'000'000);
    // Braced initialisers are evaluated left to right, so the draws come in the order x, y, r,
    // shift. Reordering the fields would give a different sky from the same seed.
    for (Star& s : out) s = {x(random), y(random), r(random), shift(random)};
    return out;
  }();
  return stars;
}

// An initialised graphics session drawing into memory. The device and the keyboard must stay
// declared before graph: members are constructed in that order and destroyed in reverse, so both
// exist for as long as graph does.
struct Session {
  Session() : graph(keyboard, slx::MemoryPresenters(device)) {
    int driver = slx::Detect;
    int mode = 0;
    graph.InitGraph(driver, mode, "");
  }
  slx::TMemoryDevice device;
  slx::TKeyboard keyboard;
  slx::TGraph graph;
};

// The flat map: one white disc per star.
void BM_MillionDiscs(benchmark::State& state) {
  Session s;
  const std::vector<Star>& stars = Stars();
  for (auto _ : state) {
    // Nothing clears the screen between iterations, so from the second one on the discs land on
    // the picture already drawn.
    for (const Star& star : stars) s.graph.PieSlice(star.x, star.y, 0, 360, star.r);
    // Hands part of the picture to the benchmark library, so that the drawing counts as used and
    // cannot be optimised away.
    benchmark::DoNotOptimize(s.graph.FrameBuffer().Row(0));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(stars.size()));
}
BENCHMARK(BM_MillionDiscs)->Unit(benchmark::kMillisecond);

// The anaglyph: per star the red and the green image with the calls the view
// makes.
void BM_MillionAnaglyphStars(benchmark::State& state) {
  Session s;
  const std::vector<Star>& stars = Stars();
  std::array<std::uint8_t, 8> pattern{};
  for (auto _ : state) {
    for (const Star& star : stars) {
      s.graph.SetColor(slx::Red);
      s.graph.GetFillPattern(pattern);
      // The call sets pattern and colour together, so the current pattern is read first and passed
      // back, leaving the colour as the only change.
      s.graph.SetFillPattern(pattern, slx::Red);
      s.graph.PieSlice(star.x, star.y, 0, 360, star.r);
      s.graph.SetColor(slx::Green);
      s.graph.GetFillPattern(pattern);
      s.graph.SetFillPattern(pattern, slx::Green);
      // With x = 100 and shift = -12 the green disc is centred at 88, on the same row and with the
      // same radius.
      s.graph.PieSlice(star.x + star.shift, star.y, 0, 360, star.r);
    }
    benchmark::DoNotOptimize(s.graph.FrameBuffer().Row(0));
  }
  // An item is a star, not a disc: each one costs two PieSlice calls here, so the rate is per pair
  // of images.
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(stars.size()));
}
BENCHMARK(BM_MillionAnaglyphStars)->Unit(benchmark::kMillisecond);

// A typical frame: a few thousand stars and the caption.
const slx::TFrameBuffer& Frame() {
  // The lambda returns the frame buffer by value, so the cached frame is a copy that outlives the
  // local session. The encoder benchmarks all read this one picture, which makes their times and
  // sizes comparable.
  static const slx::TFrameBuffer frame = [] {
    Session s;
    const std::vector<Star>& stars = Stars();
    std::array<std::uint8_t, 8> pattern{};
    for (std::size_t i = 0; i < 5000; ++i) {
      // Outline and fill in one colour, as the anaglyph draws its images.
      const std::uint8_t color = i % 2 ? slx::Red : slx::Green;
      s.graph.SetColor(color);
      s.graph.GetFillPattern(pattern);
      s.graph.SetFillPattern(pattern, color);
      // Integer halving turns the radii 1..8 into 0..4: 1 becomes 0, 3 becomes 1, 8 becomes 4.
      s.graph.PieSlice(stars[i].x, stars[i].y, 0, 360, stars[i].r / 2);
    }
    s.graph.SetColor(slx::White);
    s.graph.OutTextXY(1, 1, "Esc = konec        +,- = upravit prostorovy vjem");
    return s.graph.FrameBuffer();
  }();
  return frame;
}

// The arguments are columns, rows and an index into the glyph table, which must be 0 to 3.
void BM_EncodeBlocks(benchmark::State& state) {
  const slx::TTermSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 0,
                            0};
  std::size_t bytes = 0;
  // 0 half blocks, 1 sextants, 2 quadrants, 3 braille.
  const slx::TBlockGlyphs glyphs[] = {slx::TBlockGlyphs::HalfBlocks, slx::TBlockGlyphs::Sextants,
                                      slx::TBlockGlyphs::Quadrants, slx::TBlockGlyphs::Braille};
  const slx::TBlockGlyphs glyph = glyphs[state.range(2)];
  for (auto _ : state) {
    const std::string out = slx::EncodeBlocks(Frame(), size, false, glyph);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  // The size of one encoded frame, taken from the last iteration, not a total over the run.
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeBlocks)
    ->Apply([](benchmark::internal::Benchmark* b) {
      // Registers eight cases, each glyph set at a small and a large terminal. The bound of 4 has
      // to match the table in BM_EncodeBlocks.
      for (int glyph = 0; glyph < 4; ++glyph) b->Args({80, 24, glyph})->Args({240, 70, glyph});
    })
    ->Unit(benchmark::kMicrosecond);

void BM_EncodeSixel(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = slx::EncodeSixel(Frame().View());
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeSixel)->Unit(benchmark::kMicrosecond);

void BM_EncodeSixelWithLibrary(benchmark::State& state) {
  // One untimed encoding finds out whether the library is there; an empty result skips the
  // benchmark, and the loop below relies on this when it dereferences its result unchecked.
  if (!slx::EncodeSixelWithLibrary(Frame().View())) {
    state.SkipWithError("built without libsixel");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::optional<std::string> out = slx::EncodeSixelWithLibrary(Frame().View());
    bytes = out->size();
    benchmark::DoNotOptimize(out->data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeSixelWithLibrary)->Unit(benchmark::kMicrosecond);

// The kitty frame: PNG, base64, chunks.
void BM_EncodeKitty(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string error;
    // The PNG is made anew in every iteration, so this time includes the work that BM_EncodePng
    // measures alone.
    const std::string out = slx::EncodeKitty(slx::EncodePng(Frame().View(), error), {0, 0, 80, 30});
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeKitty)->Unit(benchmark::kMicrosecond);

// The offscreen frame and the window's pixels are the same PNG and a palette
// lookup.
void BM_EncodePng(benchmark::State& state) {
  for (auto _ : state) {
    std::string error;
    const std::vector<std::uint8_t> png = slx::EncodePng(Frame().View(), error);
    benchmark::DoNotOptimize(png.data());
  }
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMicrosecond);

// Times the reduction by itself, with no encoding of the smaller image.
void BM_ReduceKeepingStars(benchmark::State& state) {
  for (auto _ : state) {
    const slx::TIndexImage image = slx::ReduceKeepingStars(Frame().View(), 107, 80);
    benchmark::DoNotOptimize(image.Pixels.data());
  }
}
BENCHMARK(BM_ReduceKeepingStars)->Unit(benchmark::kMicrosecond);

}  // namespace
