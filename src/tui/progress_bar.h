// TProgressBar: one row of "█" that fills a row of "░" from the left as a long operation goes on
// (the catalogue scan's box shows one).
#pragma once

#include <cstdint>

#include "tui/view.h"

namespace slx {

class TProgressBar : public TView {
 public:
  explicit TProgressBar(const TRect& bounds);
  void Draw(TCanvas& canvas) override;
  // done <= total; a total of 0 counts as finished. Until the first call nothing is known and
  // the bar is empty.
  void SetProgress(std::uint64_t done, std::uint64_t total);
  // Filled cells for the current progress.
  int FilledCells() const;

 private:
  std::uint64_t done_ = 0;
  std::uint64_t total_ = 0;
  bool known_ = false;  // SetProgress has been called
};

}  // namespace slx
