// The made-up sky of the drawing benchmarks: a million catalogue-like stars of a whole-sky field,
// made in a fraction of a drawing's time.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/sky_state.h"
#include "core/star_list.h"

namespace slx::bench {

inline constexpr FieldOfView kWholeSky{
    .RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = 12};

inline std::optional<long> ParseCount(std::string_view text) {
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

// splitmix64: fast and good enough to scatter stars.
struct Random {
  std::uint64_t state = 0x5EED;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
};

// An exponential distribution of mean 1 at 1024 quantiles, looked up rather than computed.
struct Quantiles {
  std::array<double, 1024> Value{};
  Quantiles() {
    for (std::size_t k = 0; k < Value.size(); ++k)
      Value[k] = -std::log1p(-(static_cast<double>(k) + 0.5) / static_cast<double>(Value.size()));
  }
};

// Positions over the whole field, most stars near the magnitude limit (radius 1 or 2, a few
// bright ones larger), parallaxes of a few units with a long tail and an eighth of them negative.
// One random word per star: 21 bits each for the position, 10 each for magnitude and parallax,
// the rest for the sign.
inline TStarList MakeStars(long count) {
  static const Quantiles exponential;
  Random random;
  TStarList stars;
  stars.BeginStarList();
  for (long i = 0; i < count; ++i) {
    const std::uint64_t bits = random.Next();
    const double ra = 360 * static_cast<double>(bits & 0x1FFFFF) * 0x1p-21;
    const double dec = 180 * static_cast<double>((bits >> 21) & 0x1FFFFF) * 0x1p-21 - 90;
    const double below_limit = exponential.Value[(bits >> 42) & 0x3FF] / 0.7;
    const double magnitude = std::max(-1.5, kWholeSky.LimitMag - below_limit);
    const double parallax = exponential.Value[(bits >> 52) & 0x3FF] / 0.15;
    const bool negative = (bits >> 62) == 0 && (i & 1) == 0;  // one star in eight
    stars.AppendStar(TStar(ra, dec, negative ? -parallax / 4 : parallax, magnitude));
  }
  stars.DropListHeader();
  return stars;
}

}  // namespace slx::bench
