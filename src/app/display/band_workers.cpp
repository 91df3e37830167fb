#include "app/display/band_workers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace slx {

unsigned DrawingThreads() {
  unsigned count = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) count = static_cast<unsigned>(CPU_COUNT(&set));
  if (count == 0) count = std::thread::hardware_concurrency();
  return std::clamp(count, 1U, kMaxDrawingThreads);
}

void RunParallel(std::size_t tasks, unsigned threads,
                 const std::function<void(std::size_t)>& task) {
  RunParallel(tasks, threads, task,
              [](std::function<void()> body) { return std::thread(std::move(body)); });
}

void RunParallel(std::size_t tasks, unsigned threads, const std::function<void(std::size_t)>& task,
                 const ThreadStarter& start) {
  if (tasks == 0) return;
  const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1U), tasks) - 1;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < tasks;
         i = next.fetch_add(1, std::memory_order_relaxed))
      task(i);
  };
  std::vector<std::thread> started;
  started.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) {
    try {
      started.push_back(start(work));
    } catch (const std::system_error&) {
      break;  // no more threads now: the ones running and this one share what is left
    }
  }
  work();
  for (std::thread& t : started) t.join();
}

}  // namespace slx
