#include "core/memory_budget.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace slx {

std::optional<std::uint64_t> MemoryBudget::ParseLimit(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (i == 0) return std::nullopt;
  int shift = 0;
  if (i < text.size()) {
    switch (text[i]) {
      case 'k':
      case 'K':
        shift = 10;
        break;
      case 'm':
      case 'M':
        shift = 20;
        break;
      case 'g':
      case 'G':
        shift = 30;
        break;
      default:
        return std::nullopt;
    }
    if (++i != text.size()) return std::nullopt;
  }
  if (shift && value > (UINT64_MAX >> shift)) return std::nullopt;
  return value << shift;
}

MemoryBudget MemoryBudget::FromEnvironment() {
  if (const char* env = std::getenv("SIDERALUX_MEMORY_LIMIT")) {
    if (auto limit = ParseLimit(env)) return MemoryBudget(*limit);
  }
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  std::string unit;
  while (meminfo >> key >> kib >> unit) {
    if (key == "MemAvailable:") return MemoryBudget(kib * 1024);
  }
  return MemoryBudget(std::uint64_t{1} << 30);
}

std::uint64_t MemoryBudget::RecordsThatFit(std::uint64_t records) const {
  // The test before each new record: free >= 568, i.e. (records + 2) * 284 <= bytes.
  const std::uint64_t max_held = bytes_ / kRecordCost;  // records + 2 <= max_held
  if (max_held < records + 2) return 0;
  return max_held - records - 1;
}

}  // namespace slx
