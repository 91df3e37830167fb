// Saving and loading a star data file of 1,000,000 stars (280 MB), each next to `cat` of the same
// file measured in the same run: the target is at most 2x `cat`. The counter "x_cat" is the best
// iteration divided by the best of `cat FILE > /dev/null`; the save is also shown next to
// `cat FILE > COPY` (cat writing the same bytes, without flushing them to the disk) and without
// its fsync, so the cost of making the file durable is visible on its own.
//
// SIDERALUX_BENCH_DIR chooses the directory of the scratch files (default: the temporary
// directory); the files are removed at the end of each benchmark.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/star_file_load.h"
#include "core/star_file_save.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int kStars = 1'000'000;
constexpr int kCatRuns = 3;

fs::path ScratchPath(const std::string& name) {
  const char* dir = std::getenv("SIDERALUX_BENCH_DIR");
  return (dir && *dir ? fs::path(dir) : fs::temp_directory_path()) / name;
}

slx::TStarList MakeStars() {
  slx::TStarList list;
  list.BeginStarList();
  for (int i = 0; i < kStars; ++i) {
    slx::TStar star(i * 0.00036, -90 + i * 0.00018, (i % 1000) * 0.01, 2 + (i % 800) * 0.01);
    if (i % 100 == 0) {  // a few records carry Reserved bytes, as loaded files may
      star.Reserved = std::make_unique<slx::ReservedBytes>();
      star.Reserved->fill(static_cast<std::uint8_t>(i));
    }
    list.AppendStar(std::move(star));
  }
  list.DropListHeader();
  return list;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Wall time of `cat in > out`, best of a few runs.
double CatSeconds(const fs::path& in, const fs::path& out) {
  double best = std::numeric_limits<double>::infinity();
  for (int run = 0; run < kCatRuns; ++run) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string in_arg = in.string();
    char cat[] = "cat";
    char* argv[] = {cat, in_arg.data(), nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ);
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    const auto t1 = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      throw std::runtime_error("cat failed");
    best = std::min(best, Seconds(t1 - t0));
  }
  return best;
}

void Report(benchmark::State& state, double best, double cat) {
  state.counters["best_s"] = best;
  state.counters["cat_s"] = cat;
  state.counters["x_cat"] = best / cat;
}

void BM_LoadStarFile(benchmark::State& state) {
  const fs::path file = ScratchPath("slx_bench_load.slx");
  if (!slx::WriteStarFile(file.string(), {0, 360, -90, 90, 10}, MakeStars()).Ok()) {
    state.SkipWithError("cannot write the benchmark file");
    return;
  }
  const double cat = CatSeconds(file, "/dev/null");  // also warms the page cache
  double best = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    slx::FieldOfView field;
    slx::TStarList list;
    list.BeginStarList();
    const slx::ReadResult r =
        slx::ReadStarFile(file.string(), field, list, slx::MemoryBudget(std::uint64_t{1} << 40));
    list.DropListHeader();
    benchmark::DoNotOptimize(r.Records);
    const auto t1 = std::chrono::steady_clock::now();
    list.FreeStarList();  // releasing the list is not part of the load
    if (r.Records != static_cast<std::uint64_t>(kStars)) state.SkipWithError("wrong count");
    best = std::min(best, Seconds(t1 - t0));
    state.SetIterationTime(Seconds(t1 - t0));
  }
  Report(state, best, cat);
  fs::remove(file);
}
BENCHMARK(BM_LoadStarFile)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// arg 0: the real save (fsync included); arg 1: the same without fsync.
void BM_SaveStarFile(benchmark::State& state) {
  const bool sync = state.range(0) == 0;
  const slx::TStarList stars = MakeStars();
  const fs::path file = ScratchPath("slx_bench_save.slx");
  const fs::path copy = ScratchPath("slx_bench_save_cat.slx");
  slx::FileWriteOps ops = slx::FileWriteOps::System();
  if (!sync) ops.Sync = [](int) { return 0; };
  if (!slx::WriteStarFile(file.string(), {0, 360, -90, 90, 10}, stars, ops).Ok()) {
    state.SkipWithError("cannot write the benchmark file");
    return;
  }
  const double cat = CatSeconds(file, "/dev/null");
  const double cat_copy = CatSeconds(file, copy);
  fs::remove(copy);
  double best = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const slx::WriteResult r = slx::WriteStarFile(file.string(), {0, 360, -90, 90, 10}, stars, ops);
    const auto t1 = std::chrono::steady_clock::now();
    if (!r.Ok()) state.SkipWithError("save failed");
    best = std::min(best, Seconds(t1 - t0));
    state.SetIterationTime(Seconds(t1 - t0));
  }
  Report(state, best, cat);
  state.counters["cat_copy_s"] = cat_copy;
  state.counters["x_cat_copy"] = best / cat_copy;
  fs::remove(file);
}
BENCHMARK(BM_SaveStarFile)
    ->ArgName("no_fsync")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
