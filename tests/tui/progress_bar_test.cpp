// The progress bar: how many cells are filled for a share of the work done, and how they look.
#include "tui/progress_bar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tui/palette.h"
#include "tui/screen.h"

namespace slx {
namespace {

TEST(ProgressBar, FillsWithTheBytesRead) {
  EXPECT_EQ(TProgressBar(TRect(0, 0, 44, 1)).FilledCells(), 0) << "nothing read yet";
  const struct {
    std::uint64_t Done, Total;
    int Filled;
  } cases[] = {
      {0, 1000, 0},
      {1, 1000, 0},
      {500, 1000, 22},
      {999, 1000, 43},
      {1000, 1000, 44},
      {0, 0, 44},                                            // an empty file is read at once
      {5000, 1000, 44},                                      // never past the end
      {std::uint64_t{1} << 40, std::uint64_t{1} << 41, 22},  // large files do not overflow
  };
  for (const auto& c : cases) {
    TProgressBar bar(TRect(0, 0, 44, 1));
    bar.SetProgress(c.Done, c.Total);
    EXPECT_EQ(bar.FilledCells(), c.Filled) << c.Done << "/" << c.Total;
    TScreen screen(44, 1);
    TCanvas canvas(screen, {0, 0}, screen.Extent());
    bar.Draw(canvas);
    std::string want;
    for (int x = 0; x < 44; ++x) want += x < c.Filled ? "█" : "░";
    EXPECT_EQ(screen.RowText(0), want);
    EXPECT_EQ(screen.At(0, 0).Attr, palette::kStaticText);
  }
}

}  // namespace
}  // namespace slx
