// The star under the pointer at 1,058,332 stars of a whole-sky field (the TYCHO catalogue's
// count): the index a view builds once (on one thread and on all), and one answer per pointer
// move, on the flat map and on the anaglyph (both images, at the first depth and after five "+").
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_stars.h"
#include "core/projection.h"
#include "sky/star_finder.h"

namespace {

constexpr long kTychoStars = 1'058'332;
constexpr int kMaxX = 639;
constexpr int kMaxY = 479;

const slx::TStarList& TychoStars() {
  static const slx::TStarList list = slx::bench::MakeStars(kTychoStars);
  return list;
}

double Scale() { return slx::SkyScale(kMaxX, kMaxY, slx::bench::kWholeSky); }

// The argument: the threads the index is built on, 0 for the views' (every core); 1 beside it.
void BM_PointerIndexBuild(benchmark::State& state) {
  const auto threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    const slx::StarFinder finder(TychoStars(), slx::bench::kWholeSky, Scale(), kMaxX, kMaxY,
                                 threads);
    benchmark::DoNotOptimize(finder.Drawn());
  }
}
BENCHMARK(BM_PointerIndexBuild)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One answer at a pixel that walks the screen, as a pointer moved across it; the reach is half
// a cell of the cell presenter at 80x25 (10 pixels), the widest the views ask for.
void Answer(benchmark::State& state, std::optional<double> depth) {
  const slx::StarFinder finder(TychoStars(), slx::bench::kWholeSky, Scale(), kMaxX, kMaxY);
  std::uint32_t step = 0;
  std::int64_t found = 0;
  for (auto _ : state) {
    step = step * 1103515245U + 12345U;
    const int x = static_cast<int>((step >> 8) % (kMaxX + 1));
    const int y = static_cast<int>((step >> 20) % (kMaxY + 1));
    const auto star = finder.At(x, y, depth, 10);
    found += star.has_value();
    benchmark::DoNotOptimize(star);
  }
  state.counters["found"] =
      benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}

void BM_PointerFlatMap(benchmark::State& state) { Answer(state, std::nullopt); }
void BM_PointerAnaglyph(benchmark::State& state) { Answer(state, 1.0); }
void BM_PointerAnaglyphDeeper(benchmark::State& state) {
  Answer(state, 1.5 * 1.5 * 1.5 * 1.5 * 1.5);
}
BENCHMARK(BM_PointerFlatMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointerAnaglyph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointerAnaglyphDeeper)->Unit(benchmark::kMicrosecond);

}  // namespace
