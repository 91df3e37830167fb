// Work split into numbered pieces that are made on several threads and used in their order on the
// calling thread, with a bounded number of pieces made ahead of the one in use. The scan engines,
// the star file load and the tools' table writers all run this way.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/stop_check.h"
#include "core/worker_pool.h"

namespace slx {

// What a thread keeps from piece to piece when it needs nothing.
struct NoPieceLocal {};

// Pieces 0, 1, 2 ... are published (by the calling thread, all at once or one after another as it
// produces them), made by the workers and the calling thread, and used by the calling thread in
// order. The one rule for all of them:
// - piece i lives in slot i % Ring() from its publication until the calling thread is Done with
//   it; the calling thread may write the slot of a piece before it publishes it;
// - a thread takes the lowest piece not taken yet, and only a published one less than Ring()
//   pieces ahead of the piece in use; whoever takes a piece makes it;
// - the calling thread, waiting for the next piece in order, makes it itself when no worker has
//   taken it yet: so the work gets done when no worker could be started;
// - an exception from `make` is kept with its piece and thrown by Next when that piece's turn
//   comes, after the workers were stopped;
// - one mutex guards the counters and the slots' states; a slot's contents pass between threads
//   through it (published → taken → made → used).
// `Local` is what a thread keeps from piece to piece (a buffer, a scratch list); a worker that
// cannot make one (std::bad_alloc) ends, leaving its share to the others and the calling thread.
template <typename Slot, typename Local = NoPieceLocal>
class OrderedPieces {
 public:
  using Make = std::function<void(std::uint64_t piece, Slot& slot, Local& local)>;

  OrderedPieces(std::size_t ring, Make make)
      : cells_(std::max<std::size_t>(ring, 1)), make_(std::move(make)), pool_([this] {
          {
            std::lock_guard lock(mutex_);
            cancel_.store(true, std::memory_order_relaxed);
          }
          work_.notify_all();
          done_.notify_all();
        }) {}
  ~OrderedPieces() { Stop(); }
  OrderedPieces(const OrderedPieces&) = delete;
  OrderedPieces& operator=(const OrderedPieces&) = delete;

  std::size_t Ring() const { return cells_.size(); }

  // Starts up to `workers` threads besides the calling one; returns how many run.
  unsigned StartWorkers(unsigned workers) {
    if (workers == 0 || pool_.Size() > 0) return pool_.Size();
    return pool_.Start(workers, [this] { Work(); });
  }
  unsigned Workers() const { return pool_.Size(); }

  // The slot of piece `i`, for the calling thread to fill before it publishes the piece (or to
  // read once Next gave it).
  Slot& SlotOf(std::uint64_t i) { return cells_[i % cells_.size()].Value; }

  // Pieces below `count` may be made.
  void Publish(std::uint64_t count) {
    std::uint64_t added = 0;
    {
      std::lock_guard lock(mutex_);
      if (count > published_) added = count - published_;
      published_ = std::max(published_, count);
    }
    if (added == 1) {
      work_.notify_one();
    } else if (added > 1) {
      work_.notify_all();
    }
  }
  // No pieces will be published beyond those published: idle workers end.
  void Finish() {
    {
      std::lock_guard lock(mutex_);
      final_ = true;
    }
    work_.notify_all();
  }

  // Pieces the calling thread is done with.
  std::uint64_t Used() const { return used_; }
  std::uint64_t Published() const {
    std::lock_guard lock(mutex_);
    return published_;
  }

  // The next piece in order, once made (here, when no worker has taken it); it must be published.
  // Asks `stop` while it waits, a few times a second at least: nullptr when it said yes. Throws
  // what making the piece threw, the workers stopped first.
  Slot* Next(const StopCheck& stop = {}) {
    const std::uint64_t i = used_;
    Cell& cell = cells_[i % cells_.size()];
    for (;;) {
      if (stop && stop()) return nullptr;
      bool mine = false;
      {
        std::unique_lock lock(mutex_);
        if (i >= published_ && final_) throw std::logic_error("no piece left to wait for");
        if (!cell.Made && taken_ == i && i < published_) {
          taken_ = i + 1;
          mine = true;
        } else if (done_.wait_for(lock, kStopPoll, [&] { return cell.Made; })) {
          break;
        }
      }
      if (mine) {
        if (!own_) own_.emplace();
        MakeInto(i, cell, *own_);
        break;  // made on this thread: nothing to wait for
      }
    }
    if (cell.Error) {
      Stop();
      std::rethrow_exception(cell.Error);
    }
    return &cell.Value;
  }

  // The calling thread is done with the piece Next gave: its slot may take another piece.
  void Done() {
    Cell& cell = cells_[used_ % cells_.size()];
    {
      std::lock_guard lock(mutex_);
      cell.Made = false;
      cell.Error = nullptr;
      ++used_;
    }
    work_.notify_one();
  }

  // Asked by `make` in long pieces: the pieces are no longer wanted.
  bool Cancelled() const { return cancel_.load(std::memory_order_relaxed); }

  // No piece is taken any more; waits for the workers to end.
  void Stop() { pool_.Join(); }

  static constexpr auto kStopPoll = std::chrono::milliseconds(10);

 private:
  // A cache line or more each: the threads write their own pieces' cells side by side.
  struct alignas(64) Cell {
    Slot Value{};
    bool Made = false;  // guarded by mutex_
    std::exception_ptr Error;
  };

  void MakeInto(std::uint64_t i, Cell& cell, Local& local) {
    try {
      make_(i, cell.Value, local);
    } catch (...) {
      cell.Error = std::current_exception();
    }
  }

  void Work() {
    std::optional<Local> local;
    try {
      local.emplace();
    } catch (const std::bad_alloc&) {
      return;  // no memory for this thread: the others and the caller take its share
    }
    for (;;) {
      std::uint64_t i = 0;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock,
                   [&] { return cancel_ || Claimable() || (final_ && taken_ >= published_); });
        if (cancel_ || !Claimable()) return;
        i = taken_++;
      }
      Cell& cell = cells_[i % cells_.size()];
      MakeInto(i, cell, *local);
      {
        std::lock_guard lock(mutex_);
        cell.Made = true;
      }
      done_.notify_all();
    }
  }
  // Under mutex_.
  bool Claimable() const { return taken_ < published_ && taken_ < used_ + cells_.size(); }

  std::vector<Cell> cells_;
  const Make make_;
  mutable std::mutex mutex_;
  std::condition_variable work_;  // a piece to take, or the end
  std::condition_variable done_;  // a piece made
  std::uint64_t published_ = 0;   // guarded by mutex_
  std::uint64_t taken_ = 0;       // guarded by mutex_
  std::uint64_t used_ = 0;        // written by the calling thread under mutex_
  bool final_ = false;            // guarded by mutex_
  std::atomic<bool> cancel_{false};
  std::optional<Local> own_;  // the calling thread's
  WorkerPool pool_;           // last: its threads are joined before the members above go
};

// The bytes of one piece. Its storage is kept from piece to piece and never cleared, so a piece
// costs no zero-filling.
class PieceBuffer {
 public:
  // Room for `n` bytes from the start; what was there is not kept.
  char* Reserve(std::size_t n) {
    if (n > capacity_) {
      data_ = std::make_unique_for_overwrite<char[]>(n);
      capacity_ = n;
    }
    size_ = 0;
    return data_.get();
  }
  void SetSize(std::size_t n) { size_ = n; }  // n <= the room reserved
  std::string_view Bytes() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

// Calls make(i, piece) for every i in 0..count-1 (on worker threads and this one) and use(piece)
// in this thread in order 0, 1, ... An exception from make is thrown when its piece's turn comes,
// one from use at once; the workers are stopped either way.
void MakeInOrder(std::size_t count, const std::function<void(std::size_t, PieceBuffer&)>& make,
                 const std::function<void(const PieceBuffer&)>& use);

}  // namespace slx
