// table_write: the tools' writing of 1,000,000 stars in one format, for bench/run to time against
// `cat` of the written file.
//
//   table_write [--runs N] [--stars N] [--ids] OUT
//
// The stars are what a star data file of the whole sky holds (every real a 6-byte one, so the
// decimals are long); --ids adds a TYC-style identifier to each, as a TYCHO scan gives. OUT's
// extension gives the format, as for `sideralux scan`. Writes OUT the tools' way (temporary file,
// fsync, rename) `runs` times and prints the best time in seconds.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/cli_error.h"
#include "cli/table_writers.h"
#include "core/float48.h"

namespace {

double Real48(double x) { return slx::DecodeFloat48(slx::EncodeFloat48(x)); }

slx::StarTable MakeTable(std::uint64_t n, bool ids) {
  slx::StarTable t;
  t.View = {.RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = 12};
  t.Stars.BeginStarList();
  std::uint64_t x = 88172645463325252ull;
  auto next = [&] {  // xorshift: the same stars on every machine
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return static_cast<double>(x >> 11) / 9007199254740992.0;
  };
  for (std::uint64_t i = 0; i < n; ++i) {
    t.Stars.AppendStar(slx::TStar(Real48(next() * 360), Real48(next() * 180 - 90),
                                  Real48(next() * 50 - 5), Real48(next() * 10 + 2)));
    if (ids)
      t.Ids.PushBack(std::to_string(1 + i % 9537) + "-" + std::to_string(1 + i / 9537) + "-1");
  }
  t.Stars.DropListHeader();
  if (ids) t.IdKind = slx::CatalogIdKind::Tyc;
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::uint64_t stars = 1'000'000;
  bool ids = false;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if ((a == "--runs" || a == "--stars") && i + 1 < argc) {
      const std::string_view v = argv[++i];
      std::uint64_t n = 0;
      std::from_chars(v.data(), v.data() + v.size(), n);
      if (a == "--runs")
        runs = static_cast<int>(std::max<std::uint64_t>(n, 1));
      else
        stars = n;
    } else if (a == "--ids") {
      ids = true;
    } else {
      out = a;
    }
  }
  const auto format = slx::TableFormatFromName(out);
  if (out.empty() || !format) {
    std::fputs("usage: table_write [--runs N] [--stars N] [--ids] OUT\n", stderr);
    return 2;
  }
  const slx::StarTable table = MakeTable(stars, ids);
  double best = 1e9;
  try {
    for (int r = 0; r < runs; ++r) {
      const auto t0 = std::chrono::steady_clock::now();
      slx::WriteTable(table, out, *format);
      best = std::min(best,
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
  } catch (const slx::CliError& e) {
    std::fprintf(stderr, "table_write: %s\n", e.what());
    return 1;
  }
  std::printf("%.6f\n", best);
  return 0;
}
