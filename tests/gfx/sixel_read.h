// Reading sixel frames back in the tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace slx::test {

// A sixel reader for the checks: palette definitions (RGB percent), colour selection, repeats,
// carriage returns and band feeds.
struct SixelPicture {
  int width = 0;  // from the raster attributes
  int height = 0;
  std::map<int, std::array<int, 3>> palette;  // register -> RGB percent
  std::map<std::pair<int, int>, int> pixels;  // (x, y) -> colour register
  // Starts at 1 because ReadSixel adds one for each band feed, which separates two bands: a
  // picture without a feed is one band.
  int bands = 1;
};

// Reads decimal digits from i and leaves i on the first character that is not one. With no digit
// there it returns 0 and i does not move.
inline int Number(const std::string& s, std::size_t& i) {
  int n = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
    n = n * 10 + (s[i++] - '0');
  return n;
}

// Walks the data once, keeping the current colour, column and top row of the band as its state.
// Failures are reported through the test framework, and the picture read so far is still returned.
inline SixelPicture ReadSixel(const std::string& s) {
  SixelPicture pic;
  std::size_t i = s.find("\x1bP");
  EXPECT_NE(i, std::string::npos);
  i = s.find('q', i);
  EXPECT_NE(i, std::string::npos);
  ++i;
  int color = 0;
  int x = 0;
  int top = 0;
  while (i < s.size() && s[i] != '\x1b') {
    const char c = s[i];
    if (c == '"') {
      ++i;
      std::vector<int> a;
      while (true) {
        a.push_back(Number(s, i));
        if (i < s.size() && s[i] == ';') {
          ++i;
          continue;
        }
        break;
      }
      if (a.size() == 4) {
        pic.width = a[2];
        pic.height = a[3];
      }
    } else if (c == '#') {
      ++i;
      color = Number(s, i);
      // A number alone selects a register. With parameters, as in #4;2;67;0;0, it also defines it:
      // mode 2, then red, green and blue.
      if (i < s.size() && s[i] == ';') {
        ++i;
        const int mode = Number(s, i);
        std::array<int, 3> v{};
        for (int& part : v) {
          EXPECT_EQ(s[i], ';');
          ++i;
          part = Number(s, i);
        }
        EXPECT_EQ(mode, 2) << "RGB colours expected";
        pic.palette[color] = v;
      }
    } else if (c == '!' || (c >= '?' && c <= '~')) {
      int count = 1;
      if (c == '!') {
        ++i;
        count = Number(s, i);
      }
      // A sixel is its character minus '?', with bit 0 as the top row. In !7@ the value is 1, so
      // seven pixels of the band's top row are set.
      const int bits = s[i] - '?';
      for (int k = 0; k < count; ++k, ++x)
        for (int b = 0; b < 6; ++b)
          if (bits & (1 << b)) pic.pixels[{x, top + b}] = color;
      ++i;
    } else if (c == '$') {
      // Returning to the first column without leaving the band lets the next colour be laid over
      // the same six rows.
      x = 0;
      ++i;
    } else if (c == '-') {
      x = 0;
      top += 6;
      ++pic.bands;
      ++i;
    } else {
      ADD_FAILURE() << "unexpected byte " << int{static_cast<unsigned char>(c)} << " at " << i;
      break;
    }
  }
  EXPECT_TRUE(s.substr(i) == "\x1b\\") << "the frame ends with ST";
  return pic;
}

}  // namespace slx::test
