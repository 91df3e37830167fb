// star_file_bench: makes, loads and saves star data files the way the viewer does, for bench/run
// to time against `cat` of the same file.
//
//   star_file_bench make FILE N    writes a file of N synthetic stars
//   star_file_bench load FILE      loads FILE, prints the count of records read
//   star_file_bench save FILE OUT  loads FILE, then saves it to OUT (temporary file, fsync,
//                                  rename), prints the count
//
// The load and the save are the viewer's own (ReadStarFile, WriteStarFile) with a budget that
// never stops them. With --stats each command also writes the time of its load and its save to
// standard error, since the wall time of `save` holds the load of FILE as well. Exit status 0,
// 1 when a file cannot be read or written, 2 for a wrong command line.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/io_error.h"
#include "core/memory_budget.h"
#include "core/sky_state.h"
#include "core/star_file_load.h"
#include "core/star_file_save.h"
#include "core/star_list.h"

namespace {

constexpr std::string_view kUsage =
    "usage: star_file_bench [--stats] make FILE N | load FILE | save FILE OUT\n";

using Clock = std::chrono::steady_clock;

int Usage() {
  std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
  return 2;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// N stars spread over the sky, a few carrying Reserved bytes as loaded files may.
slx::TStarList MakeStars(std::uint64_t n) {
  slx::TStarList list;
  list.BeginStarList();
  for (std::uint64_t i = 0; i < n; ++i) {
    const double k = static_cast<double>(i % 1'000'000);
    slx::TStar star(k * 0.00036, -90 + k * 0.00018, static_cast<double>(i % 1000) * 0.01,
                    2 + static_cast<double>(i % 800) * 0.01);
    if (i % 100 == 0) {
      star.Reserved = std::make_unique<slx::ReservedBytes>();
      star.Reserved->fill(static_cast<std::uint8_t>(i));
    }
    list.AppendStar(std::move(star));
  }
  list.DropListHeader();
  return list;
}

bool Save(const std::string& path, const slx::FieldOfView& field, const slx::TStarList& stars) {
  const slx::WriteResult r = slx::WriteStarFile(path, field, stars);
  if (r.Ok()) return true;
  std::fprintf(stderr, "star_file_bench: cannot write %s: %s\n", path.c_str(),
               std::strerror(r.Errno));
  return false;
}

// Loads `path` as the load command does; nullopt (and a line on standard error) on failure.
std::optional<std::uint64_t> Load(const std::string& path, slx::FieldOfView& field,
                                  slx::TStarList& stars) {
  stars.BeginStarList();
  try {
    const slx::ReadResult r =
        slx::ReadStarFile(path, field, stars, slx::MemoryBudget(std::uint64_t{1} << 50));
    stars.DropListHeader();
    return r.Records;
  } catch (const slx::IoError& e) {
    std::fprintf(stderr, "star_file_bench: %s\n", e.what());
    return std::nullopt;
  }
}

int Run(int argc, char** argv) {
  int at = 1;
  bool stats = false;
  if (at < argc && std::string_view(argv[at]) == "--stats") {
    stats = true;
    ++at;
  }
  if (at >= argc) return Usage();
  const std::string_view command = argv[at++];
  const int rest = argc - at;
  slx::FieldOfView field{.RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = 10};

  if (command == "make" && rest == 2) {
    const std::string_view text = argv[at + 1];
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size()) return Usage();
    return Save(argv[at], field, MakeStars(n)) ? 0 : 1;
  }
  if ((command == "load" && rest == 1) || (command == "save" && rest == 2)) {
    slx::TStarList stars;
    const Clock::time_point t0 = Clock::now();
    const std::optional<std::uint64_t> count = Load(argv[at], field, stars);
    const Clock::time_point t1 = Clock::now();
    if (!count) return 1;
    if (stats) std::fprintf(stderr, "load_s %.6f\n", Seconds(t1 - t0));
    if (command == "save") {
      if (!Save(argv[at + 1], field, stars)) return 1;
      if (stats) std::fprintf(stderr, "save_s %.6f\n", Seconds(Clock::now() - t1));
    }
    std::printf("%llu\n", static_cast<unsigned long long>(*count));
    return 0;
  }
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "star_file_bench: %s\n", e.what());
    return 1;
  }
}
