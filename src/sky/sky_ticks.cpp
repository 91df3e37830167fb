#include "sky/sky_ticks.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "core/projection.h"

namespace slx {
namespace {

constexpr double kSteps[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 45, 90};

double StepFor(double span, int most) {
  for (const double step : kSteps)
    if (span / step <= most) return step;
  return kSteps[std::size(kSteps) - 1];
}

std::string Label(double value, double step, bool sign) {
  if (std::fabs(value) < step / 2) return std::string(1, '0');  // no sign, no "-0"
  const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
  char buf[32];
  std::snprintf(buf, sizeof buf, sign ? "%+.*f" : "%.*f", decimals, value);
  return buf;
}

// The ticks of [low, high] at `place(value)`, inside first..last.
template <typename Place>
std::vector<SkyTick> Ticks(double low, double high, int most, int first, int last, bool sign,
                           Place place) {
  std::vector<SkyTick> out;
  if (!(high > low) || !std::isfinite(low) || !std::isfinite(high)) return out;
  const double step = StepFor(high - low, most);
  if ((high - low) / step > 4.0 * most) return out;  // a field far wider than the sky
  // A hair of tolerance: 20.2 / 0.05 is not quite 404 in doubles.
  constexpr double kHair = 1e-9;
  for (double k = std::ceil(low / step - kHair); k * step <= high + step * kHair; k += 1) {
    const double value = k * step;
    const std::optional<int> pixel = place(value);
    if (!pixel || *pixel < first || *pixel > last) continue;
    out.push_back({value, *pixel, Label(value, step, sign)});
  }
  return out;
}

}  // namespace

std::vector<SkyTick> RATicks(const FieldOfView& fov, double scale, int max_x, int most) {
  if (!ViewDrawable(fov, scale)) return {};
  // RAMin itself lies one column beyond the last (the projection's own rounding), DecMax one row
  // above the first: both still mark the field's edge.
  return Ticks(fov.RAMin, fov.RAMax, most, 0, max_x + 1, false,
               [&](double ra) -> std::optional<int> {
                 const auto x = Round((fov.RAMax - ra) * scale);
                 return x ? std::optional<int>(*x) : std::nullopt;
               });
}

std::vector<SkyTick> DecTicks(const FieldOfView& fov, double scale, int max_y, int most) {
  if (!ViewDrawable(fov, scale)) return {};
  return Ticks(fov.DecMin, fov.DecMax, most, -1, max_y, true,
               [&](double dec) -> std::optional<int> {
                 const auto dy = Round((dec - fov.DecMin) * scale);
                 return dy ? std::optional<int>(max_y - *dy) : std::nullopt;
               });
}

}  // namespace slx
