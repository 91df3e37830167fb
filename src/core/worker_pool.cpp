#include "core/worker_pool.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/memory_budget.h"
#include "core/small_file.h"

namespace slx {
namespace {

namespace fs = std::filesystem;

// Thread starts the test hook still allows; negative while no hook lives.
std::atomic<long> g_test_starts_left{-1};

bool TestHookAllowsStart() {
  long left = g_test_starts_left.load();
  while (left >= 0) {
    if (left == 0) return false;
    if (g_test_starts_left.compare_exchange_weak(left, left - 1)) return true;
  }
  return true;
}

std::optional<double> ParseNumber(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The quota set in one cgroup directory, in CPUs; nullopt when none (or unreadable).
std::optional<double> QuotaIn(const fs::path& dir, bool v2) {
  if (v2) {
    const auto text = ReadSmallFile(dir / "cpu.max");  // "max 100000" or "150000 100000"
    if (!text) return std::nullopt;
    const std::size_t space = text->find(' ');
    if (space == std::string::npos) return std::nullopt;
    const auto quota = ParseNumber(std::string_view(*text).substr(0, space));
    const auto period = ParseNumber(std::string_view(*text).substr(space + 1));
    if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
    return *quota / *period;
  }
  const auto quota_text = ReadSmallFile(dir / "cpu.cfs_quota_us");  // -1: none
  const auto period_text = ReadSmallFile(dir / "cpu.cfs_period_us");
  if (!quota_text || !period_text) return std::nullopt;
  const auto quota = ParseNumber(*quota_text);
  const auto period = ParseNumber(*period_text);
  if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
  return *quota / *period;
}

std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find(sep, at);
    parts.push_back(text.substr(at, next == std::string_view::npos ? next : next - at));
    if (next == std::string_view::npos) return parts;
    at = next + 1;
  }
}

bool ListHas(std::string_view list, std::string_view item) {
  for (std::string_view part : Split(list, ','))
    if (part == item) return true;
  return false;
}

// The lowest quota on the way from the process's cgroup up to the root of one hierarchy.
std::optional<double> QuotaOnTheWay(const fs::path& root, std::string_view mount_point,
                                    std::string_view mount_root, std::string_view cgroup, bool v2) {
  // Inside a container the hierarchy is mounted from the container's own cgroup on.
  std::string_view below = cgroup;
  if (mount_root != "/" && below.substr(0, mount_root.size()) == mount_root)
    below.remove_prefix(mount_root.size());
  const fs::path top = root / fs::path(mount_point).relative_path();
  fs::path dir = top / fs::path(below).relative_path();
  std::optional<double> lowest;
  for (int depth = 0; depth < 64; ++depth) {
    if (const auto quota = QuotaIn(dir, v2); quota && (!lowest || *quota < *lowest)) lowest = quota;
    if (dir == top || !dir.has_relative_path()) break;
    dir = dir.parent_path();
  }
  return lowest;
}

// What starting a thread reserves: its stack, of the size new threads get.
std::uint64_t ThreadStackBytes() {
  std::size_t size = std::size_t{8} << 20;
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
  }
  return std::max<std::uint64_t>(size, 1);
}

// Under a limit of the address space or the data (ulimit -v, -d), the threads whose stacks fit in
// half of what may still be mapped; the other half is the work's. Each thread that allocates
// would also reserve 64 MiB of address space for a malloc arena of its own: under such a limit
// they all share the first one.
unsigned ThreadsThatFit(unsigned wanted) {
  const std::optional<std::uint64_t> mappable = MappableBytes();
  if (!mappable) return wanted;
  static std::once_flag one_arena;
  std::call_once(one_arena, [] { ::mallopt(M_ARENA_MAX, 1); });
  return static_cast<unsigned>(std::min<std::uint64_t>(wanted, *mappable / 2 / ThreadStackBytes()));
}

unsigned AffinityCpuCount() {
  for (int cpus = 1024; cpus <= (1 << 16); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) return 1;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    const int rc = ::sched_getaffinity(0, size, set);
    const int count = rc == 0 ? CPU_COUNT_S(size, set) : 0;
    const int err = errno;
    CPU_FREE(set);
    if (rc == 0) return static_cast<unsigned>(std::max(1, count));
    if (err != EINVAL) break;  // EINVAL: the mask is larger than this set
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

double CgroupCpuQuota(const fs::path& root) {
  const auto cgroups = ReadSmallFile(root / "proc/self/cgroup");
  const auto mounts = ReadSmallFile(root / "proc/self/mountinfo");
  if (!cgroups || !mounts) return 0;
  std::optional<double> lowest;
  for (std::string_view line : Split(*mounts, '\n')) {
    // id parent dev root mount-point options [optional...] - fstype source super-options
    const std::size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    const auto fields = Split(line.substr(0, dash), ' ');
    const auto tail = Split(line.substr(dash + 3), ' ');
    if (fields.size() < 5 || tail.size() < 3) continue;
    const bool v2 = tail[0] == "cgroup2";
    if (!v2 && !(tail[0] == "cgroup" && ListHas(tail[2], "cpu"))) continue;
    // The process's own line for that hierarchy: "0::PATH" (v2), "N:cpu,cpuacct:PATH" (v1).
    for (std::string_view entry : Split(*cgroups, '\n')) {
      const std::size_t first = entry.find(':');
      const std::size_t second = entry.find(':', first + 1);
      if (first == std::string::npos || second == std::string::npos) continue;
      const std::string_view controllers = entry.substr(first + 1, second - first - 1);
      if (v2 ? !controllers.empty() : !ListHas(controllers, "cpu")) continue;
      const auto quota = QuotaOnTheWay(root, fields[4], fields[3], entry.substr(second + 1), v2);
      if (quota && (!lowest || *quota < *lowest)) lowest = quota;
    }
  }
  return lowest.value_or(0);
}

unsigned UsableCpuCount() {
  unsigned cpus = AffinityCpuCount();
  const double quota = CgroupCpuQuota();
  if (quota > 0) cpus = std::min(cpus, static_cast<unsigned>(std::max(1.0, std::ceil(quota))));
  return std::max(1u, cpus);
}

unsigned WorkerPool::Start(unsigned count, const std::function<void()>& job) {
  if (count > 0) count = ThreadsThatFit(count);
  // The threads begin together once all are started: a running one would take a processor from
  // this thread while it starts the others (milliseconds more on a busy machine).
  const auto go = std::make_shared<std::atomic<bool>>(false);
  for (unsigned i = 0; i < count; ++i) {
    try {
      if (!TestHookAllowsStart())
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread start refused by the test hook");
      threads_.emplace_back([go, job] {
        go->wait(false, std::memory_order_acquire);
        job();
      });
    } catch (const std::system_error&) {
      break;  // a process limit: go on with the threads there are
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  go->store(true, std::memory_order_release);
  go->notify_all();
  return Size();
}

void WorkerPool::Join() {
  if (threads_.empty()) return;
  if (before_join_) before_join_();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

TaskPool::TaskPool(unsigned helpers)
    : helpers_([this] {
        {
          const std::lock_guard lock(mutex_);
          stop_ = true;
        }
        wake_.notify_all();
      }) {
  helpers_.Start(helpers, [this] { Serve(); });
}

TaskPool::~TaskPool() { helpers_.Join(); }

void TaskPool::Work(const std::function<void(std::size_t)>& task, std::size_t tasks) {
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

void TaskPool::Serve() {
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

void TaskPool::Run(std::size_t tasks, unsigned threads,
                   const std::function<void(std::size_t)>& task) {
  if (tasks == 0) return;
  const auto helpers = static_cast<unsigned>(
      std::min<std::size_t>({std::max(threads, 1U) - 1, Helpers(), tasks - 1}));
  if (helpers == 0) {
    for (std::size_t i = 0; i < tasks; ++i) task(i);
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    task_ = &task;
    tasks_ = tasks;
    next_ = 0;  // no helper is in Work between jobs
    done_ = 0;
    seats_ = helpers;
    ++job_;
  }
  wake_.notify_all();
  Work(task, tasks);
  std::unique_lock lock(mutex_);
  // Helpers still inside only find that nothing is left; once they are out the job can go.
  idle_.wait(lock, [&] { return done_ == tasks_ && inside_ == 0; });
  task_ = nullptr;
  seats_ = 0;
}

unsigned SharedThreads() {
  static const unsigned threads = std::min(UsableCpuCount(), kMaxSharedThreads);
  return threads;
}

void RunParallel(std::size_t tasks, unsigned threads,
                 const std::function<void(std::size_t)>& task) {
  if (tasks <= 1 || threads <= 1 || SharedThreads() <= 1) {
    for (std::size_t i = 0; i < tasks; ++i) task(i);
    return;
  }
  static TaskPool pool(SharedThreads() - 1);
  static std::mutex one_caller;
  const std::lock_guard lock(one_caller);
  pool.Run(tasks, threads, task);
}

ThreadStartLimitForTesting::ThreadStartLimitForTesting(unsigned allowed) {
  g_test_starts_left.store(static_cast<long>(allowed));
}

ThreadStartLimitForTesting::~ThreadStartLimitForTesting() { g_test_starts_left.store(-1); }

}  // namespace slx
