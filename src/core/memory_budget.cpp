/*
 * Works out how many bytes a scan or load may use and turns that into a count of records. The
 * budget comes from an environment variable when its text parses, and otherwise from the kernel's
 * figure for available memory. Separately, the process's resource limits and current sizes give
 * the room still mappable, which can only lower a budget, not raise it. The parsing and arithmetic
 * take their inputs as arguments, apart from the functions that read the environment, /proc or the
 * limits. Failed reads end in a fallback value, not an error.
 */
#include "core/memory_budget.h"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/small_file.h"

namespace slx {

// Digits, then at most one suffix letter, must use up the whole text: "64K" gives 64 << 10 =
// 65536. "0" is accepted and yields a budget of zero, which differs from no limit.
std::optional<std::uint64_t> MemoryBudget::ParseLimit(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    // Tested before multiplying, since unsigned overflow would wrap silently. With
    // 1844674407370955161 read so far, a next digit of 5 just reaches UINT64_MAX and a 6 is
    // refused.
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
    // Nothing may follow the suffix, so "1KB" is refused.
    if (++i != text.size()) return std::nullopt;
  }
  if (shift && value > (UINT64_MAX >> shift)) return std::nullopt;
  return value << shift;
}

namespace {

// The value as it can be shown on a terminal: other bytes than printable ASCII as \xNN.
std::string Shown(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // The backslash is escaped too, so a typed "\x41" can't be mistaken for an escape made here.
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace

ChosenBudget ChooseMemoryBudget(const char* limit, std::uint64_t available) {
  if (!limit || !*limit) return {MemoryBudget(available), {}};  // unset, or set to nothing
  if (const auto bytes = MemoryBudget::ParseLimit(limit)) return {MemoryBudget(*bytes), {}};
  return {MemoryBudget(available),
          "SIDERALUX_MEMORY_LIMIT: ignoring '" + Shown(limit) +
              "' (expected bytes, optionally with K, M or G); using the memory available, " +
              std::to_string(available) + " bytes (" + std::to_string(available >> 20) + " MiB)"};
}

std::uint64_t AvailableMemory() {
  constexpr std::uint64_t kUnknown = std::uint64_t{1} << 30;
  const std::optional<std::string> meminfo = ReadSmallFile("/proc/meminfo");
  if (!meminfo) return kUnknown;
  // "MemAvailable:    1234567 kB"
  constexpr std::string_view kKey = "\nMemAvailable:";
  // The added newline lets the key match on the first line as well, and only at a line's start. It
  // also shifts `at` by one, hence the - 1 below.
  const std::size_t at = ("\n" + *meminfo).find(kKey);
  if (at == std::string::npos) return kUnknown;
  const char* p = meminfo->data() + at + kKey.size() - 1;
  const char* const end = meminfo->data() + meminfo->size();
  while (p < end && *p == ' ') ++p;
  std::uint64_t kib = 0;
  const auto [stop, ec] = std::from_chars(p, end, kib);
  if (ec != std::errc() || stop == p) return kUnknown;
  return kib * 1024;
}

ChosenBudget MemoryBudgetFromEnvironment() {
  const char* limit = std::getenv("SIDERALUX_MEMORY_LIMIT");
  // /proc/meminfo is read only when the limit does not decide.
  const bool decided = limit && MemoryBudget::ParseLimit(limit);
  // The 0 is not used as a budget: it is passed only when the limit parses, and then the parsed
  // value wins.
  return ChooseMemoryBudget(limit, decided ? 0 : AvailableMemory());
}

MemoryBudget MemoryBudget::FromEnvironment() { return MemoryBudgetFromEnvironment().Budget; }

MemoryBudget MemoryBudget::Within(std::optional<std::uint64_t> mappable,
                                  std::uint64_t records) const {
  if (!mappable) return *this;
  // Both the product and the later sum saturate at UINT64_MAX instead of wrapping to a tiny cap.
  // With 1000 records held and 1000000 bytes mappable, the cap is 284000 + 500000 = 784000.
  const std::uint64_t held =
      records > UINT64_MAX / kRecordCost ? UINT64_MAX : records * kRecordCost;
  const std::uint64_t room = *mappable / 2;
  return MemoryBudget(std::min(bytes_, held > UINT64_MAX - room ? UINT64_MAX : held + room));
}

std::optional<std::uint64_t> MappableUnder(std::uint64_t as_limit, std::uint64_t address_space,
                                           std::uint64_t data_limit, std::uint64_t data) {
  std::optional<std::uint64_t> room;
  const auto under = [&room](std::uint64_t limit, std::uint64_t used) {
    if (limit == UINT64_MAX) return;
    // Usage may already exceed the limit; the subtraction would then wrap to a huge room.
    const std::uint64_t left = used >= limit ? 0 : limit - used;
    room = room ? std::min(*room, left) : left;
  };
  under(as_limit, address_space);
  under(data_limit, data);
  return room;
}

namespace {

std::uint64_t Limit(int resource) {
  rlimit limit{};
  // A limit that can't be queried is treated as no limit.
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

// "VmSize:\t  123456 kB" of /proc/self/status in bytes; nullopt when not there.
std::optional<std::uint64_t> StatusBytes(const std::string& status, std::string_view key) {
  // Appended, not added to literals: GCC 12 at -O3 sees an overlapping copy in "\n" + status.
  std::string text(1, '\n');
  text += status;
  std::string line(1, '\n');
  line += key;
  line += ':';
  const std::size_t at = text.find(line);
  if (at == std::string::npos) return std::nullopt;
  // `at` counts from the added newline, so in `status` it is where the key itself begins; the + 1
  // skips the colon.
  const char* p = status.data() + at + key.size() + 1;
  const char* const end = status.data() + status.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  std::uint64_t kib = 0;
  const auto [stop, ec] = std::from_chars(p, end, kib);
  if (ec != std::errc() || stop == p) return std::nullopt;
  return kib * 1024;
}

}  // namespace

std::optional<std::uint64_t> MappableBytes() {
  const std::uint64_t as_limit = Limit(RLIMIT_AS);
  const std::uint64_t data_limit = Limit(RLIMIT_DATA);
  if (as_limit == UINT64_MAX && data_limit == UINT64_MAX) return std::nullopt;
  const std::optional<std::string> status = ReadSmallFile("/proc/self/status");
  const std::optional<std::uint64_t> size = status ? StatusBytes(*status, "VmSize") : std::nullopt;
  const std::optional<std::uint64_t> data = status ? StatusBytes(*status, "VmData") : std::nullopt;
  return MappableUnder(as_limit, size.value_or(as_limit), data_limit, data.value_or(data_limit));
}

std::uint64_t MemoryBudget::RecordsThatFit(std::uint64_t records) const {
  // The test before each new record: free >= 568, i.e. (records + 2) * 284 <= bytes.
  const std::uint64_t max_held = bytes_ / kRecordCost;  // records + 2 <= max_held
  if (max_held < records + 2) return 0;
  // With 2840 bytes max_held is 10; holding 3 leaves 10 - 3 - 1 = 6. The sixth is taken with 8
  // held (8 + 2 <= 10), and the next test fails at 9. The check above keeps this subtraction from
  // wrapping.
  return max_held - records - 1;
}

}  // namespace slx
