// Benchmarks of the core's hot paths: the number conversion, the 6-byte real, the selection of
// one catalogue line and the scan of a whole catalogue file.
//
// The scan benchmark reads the file named by SIDERALUX_BENCH_CATALOG (make one with
// `gen_catalog --catalog tyc --full --out FILE`); without it, it is skipped with a message.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog_file.h"
#include "core/catalog_scan.h"
#include "core/float48.h"
#include "core/memory_budget.h"
#include "core/parse_real.h"
#include "core/sky_state.h"
#include "core/star_list.h"
#include "core/star_selection.h"

namespace slx {
namespace {

// ParseReal on the texts a catalogue line gives, blanks included.
void BM_ParseReal(benchmark::State& state, std::string_view text) {
  for (auto _ : state) {
    std::string_view input = text;
    benchmark::DoNotOptimize(input);
    benchmark::DoNotOptimize(ParseReal(input));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_ParseReal, ra_degrees, std::string_view("000.05331696"));
BENCHMARK_CAPTURE(BM_ParseReal, dec_degrees, std::string_view("-44.29029741"));
BENCHMARK_CAPTURE(BM_ParseReal, parallax_six_chars, std::string_view("   4.1"));
BENCHMARK_CAPTURE(BM_ParseReal, vt_magnitude, std::string_view(" 6.630"));
BENCHMARK_CAPTURE(BM_ParseReal, blank_vt, std::string_view("      "));
BENCHMARK_CAPTURE(BM_ParseReal, vt_blank_then_v, std::string_view("       6.53"));
BENCHMARK_CAPTURE(BM_ParseReal, field_of_view_entry, std::string_view("360"));

// Values of the kinds a star data file holds: coordinates, parallaxes, magnitudes.
std::vector<double> SampleReals() {
  std::vector<double> values;
  values.reserve(4096);
  for (int i = 0; i < 1024; ++i) {
    values.push_back(i * 0.3515625 + 0.05331696);      // RA
    values.push_back(-89.5 + i * 0.17490234375);       // Dec
    values.push_back((i % 97) * 0.1 - 1.2);            // parallax
    values.push_back(1.5 + (i % 113) * 0.0998230088);  // magnitude
  }
  return values;
}

void BM_EncodeFloat48(benchmark::State& state) {
  const std::vector<double> values = SampleReals();
  for (auto _ : state)
    for (double v : values) benchmark::DoNotOptimize(EncodeFloat48(v));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_EncodeFloat48);

void BM_DecodeFloat48(benchmark::State& state) {
  std::vector<Float48Bytes> encoded;
  for (double v : SampleReals()) encoded.push_back(EncodeFloat48(v));
  for (auto _ : state)
    for (const Float48Bytes& bytes : encoded) benchmark::DoNotOptimize(DecodeFloat48(bytes));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(encoded.size()));
}
BENCHMARK(BM_DecodeFloat48);

// A TYCHO-shaped line (350 characters) holding the fields the scan reads.
std::string MakeLine(std::string_view ra, std::string_view dec, std::string_view parallax,
                     std::string_view vt, std::string_view v) {
  std::string line(350, ' ');
  const auto put = [&line](std::size_t first, std::string_view text) {
    line.replace(first - 1, text.size(), text);
  };
  put(1, "T|   1    13 1| |00 04 30.12|+02 16 02.6|");
  put(42, v);
  put(52, ra);
  put(65, dec);
  put(80, parallax);
  put(231, vt);
  return line;
}

constexpr FieldOfView kWidestField{
    .RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = 20};
constexpr FieldOfView kDefaultField{
    .RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = 10};
constexpr FieldOfView kSmallField{
    .RAMin = 80, .RAMax = 90, .DecMin = 20, .DecMax = 30, .LimitMag = 10};

void BM_SelectStar(benchmark::State& state, std::string line, FieldOfView fov) {
  for (auto _ : state) {
    std::string_view input = line;
    benchmark::DoNotOptimize(input);
    benchmark::DoNotOptimize(SelectStar(input, fov));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_SelectStar, kept_widest,
                  MakeLine("001.12551719", "+02.26739188", "   9.6", " 8.682", " 8.50"),
                  kWidestField);
BENCHMARK_CAPTURE(BM_SelectStar, kept_v_fallback,
                  MakeLine("001.12551719", "+02.26739188", "   9.6", "      ", " 8.50"),
                  kWidestField);
BENCHMARK_CAPTURE(BM_SelectStar, too_faint_default,
                  MakeLine("001.12551719", "+02.26739188", "   9.6", "11.043", "10.99"),
                  kDefaultField);
BENCHMARK_CAPTURE(BM_SelectStar, outside_small_field,
                  MakeLine("001.12551719", "+02.26739188", "   9.6", " 8.682", " 8.50"),
                  kSmallField);

void BM_ReadLineValues(benchmark::State& state) {
  const std::string line = MakeLine("001.12551719", "+02.26739188", "   9.6", " 8.682", " 8.50");
  for (auto _ : state) {
    std::string_view input = line;
    benchmark::DoNotOptimize(input);
    benchmark::DoNotOptimize(ReadLineValues(input));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadLineValues);

// The whole scan of a catalogue file with the widest field; range(0) is the thread count
// (0: every usable CPU).
void BM_ScanCatalog(benchmark::State& state) {
  const char* path = std::getenv("SIDERALUX_BENCH_CATALOG");
  if (path == nullptr || *path == '\0') {
    state.SkipWithError(
        "SIDERALUX_BENCH_CATALOG is not set; point it at a catalogue file, e.g. one made by "
        "`gen_catalog --catalog tyc --full --out FILE`");
    return;
  }
  std::unique_ptr<OpenedCatalog> file;
  try {
    file = OpenedCatalog::Open(path);
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("cannot open the catalogue: ") + e.what()).c_str());
    return;
  }
  const MemoryBudget budget(std::uint64_t{1} << 40);  // the memory stop is not measured here
  ScanOptions options;
  options.Threads = static_cast<unsigned>(state.range(0));
  std::int64_t kept = 0;
  for (auto _ : state) {
    TStarList list;
    list.BeginStarList();
    const ScanResult result = ScanCatalogStars(*file, kWidestField, list, budget, {}, options);
    kept = result.Count;
    benchmark::DoNotOptimize(list.Size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file->Size()));
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_ScanCatalog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace slx
