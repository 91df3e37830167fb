// The views opened again draw from the projection kept since the last opening, with the
// anaglyph's hidden red images already known: the pictures must still be the ones drawn star by
// star from the data as they are now, also when the list or the field changed in between.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/display/view_harness.h"
#include "core/projection.h"
#include "gfx/keyboard.h"
#include "sky/anaglyph.h"
#include "sky/sky_map.h"

namespace slx::testing {
namespace {

// Discs of radius up to 6 packed into the example field: most red images lie under later ones.
std::vector<TStar> DenseStars(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> ra(10, 30);
  std::uniform_real_distribution<double> dec(-5, 5);
  std::uniform_real_distribution<double> magnitude(1, 6.4);
  std::uniform_real_distribution<double> parallax(-5, 40);
  std::vector<TStar> stars(3000);
  for (TStar& star : stars) {
    star.RA = ra(random);
    star.Dec = dec(random);
    star.Parallax = parallax(random);
    star.Magnitude = magnitude(random);
  }
  return stars;
}

// The frame a view presents, drawn star by star from `state` as it is.
TFrameBuffer Expected(const SkyState& state, std::optional<double> depth) {
  TMemoryDevice device;
  TKeyboard keyboard;
  TGraph graph(keyboard, MemoryPresenters(device));
  int driver = Detect;
  int mode = 0;
  graph.InitGraph(driver, mode, "");
  const double scale = SkyScale(graph.GetMaxX(), graph.GetMaxY(), state.View);
  if (depth) {
    DrawAnaglyphStarByStar(graph, state.StarList, state.View, scale, *depth);
    graph.SetColor(White);
    graph.OutTextXY(1, 1, kAnaglyphCaption);
  } else {
    graph.SetColor(White);
    DrawSkyMapStarByStar(graph, state.StarList, state.View, scale);
    graph.SetColor(Red);
    graph.OutTextXY(1, 1, kSkyMapPrompt);
  }
  return graph.FrameBuffer();
}

std::size_t DifferentPixels(const TFrameBuffer& want, const TFrameBuffer& got) {
  std::size_t different = 0;
  for (std::size_t i = 0; i < want.Pixels().size(); ++i)
    different += want.Pixels()[i] != got.Pixels()[i];
  return different;
}

struct ChangeCase {
  const char* Name;
  std::function<void(SkyState&)> Change;  // between the two openings
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.Name; }

class ViewsOpenedAgain : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ViewsOpenedAgain, ShowTheDataAsTheyAreNow) {
  ViewHarness v;
  v.Load(kExampleField, DenseStars(1));
  // The anaglyph at depths 1, 1.5 and 1; the change; the anaglyph at 1 and 1.5; the map.
  ASSERT_TRUE(v.device.Type("+-<Esc>+<Esc>a"));
  std::size_t checked = 0;
  const auto expect_frames = [&](const SkyState& state,
                                 const std::vector<std::optional<double>>& depths) {
    for (const std::optional<double> depth : depths) {
      SCOPED_TRACE("frame " + std::to_string(checked));
      ASSERT_LT(checked, v.device.Frames.size());
      EXPECT_EQ(DifferentPixels(Expected(state, depth), v.device.Frames[checked]), 0u);
      ++checked;
    }
  };
  v.h.Invoke([&](AppContext& c) {
    Show3D(c);
    expect_frames(c.State, {1.0, kDepthStep, 1.0});
    EXPECT_NE(c.Skies.Hidden(), nullptr);  // found while the view was open, kept for the next
  });
  v.h.Invoke([&](AppContext& c) { GetParam().Change(c.State); });
  v.h.Invoke([&](AppContext& c) {
    Show3D(c);
    expect_frames(c.State, {1.0, kDepthStep});
    Show2D(c);
    expect_frames(c.State, {std::nullopt});
  });
  v.h.Key(kbAltX);
  v.h.Run();
  EXPECT_EQ(checked, 6u);
}

// After the data change, the program projects the stars while it waits for the user, once the
// screen shows the change: the first view opened then draws at once, the same picture.
TEST(ViewsPrepared, WhileTheProgramWaitsOnceTheScreenIsDrawn) {
  ViewHarness v;
  v.Load(kExampleField, DenseStars(4));
  ASSERT_TRUE(v.device.Type("+<Esc>"));
  v.h.Invoke([](AppContext& c) { EXPECT_FALSE(ViewsPrepared(c)); });  // one idle step: drawn
  v.h.Invoke([&](AppContext& c) {
    EXPECT_TRUE(ViewsPrepared(c));  // the next one projected
    Show3D(c);
    ASSERT_EQ(v.device.Frames.size(), 2u);
    EXPECT_EQ(DifferentPixels(Expected(c.State, 1.0), v.device.Frames[0]), 0u);
    EXPECT_EQ(DifferentPixels(Expected(c.State, kDepthStep), v.device.Frames[1]), 0u);
    c.State.View.LimitMag = 6.5;  // as a read of another field does
  });
  v.h.Invoke([](AppContext& c) { EXPECT_FALSE(ViewsPrepared(c)); });
  v.h.Invoke([](AppContext& c) { EXPECT_TRUE(ViewsPrepared(c)); });
  v.h.Key(kbAltX);
  v.h.Run();
}

void Refill(TStarList& list, const std::vector<TStar>& stars) {
  list.BeginStarList();
  for (const TStar& star : stars) list.AppendStar(star);
  list.DropListHeader();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ViewsOpenedAgain,
    ::testing::Values(
        ChangeCase{"nothing", [](SkyState&) {}},
        ChangeCase{"other stars, as many, read into the same list",
                   [](SkyState& s) { Refill(s.StarList, DenseStars(2)); }},
        ChangeCase{"the stars of a file loaded",
                   [](SkyState& s) {
                     TStarList loaded;
                     Refill(loaded, DenseStars(3));
                     s.StarList = std::move(loaded);
                   }},
        ChangeCase{"a fainter limit: larger discs", [](SkyState& s) { s.View.LimitMag = 7; }},
        ChangeCase{"a narrower field: another scale", [](SkyState& s) { s.View.RAMax = 25; }},
        ChangeCase{"the data cleared", [](SkyState& s) { s.StarList.FreeStarList(); }}));

}  // namespace
}  // namespace slx::testing
