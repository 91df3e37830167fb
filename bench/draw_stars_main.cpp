// draw_stars: one picture of the anaglyph view for a million stars of a whole-sky field, both
// images of every star and the caption, drawn into the frame buffer the way the view draws it.
// Prints the best drawing time in seconds over the runs.
//
//   draw_stars [--runs N] [--stars N]
//
// --runs N   pictures drawn, the best counts (default 1); --stars N   stars in the list (default
// 1,000,000). The stars are made up on the spot; making the list (a million records, 40 MB)
// takes about half as long as a drawing, so the time of the whole program is not the drawing
// time: the printed time is. Exit status 0 with the time on standard output; 1 when the picture
// stayed black; 2 for a wrong command line.

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "app/display/anaglyph.h"
#include "core/projection.h"
#include "core/sky_state.h"
#include "core/star_list.h"
#include "gfx/graph.h"
#include "gfx/keyboard.h"
#include "gfx/memory_presenter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kUsage = "usage: draw_stars [--runs N] [--stars N]\n";

constexpr slx::FieldOfView kWholeSky{
    .RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = 12};

std::optional<long> ParseCount(std::string_view text) {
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

// An exponential distribution of mean 1 at 1024 quantiles, looked up rather than computed: the
// stars are made in a fraction of the drawing time.
struct Quantiles {
  std::array<double, 1024> Value{};
  Quantiles() {
    for (std::size_t k = 0; k < Value.size(); ++k)
      Value[k] = -std::log1p(-(static_cast<double>(k) + 0.5) / static_cast<double>(Value.size()));
  }
};

// A catalogue-like sky, like the one the views' benchmark draws: positions over the whole field,
// most stars near the magnitude limit (radius 1 or 2, a few bright ones larger), parallaxes of a
// few units with a long tail and an eighth of them negative. One random word per star: 21 bits
// each for the position, 10 each for magnitude and parallax, the rest for the sign.
slx::TStarList MakeStars(long count) {
  static const Quantiles exponential;
  Random random;
  slx::TStarList stars;
  stars.BeginStarList();
  for (long i = 0; i < count; ++i) {
    const std::uint64_t bits = random.Next();
    const double ra = 360 * static_cast<double>(bits & 0x1FFFFF) * 0x1p-21;
    const double dec = 180 * static_cast<double>((bits >> 21) & 0x1FFFFF) * 0x1p-21 - 90;
    const double below_limit = exponential.Value[(bits >> 42) & 0x3FF] / 0.7;
    const double magnitude = std::max(-1.5, kWholeSky.LimitMag - below_limit);
    const double parallax = exponential.Value[(bits >> 52) & 0x3FF] / 0.15;
    const bool negative = (bits >> 62) == 0 && (i & 1) == 0;  // one star in eight
    stars.AppendStar(slx::TStar(ra, dec, negative ? -parallax / 4 : parallax, magnitude));
  }
  stars.DropListHeader();
  return stars;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 1;
  long count = 1'000'000;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const std::optional<long> value =
        i + 1 < argc ? ParseCount(argv[i + 1]) : std::optional<long>{};
    if ((arg == "--runs" || arg == "--stars") && value) {
      (arg == "--runs" ? runs : count) = *value;
      ++i;
    } else {
      std::fputs(kUsage.data(), stderr);
      return 2;
    }
  }

  const slx::TStarList stars = MakeStars(count);
  slx::TMemoryDevice device;
  slx::TKeyboard keyboard;
  slx::TGraph graph(keyboard, slx::MemoryPresenters(device));
  int driver = slx::Detect;
  int mode = 0;
  graph.InitGraph(driver, mode, "");
  const double scale = slx::SkyScale(graph.GetMaxX(), graph.GetMaxY(), kWholeSky);

  double best = 0;
  for (long run = 0; run < runs; ++run) {
    graph.ClearDevice();
    const Clock::time_point start = Clock::now();
    slx::DrawAnaglyph(graph, stars, kWholeSky, scale, 1.0);
    graph.SetColor(slx::White);
    graph.OutTextXY(1, 1, slx::kAnaglyphCaption);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (run == 0 || seconds < best) best = seconds;
  }
  // Something of the picture must be read, or the drawing could be left out.
  long lit = 0;
  for (const std::uint8_t p : graph.FrameBuffer().Pixels()) lit += p != slx::Black;
  if (lit == 0) {
    std::fputs("draw_stars: nothing was drawn\n", stderr);
    return 1;
  }
  std::printf("%.6f\n", best);
  return 0;
}
