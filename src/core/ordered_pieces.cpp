#include "core/ordered_pieces.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace slx {
namespace {

constexpr unsigned kMaxWorkers = 16;

struct Slot {
  PieceBuffer Text;
  std::size_t Piece = SIZE_MAX;  // the piece `text` holds, finished; SIZE_MAX: none
};

}  // namespace

void MakeInOrder(std::size_t count, const std::function<void(std::size_t, PieceBuffer&)>& make,
                 const std::function<void(const PieceBuffer&)>& use) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned wanted =
      count < 2 ? 0 : std::min({cores, kMaxWorkers, static_cast<unsigned>(count)});
  // Two more than the workers: one being written, one ready, the rest being made.
  const std::size_t slots = std::size_t{std::max(wanted, 1u)} + 2;
  std::vector<Slot> ring(slots);
  std::mutex mutex;
  std::condition_variable slot_free;
  std::condition_variable piece_ready;
  std::size_t next = 0;  // the next piece to take
  std::size_t used = 0;  // pieces used so far
  bool stop = false;
  std::exception_ptr error;

  auto work = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      slot_free.wait(lock, [&] { return stop || next >= count || next < used + slots; });
      if (stop || next >= count) return;
      const std::size_t i = next++;
      Slot& slot = ring[i % slots];
      PieceBuffer text = std::move(slot.Text);
      lock.unlock();
      try {
        make(i, text);
      } catch (...) {
        lock.lock();
        if (!error) error = std::current_exception();
        stop = true;
        piece_ready.notify_all();
        slot_free.notify_all();
        return;
      }
      lock.lock();
      slot.Text = std::move(text);
      slot.Piece = i;
      piece_ready.notify_all();
    }
  };

  std::vector<std::thread> workers;
  for (unsigned t = 0; t < wanted; ++t) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads; none at all means this thread does the work
    }
  }
  auto join = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    slot_free.notify_all();
    for (std::thread& w : workers) w.join();
    workers.clear();
  };

  if (workers.empty()) {
    PieceBuffer text;
    for (std::size_t i = 0; i < count; ++i) {
      make(i, text);
      use(text);
    }
    return;
  }
  try {
    for (std::size_t i = 0; i < count; ++i) {
      Slot& slot = ring[i % slots];
      {
        std::unique_lock lock(mutex);
        piece_ready.wait(lock, [&] { return slot.Piece == i || error; });
        if (slot.Piece != i) break;  // a worker failed
      }
      use(slot.Text);
      std::lock_guard lock(mutex);
      slot.Piece = SIZE_MAX;
      used = i + 1;
      slot_free.notify_all();
    }
  } catch (...) {
    join();
    throw;
  }
  join();
  if (error) std::rethrow_exception(error);
}

}  // namespace slx
