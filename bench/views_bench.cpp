// The views' drawing: a million stars of a whole-sky field through the projection into the frame
// buffer, as the flat map and as the anaglyph (both images), the way the views call it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "core/projection.h"
#include "core/sky_state.h"
#include "core/star_list.h"
#include "gfx/graph.h"
#include "gfx/keyboard.h"
#include "gfx/memory_presenter.h"
#include "sky/anaglyph.h"
#include "sky/sky_map.h"

namespace {

constexpr slx::FieldOfView kWholeSky{
    .RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = 12};

// A catalogue-like sky: positions spread over the field, most stars near the magnitude limit
// (radius 1 or 2, a few bright ones larger), parallaxes of a few units with a long tail and some
// negative ones, as the catalogues give them.
const slx::TStarList& MillionStars() {
  static const slx::TStarList list = [] {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> ra(0, 360);
    std::uniform_real_distribution<double> dec(-90, 90);
    std::exponential_distribution<double> below_limit(0.7);
    std::exponential_distribution<double> parallax(0.15);
    std::bernoulli_distribution negative(0.1);
    slx::TStarList stars;
    stars.BeginStarList();
    for (int i = 0; i < 1'000'000; ++i) {
      const double mag = std::max(-1.5, kWholeSky.LimitMag - below_limit(random));
      const double plx = negative(random) ? -parallax(random) / 4 : parallax(random);
      stars.AppendStar(slx::TStar(ra(random), dec(random), plx, mag));
    }
    stars.DropListHeader();
    return stars;
  }();
  return list;
}

struct Session {
  Session() : graph(keyboard, slx::MemoryPresenters(device)) {
    int driver = slx::Detect;
    int mode = 0;
    graph.InitGraph(driver, mode, "");
    scale = slx::SkyScale(graph.GetMaxX(), graph.GetMaxY(), kWholeSky);
  }
  slx::TMemoryDevice device;
  slx::TKeyboard keyboard;
  slx::TGraph graph;
  double scale = 0;
};

// One picture of the flat map: a million white discs.
void BM_SkyMapMillionStars(benchmark::State& state) {
  const slx::TStarList& stars = MillionStars();
  Session s;
  for (auto _ : state) {
    s.graph.ClearDevice();
    slx::DrawSkyMap(s.graph, stars, kWholeSky, s.scale);
    benchmark::DoNotOptimize(s.graph.FrameBuffer().Row(0));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(stars.Size()));
}
BENCHMARK(BM_SkyMapMillionStars)->Unit(benchmark::kMillisecond);

// One picture of the anaglyph: a million red and a million green discs, at the depth factor
// after `range(0)` presses of "+".
void BM_AnaglyphMillionStars(benchmark::State& state) {
  const slx::TStarList& stars = MillionStars();
  Session s;
  double depth = 1.0;
  for (int i = 0; i < state.range(0); ++i) depth *= slx::kDepthStep;
  for (auto _ : state) {
    s.graph.ClearDevice();
    slx::DrawAnaglyph(s.graph, stars, kWholeSky, s.scale, depth);
    benchmark::DoNotOptimize(s.graph.FrameBuffer().Row(0));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(stars.Size()));
}
BENCHMARK(BM_AnaglyphMillionStars)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
