// SIDERALUX_MEMORY_LIMIT: what it may say, and what is used when it says something else.
#include "core/memory_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace slx {
namespace {

constexpr std::uint64_t kAvailable = std::uint64_t{3} << 30;

TEST(MemoryLimit, ValidValuesAreTakenWithoutAWord) {
  const struct {
    const char* Text;
    std::uint64_t Bytes;
  } cases[] = {
      {"0", 0},
      {"1000", 1000},
      {"64K", 64u << 10},
      {"64k", 64u << 10},
      {"3M", 3u << 20},
      {"2G", std::uint64_t{2} << 30},
      {"18446744073709551615", UINT64_MAX},
      {"17179869183G", std::uint64_t{17179869183} << 30},  // the largest that fits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MemoryBudget::ParseLimit(c.Text), std::optional<std::uint64_t>(c.Bytes)) << c.Text;
    const ChosenBudget chosen = ChooseMemoryBudget(c.Text, kAvailable);
    EXPECT_EQ(chosen.Budget.Bytes(), c.Bytes) << c.Text;
    EXPECT_EQ(chosen.Warning, "") << c.Text;
  }
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    const ChosenBudget chosen = ChooseMemoryBudget(unset, kAvailable);
    EXPECT_EQ(chosen.Budget.Bytes(), kAvailable);
    EXPECT_EQ(chosen.Warning, "") << "unset or set to nothing is no mistake";
  }
}

TEST(MemoryLimit, AMalformedValueIsToldAndTheMemoryAvailableUsed) {
  const struct {
    const char* Text;
    const char* Shown;  // as the warning quotes it
  } cases[] = {
      {"-1", "-1"},
      {"1e99", "1e99"},
      {"abc", "abc"},
      {"1M ", "1M "},
      {" 1M", " 1M"},
      {"1.5G", "1.5G"},
      {"1MB", "1MB"},
      {"18446744073709551616", "18446744073709551616"},  // one more than 64 bits hold
      {"17179869184G", "17179869184G"},
      {"1\x1b[2J", "1\\x1B[2J"},  // shown, never sent to the terminal raw
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MemoryBudget::ParseLimit(c.Text), std::nullopt) << c.Text;
    const ChosenBudget chosen = ChooseMemoryBudget(c.Text, kAvailable);
    EXPECT_EQ(chosen.Budget.Bytes(), kAvailable) << c.Text;
    EXPECT_EQ(chosen.Warning, std::string("SIDERALUX_MEMORY_LIMIT: ignoring '") + c.Shown +
                                  "' (expected bytes, optionally with K, M or G); using the "
                                  "memory available, 3221225472 bytes (3072 MiB)");
  }
}

// The room under the address-space and the data limits: the smaller one, nothing when full.
TEST(Mappable, TheSmallerRoomOfTheTwoLimits) {
  constexpr std::uint64_t kNone = UINT64_MAX;
  constexpr std::uint64_t kM = std::uint64_t{1} << 20;
  struct Case {
    std::uint64_t AsLimit, Mapped, DataLimit, Data;
    std::optional<std::uint64_t> Room;
  };
  for (const Case& c : {
           Case{kNone, 500 * kM, kNone, 100 * kM, std::nullopt},
           Case{1000 * kM, 300 * kM, kNone, 100 * kM, 700 * kM},
           Case{kNone, 300 * kM, 150 * kM, 100 * kM, 50 * kM},
           Case{1000 * kM, 300 * kM, 150 * kM, 100 * kM, 50 * kM},
           Case{400 * kM, 390 * kM, 150 * kM, 100 * kM, 10 * kM},
           Case{100 * kM, 300 * kM, kNone, 0, 0},  // already beyond: no room
       }) {
    EXPECT_EQ(MappableUnder(c.AsLimit, c.Mapped, c.DataLimit, c.Data), c.Room)
        << c.AsLimit << " " << c.Mapped << " " << c.DataLimit << " " << c.Data;
  }
}

// The budget lowered so that the records to come fit in half of the room.
TEST(Mappable, TheBudgetShrinksToHalfTheRoom) {
  const MemoryBudget budget(1000 * kRecordCost);
  struct Case {
    std::optional<std::uint64_t> Room;
    std::uint64_t Held;
    std::uint64_t Bytes;
  };
  for (const Case& c : {
           Case{std::nullopt, 10, 1000 * kRecordCost},
           Case{4000 * kRecordCost, 0, 1000 * kRecordCost},  // room for more than the budget
           Case{400 * kRecordCost, 0, 200 * kRecordCost},
           Case{400 * kRecordCost, 50, 250 * kRecordCost},  // those held count as before
           Case{0, 50, 50 * kRecordCost},
           Case{UINT64_MAX, UINT64_MAX, 1000 * kRecordCost},
       }) {
    const MemoryBudget within = budget.Within(c.Room, c.Held);
    EXPECT_EQ(within.Bytes(), c.Bytes) << c.Held;
  }
  EXPECT_EQ(MemoryBudget(100 * kRecordCost).Within(0, 0).RecordsThatFit(0), 0u);
}

}  // namespace
}  // namespace slx
