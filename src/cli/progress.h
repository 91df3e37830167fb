// A progress bar on standard error, drawn only when standard error is a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace slx {

class ProgressBar {
 public:
  explicit ProgressBar(std::string label);  // shown iff stderr is a terminal
  ~ProgressBar();                           // clears the bar's line
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Update(std::uint64_t done, std::uint64_t total);

 private:
  std::string label_;
  bool shown_;
  int last_ = -1;  // the percentage drawn last
};

}  // namespace slx
