// Worker threads for the parallel engines (the catalogue scan, the star file load and save, the
// views' drawing), and the one rule for how many of them to use.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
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
// pool then runs with the threads that did start, possibly none. Under a limit of the address
// space or the data, no more start than their stacks fit in half of what may still be mapped
// (MappableBytes), and malloc keeps one arena for all threads. Every engine therefore has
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

// Helper threads that sleep between jobs and are handed numbered tasks: for work done again and
// again (a picture at every key), where starting threads every time would cost milliseconds on a
// busy machine and waking sleeping ones costs far less. The threads start as WorkerPool's do, so a
// thread that cannot start leaves the pool smaller, possibly empty, and the calling thread does
// the work.
class TaskPool {
 public:
  explicit TaskPool(unsigned helpers);
  ~TaskPool();  // ends and joins the helpers
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  unsigned Helpers() const { return helpers_.Size(); }

  // Calls task(i) once for each i in 0..tasks-1 on the calling thread and up to threads - 1
  // helpers, handed out in order to whichever is free; returns when every call has returned. A
  // helper that wakes only after the work is taken is not waited for. `task` must not throw. One
  // caller at a time.
  void Run(std::size_t tasks, unsigned threads, const std::function<void(std::size_t)>& task);

 private:
  void Serve();
  // Takes tasks of the current job until none is left.
  void Work(const std::function<void(std::size_t)>& task, std::size_t tasks);

  std::mutex mutex_;
  std::condition_variable wake_;  // a new job, or the end
  std::condition_variable idle_;  // a job's last task done, or a helper left it
  std::uint64_t job_ = 0;         // counts the jobs handed out
  const std::function<void(std::size_t)>* task_ = nullptr;  // null between jobs
  std::size_t tasks_ = 0;
  unsigned seats_ = 0;                 // helpers that may still join the current job
  unsigned inside_ = 0;                // helpers in the current job
  std::atomic<std::size_t> next_ = 0;  // the next task to hand out
  std::atomic<std::size_t> done_ = 0;  // tasks finished
  bool stop_ = false;
  WorkerPool helpers_;  // last: joined before the members above go
};

// The threads of the pool shared by the whole program: UsableCpuCount(), found once, at most
// kMaxSharedThreads. The calling thread counts as one.
inline constexpr unsigned kMaxSharedThreads = 64;
unsigned SharedThreads();

// Calls task(i) once for each i in 0..tasks-1 on up to `threads` threads (the calling thread one
// of them) of the shared pool, whose SharedThreads() - 1 helpers start at the first call that
// needs them. Returns when every call has returned. `task` must not throw. Callers on different
// threads take turns.
void RunParallel(std::size_t tasks, unsigned threads, const std::function<void(std::size_t)>& task);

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
