// The memory test before each record of a scan or a load: the operation goes on only while two
// more records' worth fit in the budget. Every record counts 284 bytes, whatever it takes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace slx {

inline constexpr std::uint64_t kRecordCost = 284;              // 280-byte image and a 4-byte link
inline constexpr std::uint64_t kRoomNeeded = 2 * kRecordCost;  // 568

class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t bytes) : bytes_(bytes) {}
  // MemoryBudgetFromEnvironment's budget, its warning dropped (for tools that have no use for it).
  static MemoryBudget FromEnvironment();
  // "1000", "64K", "3M", "2G" (binary multiples); nullopt for anything else.
  static std::optional<std::uint64_t> ParseLimit(std::string_view text);

  std::uint64_t Bytes() const { return bytes_; }
  // Free bytes while `records` records are held.
  std::uint64_t FreeWith(std::uint64_t records) const {
    const std::uint64_t used = records * kRecordCost;
    return used >= bytes_ ? 0 : bytes_ - used;
  }
  // How many more records may be obtained while `records` are held before the test fails.
  std::uint64_t RecordsThatFit(std::uint64_t records) const;
  // This budget, lowered so that the records to come fit in half of `mappable` (what may still
  // be mapped, MappableBytes; nullopt: no limit), the other half left to the threads and buffers
  // of the operation, while `records` are held.
  MemoryBudget Within(std::optional<std::uint64_t> mappable, std::uint64_t records) const;

 private:
  std::uint64_t bytes_;
};

struct ChosenBudget {
  MemoryBudget Budget;
  std::string Warning;  // empty unless a limit was given that is not understood
};

// The budget `limit` asks for (SIDERALUX_MEMORY_LIMIT; null or empty: unset), else `available`. A
// limit that is set but malformed ("-1", "1e99", "1M ", an overflow) is not used: the warning
// shows it and names the budget used instead.
ChosenBudget ChooseMemoryBudget(const char* limit, std::uint64_t available);
// MemAvailable from /proc/meminfo, else 1 GiB.
std::uint64_t AvailableMemory();
// ChooseMemoryBudget with SIDERALUX_MEMORY_LIMIT and AvailableMemory (read only when needed).
ChosenBudget MemoryBudgetFromEnvironment();

// What may still be mapped before a limit refuses it: the room left under the address-space
// limit (RLIMIT_AS, against `address_space` bytes mapped) and under the data limit (RLIMIT_DATA,
// private writable mappings, against `data`), the smaller one; nullopt when neither is limited
// (a limit of UINT64_MAX). Pure.
std::optional<std::uint64_t> MappableUnder(std::uint64_t as_limit, std::uint64_t address_space,
                                           std::uint64_t data_limit, std::uint64_t data);
// MappableUnder with this process's limits and its sizes now (VmSize, VmData of
// /proc/self/status; a size that cannot be read counts as the whole limit used).
std::optional<std::uint64_t> MappableBytes();

}  // namespace slx
