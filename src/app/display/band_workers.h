// Running the views' drawing on several threads: a small stand-in for the shared worker pool.
//
// Everything the views run in parallel goes through RunParallel, so moving to a pool shared by the
// whole program later changes this file alone.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>

namespace slx {

// Threads the views may draw with: the processors this process may run on (its affinity mask),
// at least 1 and at most kMaxDrawingThreads.
inline constexpr unsigned kMaxDrawingThreads = 64;
unsigned DrawingThreads();

// Calls task(i) once for each i in 0..tasks-1, on up to `threads` threads, the calling thread one
// of them; returns when every call has returned. Tasks are handed out in order to whichever
// thread is free. A thread that cannot be started leaves its share to the others (in the end to
// the calling thread alone), so the work is always done. `task` must not throw.
void RunParallel(std::size_t tasks, unsigned threads, const std::function<void(std::size_t)>& task);

// Starts a thread running `body`; throws std::system_error when none can be started.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// RunParallel with the helper threads started by `start` (tests refuse threads this way).
void RunParallel(std::size_t tasks, unsigned threads, const std::function<void(std::size_t)>& task,
                 const ThreadStarter& start);

}  // namespace slx
