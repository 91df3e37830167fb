// Whether the scan takes its AVX2 steps: the search for line ends and the four fields of a line
// read together. They are taken when the CPU has AVX2, unless SIDERALUX_PLAIN_SCAN is set (to
// anything but an empty text): then the scan takes the plain steps, which give the same values,
// as on a CPU without AVX2. The core tests run once each way.
#pragma once

namespace slx {

// Decided once per process, at the first call.
bool UseAvx2Steps();

}  // namespace slx
