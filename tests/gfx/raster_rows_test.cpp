// FillDiscRows: a disc drawn band of rows by band of rows is the disc FillDisc draws, and a band
// paints nothing outside its rows, for one-colour and patterned fills; discs painted in reverse
// through TReverseDiscPainter give the frame of FillDiscRows in drawing order.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <utility>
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

struct Band {
  int First;
  int Last;
};

const std::vector<Band> kBands = {
    {100, 130}, {0, 479}, {INT_MIN, INT_MAX}, {10, 9}, {3, 3}, {469, 479}, {5, 12}, {-40, 7}};

// One disc with the way it is painted.
struct InkedDisc {
  Disc Where;
  TFill Fill;
  std::uint8_t Outline;
};

// The discs in drawing order through FillDiscRows, and in reverse through one painter, over a
// frame that is not black: the same bytes everywhere.
void ExpectReverseIsInOrder(const std::vector<InkedDisc>& discs, const Band& band) {
  TFrameBuffer want;
  want.Fill(DarkGray);
  TFrameBuffer got = want;
  for (const InkedDisc& d : discs)
    FillDiscRows(want, d.Where.x, d.Where.y, d.Where.R, d.Fill, d.Outline, band.First, band.Last);
  TReverseDiscPainter painter(got, band.First, band.Last);
  for (auto d = discs.rbegin(); d != discs.rend(); ++d)
    painter.Paint(d->Where.x, d->Where.y, d->Where.R, {d->Fill, d->Outline});
  for (int y = 0; y < TFrameBuffer::kHeight; ++y)
    for (int x = 0; x < TFrameBuffer::kWidth; ++x)
      ASSERT_EQ(got.At(x, y), want.At(x, y))
          << "pixel " << x << "," << y << ", band " << band.First << ".." << band.Last;
}

TEST(TReverseDiscPainter, PaintsWhatFillDiscRowsPaintsInOrder) {
  // Besides the discs above, small ones at the band's edges and the screen's sides.
  std::vector<Disc> discs = kDiscs;
  for (const int r : {0, 1, 2, 7, 15, 16})
    for (const int y : {100 - r - 1, 100 - r, 100 + r, 130 - r, 130 - r + 1, 131 + r})
      for (const int x : {r - 1, r, 63, 64, 320, 639 - r, 640 - r}) discs.push_back({x, y, r});
  // Each disc in turn one-colour, patterned and outlined in another colour than its fill.
  const std::vector<std::pair<TFill, std::uint8_t>> inks = {
      {kOneColour, Red}, {kPatterned, Red}, {kOneColour, Green}, {TFill{.Color = Green}, Green}};
  std::vector<InkedDisc> inked;
  for (std::size_t i = 0; i < discs.size(); ++i)
    inked.push_back({discs[i], inks[i % inks.size()].first, inks[i % inks.size()].second});
  for (const Band& band : kBands) ExpectReverseIsInOrder(inked, band);
}

// Thousands of discs over each other, most pixels under hundreds of them: what shows is the last
// disc over each pixel, whatever the band.
TEST(TReverseDiscPainter, DenseDiscsShowTheLastOverEachPixel) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> x(-10, 650);
  std::uniform_int_distribution<int> y(-10, 490);
  std::uniform_int_distribution<int> r(0, 12);
  std::uniform_int_distribution<int> colour(1, kMaxColor);
  for (const bool patterned : {false, true}) {
    std::vector<InkedDisc> discs;
    for (int i = 0; i < 40000; ++i) {
      const auto c = static_cast<std::uint8_t>(colour(random));
      const TFill fill = patterned && i % 3 == 0 ? kPatterned : TFill{.Color = c};
      discs.push_back({{x(random), y(random), r(random)}, fill, c});
    }
    for (const Band& band : {Band{0, 479}, Band{100, 130}, Band{5, 12}})
      ExpectReverseIsInOrder(discs, band);
  }
}

TEST(TReverseDiscPainter, CoveredOnceEveryPixelOfTheRowsIsPainted) {
  for (const Band band : {Band{0, 479}, Band{100, 130}, Band{3, 3}, Band{472, 479}}) {
    TFrameBuffer frame;
    TReverseDiscPainter painter(frame, band.First, band.Last);
    EXPECT_FALSE(painter.Covered());
    // Columns 0..638 of every row: one pixel short.
    for (int y = band.First; y <= band.Last; ++y)
      for (int x = 0; x < 639; x += 3) painter.Paint(x + 1, y, 1, {kOneColour, Red});
    EXPECT_FALSE(painter.Covered()) << band.First;
    painter.Paint(639, band.First, band.Last - band.First + 1, {kOneColour, Red});
    EXPECT_TRUE(painter.Covered()) << band.First;
    // Nothing changes any more.
    const TFrameBuffer before = frame;
    painter.Paint(320, (band.First + band.Last) / 2, 1000, {kOneColour, Green});
    EXPECT_TRUE(frame == before);
  }
  TFrameBuffer frame;
  EXPECT_TRUE(TReverseDiscPainter(frame, 10, 9).Covered());  // no rows to cover
}

}  // namespace
}  // namespace slx
