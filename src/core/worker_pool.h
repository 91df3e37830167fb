// Worker threads for the parallel engines (the catalogue scan, the star file load and save), and
// the one rule for how many of them to use.
#pragma once

#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace slx {

// The CPUs this process may run on: the CPUs of its affinity mask (taskset, cpuset), lowered to
// its cgroup's CPU quota where one is set (rounded up). At least 1. Reads a few small files of
// /proc and /sys on every call (an engine asks once per run).
unsigned UsableCpuCount();

// The CPU quota of this process's cgroup and its ancestors in CPUs (cgroup v2 cpu.max, v1
// cpu.cfs_quota_us / cpu.cfs_period_us), the lowest one found; 0 when none is set. The files are
// looked up below `root` (tests pass a scratch tree laid out as / would be).
double CgroupCpuQuota(const std::filesystem::path& root = "/");

// Threads besides the calling one, all running the same job, joined when the pool goes.
// Starting a thread may fail (a process or pids limit, no address space left for a stack): the
// pool then runs with the threads that did start, possibly none. Every engine therefore has
// the calling thread take part, so the work gets done with no worker at all.
class WorkerPool {
 public:
  // `before_join` is called (once) before the threads are joined: it tells them to end.
  explicit WorkerPool(std::function<void()> before_join = {})
      : before_join_(std::move(before_join)) {}
  ~WorkerPool() { Join(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts up to `count` threads running `job`; returns how many run now in all. Never throws
  // std::system_error: a thread that cannot be started ends the starting.
  unsigned Start(unsigned count, const std::function<void()>& job);
  unsigned Size() const { return static_cast<unsigned>(threads_.size()); }
  void Join();

 private:
  std::function<void()> before_join_;
  std::vector<std::thread> threads_;
};

// Test hook: while one lives, every thread start of a WorkerPool beyond the first `allowed`
// (counted from its creation, in the whole process) fails as a process limit would make it fail.
class ThreadStartLimitForTesting {
 public:
  explicit ThreadStartLimitForTesting(unsigned allowed);
  ~ThreadStartLimitForTesting();
  ThreadStartLimitForTesting(const ThreadStartLimitForTesting&) = delete;
  ThreadStartLimitForTesting& operator=(const ThreadStartLimitForTesting&) = delete;
};

}  // namespace slx
