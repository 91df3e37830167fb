#include "core/ordered_pieces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/worker_pool.h"

namespace slx {
namespace {

struct Value {
  std::uint64_t Piece = 0;
  std::uint64_t Made = 0;
  std::thread::id By;
};

struct OrderCase {
  unsigned Workers;
  std::size_t Ring;
  std::uint64_t Count;
};

class OrderedPiecesOrder : public ::testing::TestWithParam<OrderCase> {};

// Every piece made once, used once and in order, never more than Ring() pieces ahead of the one
// in use, whatever the number of workers.
TEST_P(OrderedPiecesOrder, UsesEveryPieceOnceInOrderWithinTheRing) {
  const OrderCase c = GetParam();
  std::atomic<std::uint64_t> used{0};  // raised before Done, so a worker sees at most the truth
  std::atomic<int> too_far{0};
  std::vector<std::atomic<int>> made(c.Count);
  OrderedPieces<Value> pieces(c.Ring, [&](std::uint64_t i, Value& v, NoPieceLocal&) {
    if (i >= used.load() + c.Ring) ++too_far;
    ++made[i];
    v = {i, i * i + 1, std::this_thread::get_id()};
  });
  pieces.Publish(c.Count);
  pieces.Finish();
  pieces.StartWorkers(c.Workers);
  for (std::uint64_t i = 0; i < c.Count; ++i) {
    const Value* v = pieces.Next();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Piece, i);
    EXPECT_EQ(v->Made, i * i + 1);
    used.store(i + 1);
    pieces.Done();
  }
  pieces.Stop();
  EXPECT_EQ(pieces.Used(), c.Count);
  EXPECT_EQ(too_far.load(), 0);
  for (std::uint64_t i = 0; i < c.Count; ++i) EXPECT_EQ(made[i].load(), 1) << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderedPiecesOrder,
                         ::testing::Values(OrderCase{0, 1, 5}, OrderCase{0, 3, 40},
                                           OrderCase{1, 1, 30}, OrderCase{1, 4, 30},
                                           OrderCase{3, 2, 200}, OrderCase{8, 18, 500},
                                           OrderCase{8, 18, 3}, OrderCase{4, 6, 1}));

// The calling thread fills a piece's slot before publishing it, as a producer does; the pieces are
// made from what it wrote, published one by one.
TEST(OrderedPieces, PiecesPublishedOneByOneAreMadeFromTheirSlots) {
  for (unsigned workers : {0u, 2u, 6u}) {
    SCOPED_TRACE(workers);
    OrderedPieces<Value> pieces(4, [](std::uint64_t, Value& v, NoPieceLocal&) { v.Made *= 3; });
    pieces.StartWorkers(workers);
    constexpr std::uint64_t kCount = 300;
    std::uint64_t produced = 0;
    std::uint64_t sum = 0;
    const auto use = [&] {
      const Value* v = pieces.Next();
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(v->Made, 3 * (pieces.Used() + 7));
      sum += v->Made;
      pieces.Done();
    };
    while (produced < kCount) {
      while (produced - pieces.Used() >= pieces.Ring()) use();
      pieces.SlotOf(produced).Made = produced + 7;
      pieces.Publish(++produced);
    }
    pieces.Finish();
    while (pieces.Used() < kCount) use();
    EXPECT_EQ(sum, 3 * (kCount * (kCount - 1) / 2 + 7 * kCount));
  }
}

// An exception from making a piece comes out when that piece's turn comes: the pieces before it
// are used, and a later piece's exception does not overtake it.
TEST(OrderedPieces, AFailureComesOutInItsPiecesTurn) {
  for (unsigned workers : {0u, 1u, 5u}) {
    SCOPED_TRACE(workers);
    OrderedPieces<Value> pieces(8, [](std::uint64_t i, Value& v, NoPieceLocal&) {
      if (i == 13 || i == 15) throw std::runtime_error("piece " + std::to_string(i));
      v.Piece = i;
    });
    pieces.Publish(40);
    pieces.Finish();
    pieces.StartWorkers(workers);
    std::uint64_t used = 0;
    try {
      for (;;) {
        EXPECT_EQ(pieces.Next()->Piece, used);
        ++used;
        pieces.Done();
      }
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "piece 13");
    }
    EXPECT_EQ(used, 13u);
  }
}

// Without any worker (a thread limit, or a worker without memory for what it keeps) the calling
// thread makes every piece itself.
TEST(OrderedPieces, WithoutWorkersTheCallingThreadMakesEveryPiece) {
  struct Local {
    Local() {
      if (std::this_thread::get_id() != Caller()) throw std::bad_alloc();
    }
    static std::thread::id Caller() {
      static const std::thread::id id = std::this_thread::get_id();
      return id;
    }
  };
  (void)Local::Caller();
  for (bool thread_limit : {true, false}) {
    SCOPED_TRACE(thread_limit ? "no thread may start" : "no worker has memory for its buffers");
    std::optional<ThreadStartLimitForTesting> limit;
    if (thread_limit) limit.emplace(0);
    OrderedPieces<Value, Local> pieces(3, [](std::uint64_t i, Value& v, Local&) {
      v = {i, i, std::this_thread::get_id()};
    });
    pieces.Publish(50);
    pieces.Finish();
    const unsigned started = pieces.StartWorkers(4);
    EXPECT_EQ(started, thread_limit ? 0u : 4u);
    for (std::uint64_t i = 0; i < 50; ++i) {
      const Value* v = pieces.Next();
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(v->Piece, i);
      EXPECT_EQ(v->By, Local::Caller());
      pieces.Done();
    }
  }
}

// While the calling thread waits for a piece a worker is still making, it asks the stop check;
// a yes ends the wait with no piece.
TEST(OrderedPieces, AStopRequestEndsTheWaitForAPiece) {
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;
  bool release = false;
  OrderedPieces<Value> pieces(2, [&](std::uint64_t, Value&, NoPieceLocal&) {
    std::unique_lock lock(mutex);
    started = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release || pieces.Cancelled(); });
  });
  ASSERT_EQ(pieces.StartWorkers(1), 1u);
  pieces.Publish(1);
  pieces.Finish();
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return started; });  // the worker has taken the piece
  }
  int asked = 0;
  EXPECT_EQ(pieces.Next([&] { return ++asked >= 3; }), nullptr);
  EXPECT_EQ(asked, 3);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  EXPECT_NE(pieces.Next(), nullptr) << "the piece can still be had";
}

// MakeInOrder, the tools' form: every piece's bytes used in order, and an exception from the use
// stops the making.
TEST(MakeInOrder, UsesThePiecesInOrderAndPassesExceptionsOn) {
  for (std::size_t count : {0ul, 1ul, 2ul, 97ul}) {
    std::string joined;
    MakeInOrder(
        count,
        [](std::size_t i, PieceBuffer& out) {
          const std::string text = std::to_string(i) + ",";
          char* p = out.Reserve(text.size());
          text.copy(p, text.size());
          out.SetSize(text.size());
        },
        [&](const PieceBuffer& piece) { joined += piece.Bytes(); });
    std::string expected;
    for (std::size_t i = 0; i < count; ++i) expected += std::to_string(i) + ",";
    EXPECT_EQ(joined, expected);
  }
  std::size_t used = 0;
  EXPECT_THROW(MakeInOrder(
                   50, [](std::size_t, PieceBuffer& out) { out.SetSize(0); },
                   [&](const PieceBuffer&) {
                     if (++used == 7) throw std::runtime_error("full");
                   }),
               std::runtime_error);
  EXPECT_EQ(used, 7u);
}

}  // namespace
}  // namespace slx
