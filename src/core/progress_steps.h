// The scans' progress reports: one each time another 4 MiB is done, and one at the end.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/scan_options.h"

namespace slx {

class ProgressSteps {
 public:
  static constexpr std::uint64_t kStep = std::uint64_t{4} << 20;

  ProgressSteps(const ScanProgress& progress, std::uint64_t total)
      : progress_(progress), total_(total) {}
  void Reached(std::uint64_t done) {
    if (progress_ && done >= last_ + kStep) {
      last_ = done;
      progress_(done, total_);
    }
  }
  // The end: `done` may pass the total a stream did not know.
  void Finished(std::uint64_t done) {
    if (progress_) progress_(done, std::max(total_, done));
  }
  void Finished() { Finished(total_); }

 private:
  const ScanProgress& progress_;
  std::uint64_t total_;
  std::uint64_t last_ = 0;
};

}  // namespace slx
