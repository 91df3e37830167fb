#include "tui/progress_bar.h"

#include <algorithm>

#include "tui/palette.h"

namespace slx {

TProgressBar::TProgressBar(const TRect& bounds) : TView(bounds) {}

void TProgressBar::SetProgress(std::uint64_t done, std::uint64_t total) {
  done_ = std::min(done, total);
  total_ = total;
  known_ = true;
}

int TProgressBar::FilledCells() const {
  const auto width = static_cast<std::uint64_t>(std::max(0, Size().x));
  if (!known_) return 0;
  if (total_ == 0) return static_cast<int>(width);
  // done_ <= total_, and a file's size times a screen width stays far from 2^64.
  return static_cast<int>(done_ * width / total_);
}

void TProgressBar::Draw(TCanvas& canvas) {
  const int filled = FilledCells();
  for (int x = 0; x < Size().x; ++x)
    canvas.Put(x, 0, x < filled ? U'█' : U'░', palette::kStaticText);
}

}  // namespace slx
