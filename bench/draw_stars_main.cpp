// draw_stars: a harness, not the user's path (no terminal, no key, no presenter): one picture of a
// view for a million stars of a whole-sky field, drawn into the frame buffer the way the view
// draws it, with its caption. Prints the best time of the runs in seconds.
//
//   draw_stars [--view 3d|2d] [--star-by-star] [--open] [--threads N] [--runs N] [--stars N]
//              [--catalog FILE [--limit M]]
//
// --view          the anaglyph (both images of every star; the default) or the flat map
// --star-by-star  one star at a time through TGraph::PieSlice on one thread, as the views drew
//                 before they drew in bands
// --open          the time includes projecting the stars (and, for the anaglyph, finding its
//                 hidden red images), as at the view's opening; without it that is done once
//                 beforehand, as at a "+" or "-" (the flat map is only ever opened)
// --threads N     threads of the banded drawing (default: all the process may use)
// --runs N        pictures drawn, the best counts (default 1)
// --stars N       stars in the list (default 1,000,000); made up on the spot, not timed
// --catalog FILE  the stars of a catalogue instead, read with the widest field at limiting
//                 magnitude M (default 20: every star, discs as large as the catalogue makes them)
//
// Exit status 0 with the time on standard output; 1 when the picture stayed black; 2 for a wrong
// command line.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bench_stars.h"
#include "core/catalog_file.h"
#include "core/catalog_scan.h"
#include "core/memory_budget.h"
#include "core/projection.h"
#include "gfx/graph.h"
#include "gfx/keyboard.h"
#include "gfx/memory_presenter.h"
#include "sky/anaglyph.h"
#include "sky/projected_sky.h"
#include "sky/sky_map.h"

namespace {

using Clock = std::chrono::steady_clock;
using slx::bench::kWholeSky;

constexpr std::string_view kUsage =
    "usage: draw_stars [--view 3d|2d] [--star-by-star] [--open] [--threads N] [--runs N] "
    "[--stars N] [--catalog FILE [--limit M]]\n";

struct Options {
  bool flat = false;
  bool star_by_star = false;
  bool open = false;
  long threads = 0;
  long runs = 1;
  long count = 1'000'000;
  std::string catalog;
  double limit = 20;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const std::string_view next = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--star-by-star") {
      o.star_by_star = true;
    } else if (arg == "--open") {
      o.open = true;
    } else if (arg == "--view" && (next == "3d" || next == "2d")) {
      o.flat = next == "2d";
      ++i;
    } else if (arg == "--catalog" && !next.empty()) {
      o.catalog = next;
      ++i;
    } else if (arg == "--limit" && !next.empty()) {
      char* end = nullptr;
      o.limit = std::strtod(argv[i + 1], &end);
      if (end == argv[i + 1] || *end != '\0') return std::nullopt;
      ++i;
    } else if (arg == "--threads" || arg == "--runs" || arg == "--stars") {
      const std::optional<long> value = slx::bench::ParseCount(next);
      if (!value) return std::nullopt;
      (arg == "--threads" ? o.threads : arg == "--runs" ? o.runs : o.count) = *value;
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  const Options& o = *options;
  slx::FieldOfView field = kWholeSky;
  slx::TStarList stars;
  if (o.catalog.empty()) {
    stars = slx::bench::MakeStars(o.count);
  } else {
    field.LimitMag = o.limit;
    try {
      const std::unique_ptr<slx::OpenedCatalog> file = slx::OpenedCatalog::Open(o.catalog);
      stars.BeginStarList();
      slx::ScanCatalogStars(*file, field, stars, slx::MemoryBudget::FromEnvironment(), {}, {});
      stars.DropListHeader();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "draw_stars: %s: %s\n", o.catalog.c_str(), e.what());
      return 1;
    }
  }
  slx::TMemoryDevice device;
  slx::TKeyboard keyboard;
  slx::TGraph graph(keyboard, slx::MemoryPresenters(device));
  int driver = slx::Detect;
  int mode = 0;
  graph.InitGraph(driver, mode, "");
  const double scale = slx::SkyScale(graph.GetMaxX(), graph.GetMaxY(), field);
  const auto threads = static_cast<unsigned>(o.threads);
  const slx::ProjectedSky projected(stars, field, scale, graph.GetMaxY(), threads);
  const slx::HiddenRedImages hidden(projected);

  double best = 0;
  for (long run = 0; run < o.runs; ++run) {
    graph.ClearDevice();
    const Clock::time_point start = Clock::now();
    if (o.flat) {
      graph.SetColor(slx::White);
      if (o.star_by_star) {
        slx::DrawSkyMapStarByStar(graph, stars, field, scale);
      } else if (o.open) {
        slx::DrawSkyMap(graph, slx::ProjectedSky(stars, field, scale, graph.GetMaxY(), threads));
      } else {
        slx::DrawSkyMap(graph, projected);
      }
      graph.SetColor(slx::Red);
      graph.OutTextXY(1, 1, slx::kSkyMapPrompt);
    } else {
      if (o.star_by_star) {
        slx::DrawAnaglyphStarByStar(graph, stars, field, scale, 1.0);
      } else if (o.open) {
        const slx::ProjectedSky sky(stars, field, scale, graph.GetMaxY(), threads);
        slx::DrawAnaglyph(graph, sky, 1.0, slx::HiddenRedImages(sky));
      } else {
        slx::DrawAnaglyph(graph, projected, 1.0, hidden);
      }
      graph.SetColor(slx::White);
      graph.OutTextXY(1, 1, slx::kAnaglyphCaption);
    }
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
