#pragma once
// ASCII case rules for names in files (column names, file names on a drive): locale-free, so a
// name matches the same way whatever the user's locale.
#include <algorithm>
#include <string_view>

namespace slx {

inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `a` and `b` are the same name but for the case of ASCII letters.
inline bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

}  // namespace slx
