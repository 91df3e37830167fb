// The shortest decimal text of a double that reads back as it, as std::to_chars gives it, found
// quickly for the values the catalogues and tables mostly hold: decimals of a few places.
#pragma once

namespace slx {

// The longest text it writes: "-2.2250738585072014e-308".
inline constexpr int kMaxShortestRealText = 24;

// Writes the text of finite `x` at `out` (room for kMaxShortestRealText bytes) and returns its
// end: byte for byte what std::to_chars(out, end, x) writes.
char* PutShortestReal(char* out, double x);

}  // namespace slx
