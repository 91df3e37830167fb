// Helpers for the tools' tests: a sink in memory, star tables made to order, scratch files.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cli/safe_output.h"
#include "cli/star_table.h"
#include "core/float48.h"

namespace slx::testing {

class StringSink final : public OutputSink {
 public:
  void Write(const void* data, std::size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
  std::string text;
};

inline std::uint64_t Bits(double x) {
  std::uint64_t b = 0;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Values that are hard to write back exactly: 6-byte reals as a star file holds them, the
// smallest and largest doubles, negative zero, decimals with no short binary form.
inline std::vector<double> HardReals(std::size_t count, unsigned seed = 7) {
  std::vector<double> v = {0.0,
                           -0.0,
                           0.1,
                           1.0 / 3,
                           5e-324,
                           2.2250738585072014e-308,
                           1.7976931348623157e308,
                           -1e-300,
                           83.63308333,
                           359.99999999,
                           -89.99999999,
                           742.0999999996275,
                           1e21,
                           123456789012345680.0};
  std::mt19937_64 random(seed);
  while (v.size() < count) {
    Float48Bytes b{};
    for (auto& byte : b) byte = static_cast<std::uint8_t>(random());
    if (v.size() % 3 == 0) {
      v.push_back(DecodeFloat48(b));  // what a star file gives
    } else {
      std::uint64_t bits = random();
      double x = 0;
      std::memcpy(&x, &bits, sizeof x);
      if (x == x && x - x == 0) v.push_back(x);  // finite doubles of any kind
    }
  }
  return v;
}

// A table of `count` stars made from HardReals, each star four consecutive values.
inline StarTable HardTable(std::size_t count, bool with_ids) {
  StarTable t;
  t.View = {.RAMin = 0.1, .RAMax = 359.9, .DecMin = -1.0 / 3, .DecMax = 89.5, .LimitMag = 7.25};
  const std::vector<double> v = HardReals(4 * count);
  t.Stars.BeginStarList();
  for (std::size_t i = 0; i < count; ++i) {
    t.Stars.AppendStar(TStar(v[4 * i], v[4 * i + 1], v[4 * i + 2], v[4 * i + 3]));
    if (with_ids) t.Ids.PushBack(std::to_string(i + 1));
  }
  t.Stars.DropListHeader();
  if (with_ids) t.IdKind = CatalogIdKind::Hip;
  return t;
}

// The identifier of each star of `t`, as the tables write it.
inline std::vector<std::string> IdsOf(const StarTable& t) {
  std::vector<std::string> ids;
  std::string text(MaxIdSize(t), '\0');
  t.Stars.ForEach([&](const TStar& star) {
    ids.emplace_back(text.data(), CopyId(t, star, ids.size(), text.data()));
  });
  return ids;
}

inline std::vector<TStar> StarsOf(const TStarList& list) {
  std::vector<TStar> out;
  list.ForEach([&](const TStar& s) { out.push_back(s); });
  return out;
}

}  // namespace slx::testing
