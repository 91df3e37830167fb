// Lists of earlier entries of input lines, kept for the run by history id (a file dialog's name
// line, for example, offers the names entered before). The application holds one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace slx {

class THistoryList {
 public:
  static constexpr std::size_t kMaxEntries = 20;  // per id; the oldest are dropped

  // Puts `text` first under `id`; an equal earlier entry moves up. Empty texts are not kept.
  void Add(std::uint8_t id, const std::string& text);
  // The entries under `id`, most recent first (empty for an unknown id).
  const std::vector<std::string>& Entries(std::uint8_t id) const;

 private:
  std::map<std::uint8_t, std::vector<std::string>> lists_;
};

}  // namespace slx
