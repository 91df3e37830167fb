// scan_catalog: scans one catalogue file with the widest field of view, as the viewer's read
// command does, and prints how many stars it kept. bench/run times it against `wc -l`.
//
//   scan_catalog [--threads N] [--limit MAG] [--stats] [--again N] [--zlib] FILE
//
// --threads N  selection threads (default 0: every usable CPU); --limit MAG the limiting magnitude
// (default 20); --stats writes the peak resident memory to standard error; --again N scans the
// opened file N more times, as later reads of the viewer do, and writes the best of their times
// ("later_scan_s") and the memory of a gzip file's access points to standard error; --zlib
// inflates a gzip file with zlib, the fallback, instead of ISA-L. Exit status 0
// with the count on standard output; 1 when the file cannot be read, 2 for a wrong command line, 3
// when the memory budget stopped the scan.

#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "core/catalog_file.h"
#include "core/catalog_scan.h"
#include "core/io_error.h"
#include "core/memory_budget.h"
#include "core/sky_state.h"
#include "core/star_list.h"

namespace {

constexpr std::string_view kUsage =
    "usage: scan_catalog [--threads N] [--limit MAG] [--stats] [--again N] [--zlib] FILE\n";

template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int Usage() {
  std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
  return 2;
}

int Run(int argc, char** argv) {
  slx::ScanOptions options;
  slx::FieldOfView fov{.RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = 20};
  bool stats = false;
  unsigned again = 0;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--threads" && i + 1 < argc) {
      const auto n = ParseNumber<unsigned>(argv[++i]);
      if (!n) return Usage();
      options.Threads = *n;
    } else if (arg == "--limit" && i + 1 < argc) {
      const auto limit = ParseNumber<double>(argv[++i]);
      if (!limit) return Usage();
      fov.LimitMag = *limit;
    } else if (arg == "--again" && i + 1 < argc) {
      const auto n = ParseNumber<unsigned>(argv[++i]);
      if (!n) return Usage();
      again = *n;
    } else if (arg == "--zlib") {
      options.FirstInflater = slx::Inflater::Zlib;
    } else if (arg == "--stats") {
      stats = true;
    } else if (!arg.empty() && arg[0] != '-' && path.empty()) {
      path = arg;
    } else {
      return Usage();
    }
  }
  if (path.empty()) return Usage();

  try {
    const std::unique_ptr<slx::OpenedCatalog> file = slx::OpenedCatalog::Open(path);
    slx::TStarList list;
    list.BeginStarList();
    const slx::ScanResult result =
        slx::ScanCatalogStars(*file, fov, list, slx::MemoryBudget::FromEnvironment(), {}, options);
    if (result.Outcome == slx::ScanResult::Outcome::OutOfMemory) {
      std::fprintf(stderr,
                   "scan_catalog: %s: the memory budget stopped the scan after %lld stars\n",
                   path.c_str(), static_cast<long long>(result.Count));
      return 3;
    }
    list.DropListHeader();
    // The viewer keeps the stars it read until the next read or its end; their release is no
    // part of a scan, so they are left to the end of the process here too.
    new slx::TStarList(std::move(list));  // NOLINT: kept to the end on purpose
    std::printf("%lld\n", static_cast<long long>(result.Count));
    double best = -1;
    for (unsigned n = 0; n < again; ++n) {
      slx::TStarList later;
      later.BeginStarList();
      const auto t0 = std::chrono::steady_clock::now();
      const slx::ScanResult r = slx::ScanCatalogStars(
          *file, fov, later, slx::MemoryBudget::FromEnvironment(), {}, options);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (r.Count != result.Count) {
        std::fprintf(stderr, "scan_catalog: %s: a later scan kept %lld stars, the first %lld\n",
                     path.c_str(), static_cast<long long>(r.Count),
                     static_cast<long long>(result.Count));
        return 1;
      }
      if (best < 0 || s < best) best = s;
    }
    if (again > 0) {
      std::fprintf(stderr, "later_scan_s %.6f\n", best);
      const slx::GzipAccessPoints* points = file->AccessPoints();
      std::fprintf(stderr, "access_points %zu bytes %zu\n", points ? points->Points.size() : 0,
                   points ? points->Bytes() : 0);
    }
  } catch (const slx::IoError& e) {
    std::fprintf(stderr, "scan_catalog: %s: %s\n", path.c_str(), std::strerror(e.Errno));
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scan_catalog: %s: %s\n", path.c_str(), e.what());
    return 1;
  }
  if (stats) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "peak_rss_kib %ld\n", usage.ru_maxrss);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
