/*
 * Checks how many CPUs the process may use and how the thread pools behave when threads are
 * missing or scarce. The CPU tests narrow a thread's affinity mask or hand the quota reader a
 * scratch directory in place of the root. The pool tests cap how many threads can start, run
 * counting tasks, and compare the counts after the work has ended. Order matters there: a cap has
 * to exist before the pool starts its threads, and the counters have to outlive them.
 */
#include "core/worker_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core_test_util.h"

namespace slx {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// The first `n` CPUs of the calling thread's mask; false when it has fewer.
bool FirstCpus(int n, cpu_set_t& out) {
  cpu_set_t all;
  CPU_ZERO(&all);
  // Pid 0 means the calling thread, so the result depends on which thread calls this.
  if (::sched_getaffinity(0, sizeof all, &all) != 0) return false;
  CPU_ZERO(&out);
  int taken = 0;
  // Takes the lowest-numbered allowed CPUs: a mask of {2, 5, 7} with n = 2 gives {2, 5}. When too
  // few exist, `out` holds a partial set and the false result tells the caller not to use it.
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < n; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &out);
      ++taken;
    }
  return taken == n;
}

TEST(UsableCpuCount, FollowsTheAffinityMaskNotTheMachine) {
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    unsigned seen = 0;
    bool set = false;
    // A thread of its own: the mask of the test's main thread stays as it is.
    std::thread([&] {
      cpu_set_t mask;
      if (!FirstCpus(n, mask) || ::sched_setaffinity(0, sizeof mask, &mask) != 0) return;
      set = true;
      seen = UsableCpuCount();
    }).join();
    // The join above makes both variables readable here without a lock. Skipping leaves the whole
    // test, so on one CPU the checks for n = 1 have already run.
    if (!set) GTEST_SKIP() << "fewer than " << n << " CPUs to run on";
    EXPECT_LE(seen, static_cast<unsigned>(n));
    EXPECT_GE(seen, 1u);
    // A cgroup quota may push the count below the mask, so the exact value is expected just when
    // there is none.
    if (CgroupCpuQuota() == 0) {
      EXPECT_EQ(seen, static_cast<unsigned>(n));
    }
  }
}

// A scratch tree laid out as / would be, for the cgroup files.
class CgroupTree {
 public:
  // `path` must be relative, since joining an absolute one would discard the scratch directory.
  // The temporary stream closes at the end of its statement, so the file is complete on return.
  void Put(const std::string& path, const std::string& text) const {
    const fs::path file = dir_.Path() / path;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  fs::path Root() const { return dir_.Path(); }

 private:
  ScratchDir dir_;
};

TEST(CgroupCpuQuota, ReadsVersionTwoAndOneWithTheirAncestors) {
  const std::string v2_mount = "30 1 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";
  // The memory hierarchy is a distractor: the reader has to pick the mount and the cgroup line
  // that name cpu.
  const std::string v1_mount =
      "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
      "40 36 0:36 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n";
  struct Case {
    const char* Name;
    std::string Mountinfo;
    std::string Cgroup;
    std::vector<std::pair<std::string, std::string>> Files;
    // Quota divided by period, in CPUs, with 0 for no limit. In V2ParentIsLower the child allows
    // 400000 / 100000 = 4 and its parent 2, so the lower 2 is expected.
    double Quota;
  };
  const Case cases[] = {
      {"V2None", v2_mount, "0::/app\n", {{"sys/fs/cgroup/app/cpu.max", "max 100000\n"}}, 0},
      {"V2OneAndAHalf",
       v2_mount,
       "0::/app\n",
       {{"sys/fs/cgroup/app/cpu.max", "150000 100000\n"}},
       1.5},
      {"V2ParentIsLower",
       v2_mount,
       "0::/a/b\n",
       {{"sys/fs/cgroup/a/b/cpu.max", "400000 100000\n"},
        {"sys/fs/cgroup/a/cpu.max", "200000 100000\n"}},
       2},
      {"V1Quota",
       v1_mount,
       "4:memory:/x\n2:cpu,cpuacct:/job\n",
       {{"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "300000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
       3},
      {"V1Unlimited",
       v1_mount,
       "2:cpu,cpuacct:/\n",
       {{"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       0},
      {"V1InsideAContainer",  // the hierarchy mounted from the container's own cgroup on
       "37 36 0:33 /docker/c1 /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n",
       "2:cpu:/docker/c1\n",
       {{"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "50000\n"},
        {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
       0.5},
      {"NoCgroupFiles", "", "", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CgroupTree tree;
    tree.Put("proc/self/mountinfo", c.Mountinfo);
    tree.Put("proc/self/cgroup", c.Cgroup);
    for (const auto& [path, text] : c.Files) tree.Put(path, text);
    EXPECT_DOUBLE_EQ(CgroupCpuQuota(tree.Root()), c.Quota);
  }
}

TEST(WorkerPool, GoesOnWithTheThreadsThatStarted) {
  for (unsigned allowed : {0u, 1u, 3u}) {
    SCOPED_TRACE(allowed);
    std::atomic<int> ran{0};
    {
      const ThreadStartLimitForTesting limit(allowed);
      // Declared after the limit, so destroyed before it. The count below is read once this
      // destructor has run, and is complete because the destructor waits for the workers.
      WorkerPool pool;
      EXPECT_EQ(pool.Start(5, [&] { ++ran; }), allowed);
      EXPECT_EQ(pool.Size(), allowed);
    }
    EXPECT_EQ(ran, static_cast<int>(allowed));
  }
  WorkerPool pool;
  EXPECT_EQ(pool.Start(2, [] {}), 2u) << "the limit ends with its scope";
}

TEST(TaskPool, ThreadsThatCannotStartLeaveTheirTasksToTheOthers) {
  for (const unsigned startable : {0U, 1U, 3U}) {
    SCOPED_TRACE(startable);
    const ThreadStartLimitForTesting limit(startable);
    // The helpers start in the constructor, so the limit has to be in place already.
    TaskPool pool(8);
    EXPECT_EQ(pool.Helpers(), startable);
    // Many jobs on the same threads: a helper that misses one must still take part in the next.
    for (int job = 0; job < 20; ++job) {
      // Fresh zeroed counters for each job, which the tasks reach by reference: Run must not
      // return while a call is still going.
      std::vector<std::atomic<int>> calls(50);
      pool.Run(calls.size(), 8, [&](std::size_t i) { ++calls[i]; });
      for (const std::atomic<int>& c : calls) ASSERT_EQ(c.load(), 1) << "job " << job;
    }
  }
}

TEST(TaskPool, UsesNoMoreThreadsThanAsked) {
  TaskPool pool(6);
  for (const unsigned threads : {1U, 2U, 4U}) {
    std::mutex m;
    std::set<std::thread::id> seen;
    pool.Run(200, threads, [&](std::size_t) {
      // Keeps each task long enough for other threads to join in; otherwise one thread could
      // finish all 200 and the bound would prove little.
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      const std::lock_guard lock(m);
      seen.insert(std::this_thread::get_id());
    });
    EXPECT_LE(seen.size(), threads);
  }
}

TEST(RunParallel, CallsEveryTaskOnceWhateverTheThreadCount) {
  EXPECT_GE(SharedThreads(), 1U);
  EXPECT_LE(SharedThreads(), UsableCpuCount());
  // Covers 0 threads, which must still do the work, and 64, more than some of the task counts.
  // With 0 tasks any call would index an empty vector.
  for (const unsigned threads : {0U, 1U, 2U, 5U, 64U}) {
    for (const std::size_t tasks :
         {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{100}}) {
      std::vector<std::atomic<int>> calls(tasks);
      RunParallel(tasks, threads, [&](std::size_t i) { ++calls[i]; });
      for (std::size_t i = 0; i < tasks; ++i)
        EXPECT_EQ(calls[i].load(), 1) << threads << " threads, " << tasks << " tasks, task " << i;
    }
  }
}

}  // namespace
}  // namespace slx
