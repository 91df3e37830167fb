// Running the views' drawing on several threads: a small stand-in for a worker pool shared by the
// whole program.
//
// Everything the views run in parallel goes through RunParallel, so moving to a shared pool later
// changes this file and its .cpp alone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace slx {

// Threads the views may draw with: the processors this process may run on (its affinity mask),
// at least 1 and at most kMaxDrawingThreads.
inline constexpr unsigned kMaxDrawingThreads = 64;
unsigned DrawingThreads();

// Starts a thread running `body`; throws std::system_error when none can be started.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// Helper threads that sleep until work is handed out. Made once: starting threads for every
// picture costs milliseconds on a busy machine, waking sleeping ones far less.
class WorkerPool {
 public:
  // Starts up to `helpers` threads through `start`; a thread that cannot be started leaves the
  // pool smaller (with none, the calling thread does all the work).
  explicit WorkerPool(unsigned helpers, const ThreadStarter& start = {});
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();  // ends and joins the threads

  unsigned Helpers() const { return static_cast<unsigned>(threads_.size()); }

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
  std::vector<std::thread> threads_;
};

// Calls task(i) once for each i in 0..tasks-1 on up to `threads` threads (the calling thread one
// of them) of one pool shared by the views, with DrawingThreads() - 1 helpers, started at the
// first call. Returns when every call has returned. `task` must not throw.
void RunParallel(std::size_t tasks, unsigned threads, const std::function<void(std::size_t)>& task);

}  // namespace slx
