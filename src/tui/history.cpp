#include "tui/history.h"

#include <algorithm>

namespace slx {

void THistoryList::Add(std::uint8_t id, const std::string& text) {
  if (text.empty()) return;
  std::vector<std::string>& list = lists_[id];
  list.erase(std::remove(list.begin(), list.end(), text), list.end());
  list.insert(list.begin(), text);
  if (list.size() > kMaxEntries) list.resize(kMaxEntries);
}

const std::vector<std::string>& THistoryList::Entries(std::uint8_t id) const {
  static const std::vector<std::string> kNone;
  const auto it = lists_.find(id);
  return it == lists_.end() ? kNone : it->second;
}

}  // namespace slx
