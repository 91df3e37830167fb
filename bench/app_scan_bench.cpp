// The catalogue scan as the read command runs it (ScanCatalog: fresh list, progress box inserted
// and redrawn from the scan's progress, the count message) on the headless backend, against the
// core scan alone on the same file with the same field: the difference is what the box costs.
//
// Reads the file named by SIDERALUX_BENCH_CATALOG (make a full-size one with
// `gen_catalog --catalog tyc --full --out FILE`); without it, both are skipped with a message.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "app/catalog/scan_catalog.h"
#include "app/sky_app.h"
#include "core/catalog_file.h"
#include "core/catalog_scan.h"
#include "core/memory_budget.h"
#include "core/sky_state.h"
#include "core/star_list.h"
#include "tui/headless_backend.h"

namespace slx {
namespace {

// The dialog's widest entry: every star brighter than magnitude 20.
const FieldOfView kWidestField{0, 360, -90, 90, 20};
const MemoryBudget kPlenty(std::uint64_t{1} << 40);  // the memory stop is not measured here

std::unique_ptr<OpenedCatalog> OpenBenchCatalog(benchmark::State& state) {
  const char* path = std::getenv("SIDERALUX_BENCH_CATALOG");
  if (path == nullptr || *path == '\0') {
    state.SkipWithError(
        "SIDERALUX_BENCH_CATALOG is not set; point it at a catalogue file, e.g. one made by "
        "`gen_catalog --catalog tyc --full --out FILE`");
    return nullptr;
  }
  try {
    return OpenedCatalog::Open(path);
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("cannot open the catalogue: ") + e.what()).c_str());
    return nullptr;
  }
}

void BM_CoreScanAlone(benchmark::State& state) {
  std::unique_ptr<OpenedCatalog> file = OpenBenchCatalog(state);
  if (!file) return;
  TStarList list;
  std::int64_t kept = 0;
  for (auto _ : state) {
    // Releasing the previous run's stars is part of every run, as in the command.
    list.BeginStarList();
    kept = ScanCatalogStars(*file, kWidestField, list, kPlenty).Count;
    list.DropListHeader();
    benchmark::DoNotOptimize(list.Size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file->Size()));
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_CoreScanAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanCatalogThroughTheApp(benchmark::State& state) {
  std::unique_ptr<OpenedCatalog> file = OpenBenchCatalog(state);
  if (!file) return;
  const std::uint64_t bytes = file->Size();
  THeadlessBackend backend(80, 25);
  SkyState sky(kPlenty);
  TSkyApp app(backend, sky);
  sky.CatalogFile = std::move(file);
  sky.CatalogName = R"(D:\CATS\tyc_main.dat)";
  sky.CatalogOpen = true;
  sky.View = kWidestField;
  const int frames_before = backend.FlushCount();
  for (auto _ : state) {
    sky.DataLoaded = false;
    backend.Key(kbEnter);  // closes the count message
    if (ScanCatalog(app.Context()) != ScanOutcome::Completed) {
      state.SkipWithError("the scan did not complete");
      break;
    }
    benchmark::DoNotOptimize(sky.StarList.Size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.counters["kept"] = static_cast<double>(sky.StarCount);
  // Frames put on the device per read: the box, its redraws, the message, the desktop again.
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(backend.FlushCount() - frames_before),
                         benchmark::Counter::kAvgIterations);
  app.Done();
}
BENCHMARK(BM_ScanCatalogThroughTheApp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace slx
