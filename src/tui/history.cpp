#include "tui/history.h"

#include <algorithm>

namespace slx {

void THistoryList::Add(std::uint8_t id, const std::string& text) {
  if (text.empty()) return;
  std::vector<std::string>& list = lists_[id];
  list.erase(std::remove(list.begin(), list.end(), text), list.end());
  if (list.size() == kMaxEntries) list.pop_back();
  // Appended and rotated to the front: GCC 12 at -O3 sees a null pointer in the reallocating
  // path of an insert at begin() that cannot be taken.
  list.push_back(text);
  std::rotate(list.begin(), list.end() - 1, list.end());
}

const std::vector<std::string>& THistoryList::Entries(std::uint8_t id) const {
  static const std::vector<std::string> kNone;
  const auto it = lists_.find(id);
  return it == lists_.end() ? kNone : it->second;
}

}  // namespace slx
