// The panel beside the views' pictures: the star under the pointer named, the field of view while
// none is; the pictures themselves, the frames and the keys exactly as without a pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/datafile/datafile_commands.h"
#include "app/datafile/datafile_test_util.h"
#include "app/display/view_harness.h"
#include "core/catalog_identifier.h"
#include "core/star_file_save.h"

namespace slx::testing {
namespace {

using datafile::WorkDir;

std::string Text(const TPanel& panel) {
  std::string text;
  for (const TPanelLine& line : panel.Lines) text += line.Text + "\n";
  return text;
}

bool Names(const TPanel& panel, const std::string& what) {
  return Text(panel).find(what) != std::string::npos;
}

// A star the way a scan leaves it: its catalogue identifier and band beside its values.
TStar Scanned(double ra, double dec, double parallax, double magnitude, std::uint32_t hip) {
  TStar star(ra, dec, parallax, magnitude);
  star.Id = hip;
  star.Band = MagnitudeBand::VT;
  return star;
}

// In the example field (32 pixels a degree): RA 20, Dec 0 at (320, 319), radius 4; the second
// star at the same place is drawn last; the third at (314, 319), radius 2.
const std::vector<TStar> kStars = {Scanned(20, 0, 0, 3.5, 118218), Scanned(20, 0, 12.6, 3.5, 32349),
                                   Scanned(20.2, 0, -2, 5.5, 7)};

TEST(PointerPanel, NamesTheStarDrawnLastUnderThePointerInBothViews) {
  ViewHarness v;
  v.Load(kExampleField, kStars);
  v.device.Type("x+<Esc>");
  v.device.Pointing = {
      {TPixel{320, 319, 0}, TPixel{314, 319, 0}, TPixel{100, 100, 0}, std::nullopt},  // the map
      {TPixel{333, 319, 0}, TPixel{320, 319, 0}},  // the anaglyph at depth 1
      {TPixel{339, 319, 0}},                       // after "+": the green image moved
  };
  v.RunViews({Show2D, Show3D});
  const std::vector<TPanel>& p = v.device.Panels;
  ASSERT_EQ(p.size(), 7u);
  EXPECT_TRUE(Names(p[0], "HIP 32349")) << Text(p[0]);
  EXPECT_TRUE(Names(p[0], "α 20.00000°")) << Text(p[0]);
  EXPECT_TRUE(Names(p[0], "01h20m00.00s")) << Text(p[0]);
  EXPECT_TRUE(Names(p[0], "δ +0.00000°")) << Text(p[0]);
  EXPECT_TRUE(Names(p[0], "mag 3.50 VT")) << Text(p[0]);
  EXPECT_TRUE(Names(p[0], "π 12.60 mas")) << Text(p[0]);
  EXPECT_TRUE(Names(p[0], "79.37 pc")) << Text(p[0]);
  EXPECT_TRUE(Names(p[0], "258.85 ly")) << Text(p[0]);
  EXPECT_FALSE(Names(p[0], "px")) << "no offset on the flat map";
  EXPECT_TRUE(Names(p[1], "HIP 7")) << Text(p[1]);
  EXPECT_TRUE(Names(p[1], "π ≤ 0")) << Text(p[1]);
  for (const TPanel* none : {&p[2], &p[3]}) {
    EXPECT_FALSE(none->Identified);
    EXPECT_TRUE(Names(*none, "Zorné pole")) << Text(*none);
    EXPECT_TRUE(Names(*none, "hvězd\n3\n")) << Text(*none);
  }
  EXPECT_TRUE(Names(p[4], "HIP 32349") && Names(p[4], "č→z +13 px") && Names(p[4], "(zelený)"))
      << Text(p[4]);
  EXPECT_TRUE(Names(p[5], "HIP 32349") && Names(p[5], "(červený)")) << Text(p[5]);
  EXPECT_TRUE(Names(p[6], "č→z +19 px") && Names(p[6], "(zelený)")) << Text(p[6]);
}

TEST(PointerPanel, ThePicturesAndTheKeysAreThoseOfAViewWithoutAPointer) {
  std::vector<std::vector<TFrameBuffer>> runs;
  for (const bool pointing : {false, true}) {
    ViewHarness v;
    v.Load(kExampleField, kStars);
    v.device.Type("x+-q<Esc>");
    if (pointing)
      for (int i = 0; i < 6; ++i)
        v.device.Pointing.push_back({TPixel{320, 319, 0}, TPixel{333 + i, 319, 0}, std::nullopt});
    v.RunViews({Show2D, Show3D});
    EXPECT_TRUE(v.device.Keys.empty());
    EXPECT_EQ(v.device.Panels.empty(), !pointing);
    runs.push_back(v.device.Frames);
  }
  ASSERT_EQ(runs[0].size(), 5u);
  ASSERT_EQ(runs[1].size(), runs[0].size());
  for (std::size_t i = 0; i < runs[0].size(); ++i) {
    const auto a = runs[0][i].Pixels();
    const auto b = runs[1][i].Pixels();
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "frame " << i;
    EXPECT_EQ(runs[0][i].Texts().size(), runs[1][i].Texts().size()) << "frame " << i;
  }
}

TEST(PointerPanel, AStarLoadedFromAFileHasNoIdentifier) {
  WorkDir dir;
  TStarList list;
  list.BeginStarList();
  for (const TStar& star : kStars) list.AppendStar(star);
  list.DropListHeader();
  ASSERT_TRUE(WriteStarFile("saved.slx", kExampleField, list).Ok());
  ViewHarness v;
  v.device.Type("x");
  v.device.Pointing = {{TPixel{320, 319, 0}}};
  v.h.Invoke([](AppContext& c) { LoadData(c); })
      .Type("saved.slx")
      .Key(kbEnter)
      .Key(kbEnter)
      .Key(kbAltZ)
      .Type("2")
      .Key(kbAltX);
  v.h.Run();
  ASSERT_EQ(v.device.Panels.size(), 1u);
  const TPanel& panel = v.device.Panels[0];
  EXPECT_TRUE(Names(panel, "bez označení")) << Text(panel);
  EXPECT_TRUE(Names(panel, "α 20.00000°")) << "identified by its values";
  EXPECT_TRUE(Names(panel, "mag 3.50\n")) << "the band is not in the file";
}

}  // namespace
}  // namespace slx::testing
