#include "core/star_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "core/memory_budget.h"
#include "core/sky_state.h"

namespace slx {
namespace {

TEST(StarList, StatesThroughAScan) {
  TStarList list;
  EXPECT_EQ(list.State(), ListState::Empty);
  EXPECT_EQ(list.RecordsHeld(), 0u);
  list.BeginStarList();
  EXPECT_EQ(list.State(), ListState::HeaderOnly);
  EXPECT_EQ(list.RecordsHeld(), 1u);  // the header counts against the budget
  list.AppendStar(TStar(1, 2, 3, 4));
  list.AppendStar(TStar(5, 6, 7, 8));
  EXPECT_EQ(list.State(), ListState::Building);
  EXPECT_EQ(list.Size(), 2u);
  EXPECT_EQ(list.RecordsHeld(), 3u);
  list.DropListHeader();
  EXPECT_EQ(list.State(), ListState::Stars);
  EXPECT_EQ(list.RecordsHeld(), 2u);
  std::vector<double> ra;
  list.ForEach([&](const TStar& s) { ra.push_back(s.RA); });
  EXPECT_EQ(ra, (std::vector<double>{1, 5}));
  list.FreeStarList();
  EXPECT_EQ(list.State(), ListState::Empty);
  EXPECT_TRUE(list.Empty());
  EXPECT_TRUE(list.Chunks().empty());
}

TEST(StarList, DropHeaderOfAnEmptyScanLeavesNoRecord) {
  TStarList list;
  list.BeginStarList();
  list.DropListHeader();
  EXPECT_EQ(list.State(), ListState::Stars);
  EXPECT_EQ(list.RecordsHeld(), 0u);
  EXPECT_TRUE(list.Empty());
}

TEST(StarList, AppendingNeedsAHeader) {
  TStarList list;
  EXPECT_THROW(list.AppendStar(TStar()), std::logic_error);
  EXPECT_THROW(list.DropListHeader(), std::logic_error);
  list.BeginStarList();
  list.DropListHeader();
  EXPECT_THROW(list.AppendStar(TStar()), std::logic_error);
}

// What a view keeps of a list is keyed by its version: every change of the records, and every
// list, must give a version never seen before.
TEST(StarList, EveryChangeOfTheRecordsGivesANewVersion) {
  std::vector<std::uint64_t> seen;
  const auto fresh = [&seen](std::uint64_t version) {
    const bool is_new = version != 0 && std::find(seen.begin(), seen.end(), version) == seen.end();
    seen.push_back(version);
    return is_new;
  };
  TStarList list;
  EXPECT_TRUE(fresh(list.Version()));
  TStarList other;
  EXPECT_TRUE(fresh(other.Version()));
  list.BeginStarList();
  EXPECT_EQ(list.Version(), 0u);  // records may still come
  list.AppendStar(TStar(1, 2, 3, 4));
  EXPECT_EQ(list.Version(), 0u);
  list.DropListHeader();
  EXPECT_TRUE(fresh(list.Version()));
  const std::uint64_t filled = list.Version();
  EXPECT_EQ(list.Version(), filled);  // no change, no new version

  // Moved: the records keep their version, the list left behind is empty under a new one.
  other = std::move(list);
  EXPECT_EQ(other.Version(), filled);
  EXPECT_EQ(other.Size(), 1u);
  EXPECT_TRUE(list.Empty());  // NOLINT(bugprone-use-after-move): left empty on purpose
  EXPECT_EQ(list.State(), ListState::Empty);
  EXPECT_TRUE(fresh(list.Version()));
  TStarList third(std::move(other));
  EXPECT_EQ(third.Version(), filled);
  EXPECT_TRUE(other.Empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(fresh(other.Version()));

  third.FreeStarList();
  EXPECT_TRUE(fresh(third.Version()));
  third.BeginStarList();
  third.DropListHeader();
  EXPECT_TRUE(fresh(third.Version()));
}

TEST(StarList, AppendChunksKeepsOrderAcrossChunkBoundaries) {
  TStarList list;
  list.BeginStarList();
  std::vector<TStarList::Chunk> pieces(3);
  int n = 0;
  for (auto& piece : pieces)
    for (std::size_t i = 0; i < TStarList::kChunkCapacity / 2 + 1; ++i)
      piece.emplace_back(n++, 0, 0, 0);
  pieces.insert(pieces.begin() + 1, TStarList::Chunk{});  // an empty piece is skipped
  list.AppendChunks(std::move(pieces));
  list.AppendStar(TStar(n++, 0, 0, 0));
  EXPECT_EQ(list.Size(), static_cast<std::size_t>(n));
  int expected = 0;
  list.ForEach([&](const TStar& s) { EXPECT_EQ(s.RA, expected++); });
  EXPECT_EQ(expected, n);
}

TEST(StarList, CopyOfAStarCopiesReserved) {
  TStar a(1, 2, 3, 4);
  a.Reserved = std::make_unique<ReservedBytes>();
  (*a.Reserved)[7] = 9;
  TStar b = a;
  ASSERT_TRUE(b.Reserved);
  EXPECT_NE(b.Reserved.get(), a.Reserved.get());
  EXPECT_EQ((*b.Reserved)[7], 9);
}

TEST(RoomForStar, TrueWithExactly568FreeFalseWith567) {
  // One header held: 284 used. 284 + 568 = 852 leaves exactly 568 free.
  SkyState exact(MemoryBudget(852));
  exact.StarList.BeginStarList();
  EXPECT_TRUE(exact.RoomForStar());
  SkyState short_by_one(MemoryBudget(851));
  short_by_one.StarList.BeginStarList();
  EXPECT_FALSE(short_by_one.RoomForStar());
  // Each appended record takes its 284 bytes.
  exact.StarList.AppendStar(TStar());
  EXPECT_FALSE(exact.RoomForStar());
}

TEST(MemoryBudget, RecordsThatFitMatchesTheTestBeforeEachRecord) {
  for (std::uint64_t bytes :
       {0ull, 567ull, 568ull, 851ull, 852ull, 1135ull, 1136ull, 10000ull, 284ull * 1000 + 283}) {
    for (std::uint64_t held : {0ull, 1ull, 5ull}) {
      const MemoryBudget budget(bytes);
      std::uint64_t records = held;
      std::uint64_t appended = 0;
      while (budget.FreeWith(records) >= kRoomNeeded) {
        ++records;
        ++appended;
      }
      EXPECT_EQ(budget.RecordsThatFit(held), appended) << bytes << " " << held;
    }
  }
}

// Chunks share blocks: freeing some (on another thread, as a list built by a scan is freed by
// the caller) and cutting new ones must never hand out storage that a live chunk still uses.
TEST(StarList, ChunksFreedOnAnotherThreadNeverOverlapLiveOnes) {
  auto fill = [](std::size_t n, double tag) {
    TStarList::Chunk chunk;
    chunk.reserve(n);
    for (std::size_t k = 0; k < n; ++k) chunk.emplace_back(tag, double(k), -tag, 1);
    return chunk;
  };
  auto intact = [](const TStarList::Chunk& chunk, double tag) {
    for (std::size_t k = 0; k < chunk.size(); ++k) {
      const TStar& s = chunk[k];
      if (s.RA != tag || s.Dec != double(k) || s.Parallax != -tag || s.Reserved) return false;
    }
    return true;
  };
  std::vector<TStarList::Chunk> kept;
  std::vector<TStarList::Chunk> dropped;
  // Sizes from a small request to a whole chunk: many blocks, and partly used ones.
  const std::size_t sizes[] = {1, 500, 4096, 3000, 4096, 777};
  for (int k = 0; k < 60; ++k) {
    TStarList::Chunk chunk = fill(sizes[k % 6], k);
    (k % 3 == 0 ? dropped : kept).push_back(std::move(chunk));
  }
  std::thread([&] { dropped.clear(); }).join();
  for (int k = 60; k < 120; ++k) kept.push_back(fill(sizes[k % 6], k));
  std::size_t next = 0;
  for (int k = 0; k < 120; ++k) {
    if (k < 60 && k % 3 == 0) continue;
    ASSERT_TRUE(intact(kept[next], k)) << k;
    EXPECT_EQ(kept[next].size(), sizes[k % 6]) << k;
    ++next;
  }
  // Everything freed, then a list as large again: the blocks are given back or cut anew.
  kept.clear();
  TStarList list;
  list.BeginStarList();
  for (int k = 0; k < 3 * 4096 + 5; ++k) list.AppendStar(TStar(k, 0, 0, 1));
  double expected = 0;
  bool in_order = true;
  list.ForEach([&](const TStar& s) { in_order = in_order && s.RA == expected++; });
  EXPECT_TRUE(in_order);
  EXPECT_EQ(list.Size(), 3u * 4096 + 5);
}

}  // namespace
}  // namespace slx
