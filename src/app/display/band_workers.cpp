#include "app/display/band_workers.h"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace slx {

unsigned DrawingThreads() {
  unsigned count = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) count = static_cast<unsigned>(CPU_COUNT(&set));
  if (count == 0) count = std::thread::hardware_concurrency();
  return std::clamp(count, 1U, kMaxDrawingThreads);
}

WorkerPool::WorkerPool(unsigned helpers, const ThreadStarter& start) {
  threads_.reserve(helpers);
  for (unsigned i = 0; i < helpers; ++i) {
    try {
      if (start) {
        threads_.push_back(start([this] { Serve(); }));
      } else {
        threads_.emplace_back([this] { Serve(); });
      }
    } catch (const std::system_error&) {
      break;  // no more threads: the ones running and the caller share the work
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::Work(const std::function<void(std::size_t)>& task, std::size_t tasks) {
  // Tasks are taken without the lock: a thread put off the processor while holding it would hold
  // up every other one.
  for (std::size_t i = next_.fetch_add(1); i < tasks; i = next_.fetch_add(1)) {
    task(i);
    if (done_.fetch_add(1) + 1 == tasks) {
      const std::lock_guard lock(mutex_);
      idle_.notify_all();
    }
  }
}

void WorkerPool::Serve() {
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || job_ != seen; });
    if (stop_) return;
    seen = job_;
    // Woken late, after the job was over or its seats were taken: back to sleep.
    if (task_ == nullptr || seats_ == 0) continue;
    --seats_;
    ++inside_;
    const std::function<void(std::size_t)>& task = *task_;
    const std::size_t tasks = tasks_;
    lock.unlock();
    Work(task, tasks);
    lock.lock();
    if (--inside_ == 0) idle_.notify_all();
  }
}

void WorkerPool::Run(std::size_t tasks, unsigned threads,
                     const std::function<void(std::size_t)>& task) {
  if (tasks == 0) return;
  const auto helpers = static_cast<unsigned>(
      std::min<std::size_t>({std::max(threads, 1U) - 1, threads_.size(), tasks - 1}));
  {
    const std::lock_guard lock(mutex_);
    task_ = &task;
    tasks_ = tasks;
    next_ = 0;  // no helper is in Work between jobs
    done_ = 0;
    seats_ = helpers;
    ++job_;
  }
  if (helpers > 0) wake_.notify_all();
  Work(task, tasks);
  std::unique_lock lock(mutex_);
  // Helpers still inside only find that nothing is left; once they are out the job can go.
  idle_.wait(lock, [&] { return done_ == tasks_ && inside_ == 0; });
  task_ = nullptr;
  seats_ = 0;
}

void RunParallel(std::size_t tasks, unsigned threads,
                 const std::function<void(std::size_t)>& task) {
  if (tasks <= 1 || threads <= 1) {
    for (std::size_t i = 0; i < tasks; ++i) task(i);
    return;
  }
  static WorkerPool pool(DrawingThreads() - 1);
  static std::mutex one_caller;  // the views draw from one thread; this keeps a second one safe
  const std::lock_guard lock(one_caller);
  pool.Run(tasks, threads, task);
}

}  // namespace slx
