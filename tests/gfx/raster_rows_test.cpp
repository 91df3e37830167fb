// FillDiscRows: a disc drawn band of rows by band of rows is the disc FillDisc draws, and a band
// paints nothing outside its rows, for one-colour and patterned fills; TDiscRowsPainter paints the
// same.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gfx/framebuffer.h"
#include "gfx/raster.h"

namespace slx {
namespace {

struct Disc {
  int x;
  int y;
  int R;
};

const std::vector<Disc> kDiscs = {
    {320, 240, 0},   {320, 240, 1},    {320, 240, 15},  {320, 240, 16},   {320, 240, 63},
    {320, 240, 64},  {320, 240, 300},  {0, 0, 5},       {639, 479, 20},   {-5, 100, 7},
    {100, -7, 9},    {700, 200, 70},   {200, 500, 30},  {10, 10, 100000}, {INT_MIN, 0, 5},
    {0, INT_MAX, 5}, {INT_MAX, 0, 70}, {5, 5, INT_MAX}, {320, 240, -1},   {3, 477, 2},
};

const TFill kPatterned{.Pattern = {0xAA, 0x55, 0xF0, 0x0F, 0xFF, 0x00, 0x81, 0x7E},
                       .Color = LightCyan,
                       .Background = Blue};
const TFill kOneColour{.Color = Red};

TEST(FillDiscRows, BandByBandIsTheWholeDisc) {
  // Bands of 1, 7 and 64 rows, and bands cut at random.
  std::mt19937 random(3);
  std::vector<std::vector<int>> cuts = {{}, {}, {}};
  for (int y = 0; y < TFrameBuffer::kHeight; y += 1) cuts[0].push_back(y);
  for (int y = 0; y < TFrameBuffer::kHeight; y += 7) cuts[1].push_back(y);
  for (int y = 0; y < TFrameBuffer::kHeight; y += 64) cuts[2].push_back(y);
  std::vector<int> random_cuts = {0};
  while (random_cuts.back() < TFrameBuffer::kHeight)
    random_cuts.push_back(random_cuts.back() + 1 + static_cast<int>(random() % 40));
  random_cuts.pop_back();
  cuts.push_back(random_cuts);

  for (const TFill& fill : {kPatterned, kOneColour}) {
    for (const Disc& d : kDiscs) {
      for (const std::vector<int>& starts : cuts) {
        SCOPED_TRACE("disc " + std::to_string(d.x) + "," + std::to_string(d.y) + " r " +
                     std::to_string(d.R));
        TFrameBuffer want;
        want.Fill(DarkGray);
        TFrameBuffer got = want;
        FillDisc(want, d.x, d.y, d.R, fill, Red);
        for (std::size_t i = 0; i < starts.size(); ++i) {
          const int first = starts[i];
          const int last = i + 1 < starts.size() ? starts[i + 1] - 1 : TFrameBuffer::kHeight - 1;
          // Whether a band stays in its rows is checked where there are few bands.
          if (starts.size() > 100) {
            FillDiscRows(got, d.x, d.y, d.R, fill, Red, first, last);
            continue;
          }
          TFrameBuffer band = got;
          FillDiscRows(band, d.x, d.y, d.R, fill, Red, first, last);
          for (int y = 0; y < TFrameBuffer::kHeight; ++y) {
            if (y >= first && y <= last) continue;
            ASSERT_EQ(std::memcmp(band.Row(y), got.Row(y), TFrameBuffer::kWidth), 0)
                << "row " << y << " outside " << first << ".." << last;
          }
          got = band;
        }
        EXPECT_TRUE(got == want);
      }
    }
  }
}

TEST(FillDiscRows, RowsBeyondTheScreenAreClipped) {
  TFrameBuffer want;
  FillDisc(want, 320, 240, 300, kOneColour, Red);
  TFrameBuffer got;
  FillDiscRows(got, 320, 240, 300, kOneColour, Red, INT_MIN, INT_MAX);
  EXPECT_TRUE(got == want);
  TFrameBuffer untouched;
  FillDiscRows(untouched, 320, 240, 300, kOneColour, Red, 10, 9);  // no rows at all
  FillDiscRows(untouched, 320, 240, 300, kOneColour, Red, 480, INT_MAX);
  EXPECT_TRUE(untouched == TFrameBuffer());
}

TEST(TDiscRowsPainter, PaintsWhatFillDiscRowsPaints) {
  // Besides the discs above, small ones at the band's edges and the screen's sides, where the
  // painter must leave the quick way.
  std::vector<Disc> discs = kDiscs;
  for (const int r : {0, 1, 2, 7, 15, 16})
    for (const int y : {100 - r - 1, 100 - r, 100 + r, 130 - r, 130 - r + 1, 131 + r})
      for (const int x : {r - 1, r, 320, 639 - r, 640 - r}) discs.push_back({x, y, r});
  struct Band {
    int First;
    int Last;
  };
  for (const TFill& fill : {kPatterned, kOneColour}) {
    for (const std::uint8_t outline : {Red, Green}) {  // Green with kOneColour: not one colour
      for (const Band band : {Band{100, 130}, Band{0, 479}, Band{INT_MIN, INT_MAX}, Band{10, 9}}) {
        TFrameBuffer want;
        want.Fill(DarkGray);
        TFrameBuffer got = want;
        const TDiscRowsPainter painter(got, fill, outline, band.First, band.Last);
        for (const Disc& d : discs) {
          FillDiscRows(want, d.x, d.y, d.R, fill, outline, band.First, band.Last);
          painter.Paint(d.x, d.y, d.R);
        }
        EXPECT_TRUE(got == want) << "band " << band.First << ".." << band.Last << ", outline "
                                 << int{outline};
      }
    }
  }
}

}  // namespace
}  // namespace slx
