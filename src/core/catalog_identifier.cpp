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

// The number `digits` gives (at most six digits, none of them blank).
std::uint32_t Number(std::string_view digits) {
  std::uint32_t n = 0;
  for (const char c : digits) n = n * 10 + static_cast<std::uint32_t>(c - '0');
  return n;
}

}  // namespace

std::uint32_t PackedCatalogId(std::string_view line) {
  if (line.empty()) return 0;
  if (line[0] == 'H') return Number(Digits(line, 9, 14));
  if (line[0] != 'T') return 0;
  const std::string_view t1 = Digits(line, 3, 6);
  const std::string_view t2 = Digits(line, 8, 12);
  const std::string_view t3 = Digits(line, 14, 14);
  if (t1.empty() || t2.empty() || t3.empty()) return 0;
  const std::uint32_t tyc2 = Number(t2);
  if (tyc2 >= kTyc2Radix) return 0;
  return kTycFlag | ((Number(t1) * kTyc2Radix + tyc2) * 10 + Number(t3));
}

CatalogId UnpackCatalogId(std::uint32_t packed) {
  if (packed == 0) return {};
  if ((packed & kTycFlag) == 0) return {CatalogIdKind::Hip, std::to_string(packed)};
  const std::uint32_t rest = packed & ~kTycFlag;
  const std::uint32_t tyc3 = rest % 10;
  const std::uint32_t tyc2 = rest / 10 % kTyc2Radix;
  const std::uint32_t tyc1 = rest / 10 / kTyc2Radix;
  return {CatalogIdKind::Tyc,
          std::to_string(tyc1) + "-" + std::to_string(tyc2) + "-" + std::to_string(tyc3)};
}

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
