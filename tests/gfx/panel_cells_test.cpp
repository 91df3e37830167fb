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
      // 80x25: 64x24 cells of 4:3 at the top left, the scale's row under them and its column
      // beside them, the panel's 12 columns beyond.
      {{80, 25, 0, 0}, {0, 0, 64, 24}, TPanelPlace::Beside, {68, 0, 12, 25}},
      {{160, 50, 0, 0}, {0, 0, 131, 49}, TPanelPlace::Beside, {135, 0, 25, 50}},
      {{70, 25, 0, 0}, {0, 0, 54, 21}, TPanelPlace::Beside, {58, 0, 12, 25}},
      {{30, 12, 0, 0}, {0, 0, 14, 6}, TPanelPlace::Beside, {18, 0, 12, 12}},
      // A tall terminal: the picture at the top, the scale's row and the panel under it.
      {{80, 60, 0, 0}, {0, 0, 80, 30}, TPanelPlace::Below, {0, 31, 80, 29}},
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
      EXPECT_GE(area.Cells.Left, picture_right + kScaleCols) << "the scale's column is free";
    }
    if (area.Place == TPanelPlace::Below) {
      EXPECT_GE(area.Cells.Top, picture_bottom + 1) << "the scale's row is free";
    }
    EXPECT_LE(area.Cells.Left + area.Cells.Cols, c.Size.Cols);
    EXPECT_LE(area.Cells.Top + area.Cells.Rows, c.Size.Rows);
  }
}

TEST(PanelCells, TheScaleStandsInTheRowUnderAndTheColumnsBesideThePicture) {
  TPanel panel;
  // In the order of their values, as the scale gives them; 170 would stand over 180, left of it.
  panel.RATicks = {{639, "0"}, {330, "170"}, {320, "180"}, {0, "360"}};
  panel.DecTicks = {{0, "+90"}, {240, "0"}, {479, "-90"}};
  const TCellRect picture{0, 0, 64, 24};
  const std::string bytes = EncodeScale(panel, {80, 25, 0, 0}, picture, kDefaultPalette);
  // Row 25 (1-based): the labels at their columns, each after a mark.
  const std::size_t row = bytes.find("\x1b[25;1H");
  ASSERT_NE(row, std::string::npos);
  const std::size_t text = bytes.find('m', row) + 1;
  const std::string line = bytes.substr(text, 64);
  EXPECT_EQ(line.substr(0, 4), "'360");
  EXPECT_EQ(line.substr(30, 4), "'180");
  EXPECT_EQ(line.find("170"), std::string::npos) << "no label over another";
  EXPECT_EQ(line.substr(62, 2), "'0");
  // The declination labels at their rows in the columns 65-68 (1-based).
  EXPECT_NE(bytes.find("\x1b[1;65H\x1b[0;38;2;85;85;85;48;2;0;0;0m+90 "), std::string::npos);
  EXPECT_NE(bytes.find("\x1b[13;65H\x1b[0;38;2;85;85;85;48;2;0;0;0m0   "), std::string::npos);
  EXPECT_NE(bytes.find("\x1b[24;65H\x1b[0;38;2;85;85;85;48;2;0;0;0m-90 "), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[25;65H"), std::string::npos) << "nothing beside the scale's row";
  // A picture that fills the terminal leaves no cell for a scale.
  EXPECT_EQ(EncodeScale(panel, {64, 24, 0, 0}, picture, kDefaultPalette), "");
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
