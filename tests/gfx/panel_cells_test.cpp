// Where the panel of a terminal view stands and what its bytes write.
#include "gfx/panel_cells.h"

#include <gtest/gtest.h>

#include <string>

#include "gfx/blocks.h"

namespace slx {
namespace {

TCellRect BlocksFit(const TTermSize& size) {
  const TBlocksLayout layout = BlocksLayout(size);
  return {layout.Left, layout.Top, layout.Cols, layout.Rows};
}

struct PlaceCase {
  TTermSize Size;
  TCellRect Picture;
  TPanelPlace Place;
  TCellRect Panel;
};

TEST(PanelCells, ThePanelStandsBesideOrBelowThePictureNeverOverIt) {
  const PlaceCase cases[] = {
      // 80x25: the 67 columns of 4:3 at the left, the 13 beyond them for the panel.
      {{80, 25, 0, 0}, {0, 0, 67, 25}, TPanelPlace::Beside, {68, 0, 12, 25}},
      {{160, 50, 0, 0}, {0, 0, 133, 50}, TPanelPlace::Beside, {134, 0, 26, 50}},
      // Too little room at the side: the picture narrowed by the panel's width.
      {{70, 25, 0, 0}, {0, 1, 57, 22}, TPanelPlace::Beside, {58, 1, 12, 24}},
      {{30, 12, 0, 0}, {0, 2, 17, 7}, TPanelPlace::Beside, {18, 2, 12, 10}},
      // A tall terminal: the picture at the top, the panel under it.
      {{80, 60, 0, 0}, {0, 0, 80, 30}, TPanelPlace::Below, {0, 30, 80, 30}},
      // Too small for both: the whole picture, one line over its bottom row.
      {{24, 10, 0, 0}, {0, 0, 24, 9}, TPanelPlace::OverBottomRow, {0, 8, 24, 1}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Size.Cols << "x" << c.Size.Rows);
    const TCellRect picture = PictureWithPanel(c.Size, BlocksFit);
    EXPECT_EQ(picture, c.Picture);
    const TPanelArea area = PanelArea(c.Size, picture);
    EXPECT_EQ(area.Place, c.Place);
    EXPECT_EQ(area.Cells, c.Panel);
    const int picture_right = picture.Left + picture.Cols;
    const int picture_bottom = picture.Top + picture.Rows;
    if (area.Place == TPanelPlace::Beside) {
      EXPECT_GE(area.Cells.Left, picture_right);
    }
    if (area.Place == TPanelPlace::Below) {
      EXPECT_GE(area.Cells.Top, picture_bottom);
    }
    EXPECT_LE(area.Cells.Left + area.Cells.Cols, c.Size.Cols);
    EXPECT_LE(area.Cells.Top + area.Cells.Rows, c.Size.Rows);
  }
}

TEST(PanelCells, ACellReportPointsAtTheCellsCentre) {
  const TCellRect picture{4, 2, 64, 24};  // 10 x 20 frame pixels a cell
  struct Case {
    int Col, Row;
    std::optional<TPixel> Pixel;
  };
  const Case cases[] = {
      {4, 2, TPixel{5, 10, 10}}, {67, 25, TPixel{635, 470, 10}}, {3, 2, std::nullopt},
      {68, 2, std::nullopt},     {4, 26, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PixelOfCell(c.Col, c.Row, picture), c.Pixel);
  // In terminal pixels, with cells of 8x16: the pixel itself, scaled to the frame.
  EXPECT_EQ(PixelOfTerminalPixel(32, 32, 8, 16, {4, 2, 64, 24}), (TPixel{0, 0, 0}));
  EXPECT_EQ(PixelOfTerminalPixel(32 + 256, 32 + 192, 8, 16, {4, 2, 64, 24}), (TPixel{320, 240, 0}));
  EXPECT_EQ(PixelOfTerminalPixel(31, 32, 8, 16, {4, 2, 64, 24}), std::nullopt);
}

TEST(PanelCells, TheBytesWriteEachLineInItsRowCutToTheArea) {
  TPanel panel;
  panel.Lines = {{"HIP 32349", White}, {"α 101.28716° and more", LightGray}};
  const TPanelArea area{TPanelPlace::Beside, {68, 0, 12, 3}};
  const std::string bytes = EncodePanel(panel, area, kDefaultPalette, true);
  EXPECT_NE(bytes.find("\x1b[1;69H"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b[0;38;2;255;255;255;48;2;0;0;0mHIP 32349   "), std::string::npos);
  EXPECT_NE(bytes.find("α 101.28716°\x1b"), std::string::npos) << "cut at 12 characters";
  EXPECT_NE(bytes.find("\x1b[3;69H\x1b[0;38;2;170;170;170;48;2;0;0;0m            "),
            std::string::npos)
      << "the rows below the lines blanked";
  EXPECT_EQ(bytes.find("\x1b[4;69H"), std::string::npos) << "nothing beyond the area";
  // Without UTF-8 the signs beyond ASCII are '?'; a control character never reaches the terminal.
  panel.Lines = {{"α 1°\x1b[2J", White}};
  const std::string ascii = EncodePanel(panel, area, kDefaultPalette, false);
  EXPECT_NE(ascii.find("? 1??[2J"), std::string::npos);
  // The one-line form shows only while something is named.
  const TPanelArea line{TPanelPlace::OverBottomRow, {0, 10, 30, 1}};
  EXPECT_EQ(EncodePanel(panel, line, kDefaultPalette, true), "");
  panel.Identified = true;
  panel.Brief = "HIP 32349  mag -1.44";
  EXPECT_NE(EncodePanel(panel, line, kDefaultPalette, true).find("\x1b[11;1H"), std::string::npos);
}

}  // namespace
}  // namespace slx
