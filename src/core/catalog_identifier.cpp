#include "core/catalog_identifier.h"

#include <algorithm>

namespace slx {
namespace {

// The digits of positions first..last (from 1), blanks around them dropped; empty when the field
// is blank or holds anything but digits.
std::string_view Digits(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  std::string_view f = line.substr(first - 1, last - first + 1);
  while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
  while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
  if (!std::all_of(f.begin(), f.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
  return f;
}

}  // namespace

CatalogId CatalogIdentifier(std::string_view line) {
  if (line.empty()) return {};
  if (line[0] == 'H') {
    const std::string_view hip = Digits(line, 9, 14);
    if (hip.empty()) return {};
    return {CatalogIdKind::Hip, std::string(hip)};
  }
  if (line[0] == 'T') {
    const std::string_view t1 = Digits(line, 3, 6);
    const std::string_view t2 = Digits(line, 8, 12);
    const std::string_view t3 = Digits(line, 14, 14);
    if (t1.empty() || t2.empty() || t3.empty()) return {};
    std::string text;
    text.reserve(t1.size() + t2.size() + t3.size() + 2);
    text.append(t1).append("-").append(t2).append("-").append(t3);
    return {CatalogIdKind::Tyc, std::move(text)};
  }
  return {};
}

}  // namespace slx
