// Reading kitty frames back in the tests: the graphics commands and their base64 payload.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace slx::test {

inline std::vector<std::uint8_t> FromBase64(const std::string& s) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> out;
  unsigned v = 0;
  int n = 0;
  for (const char c : s) {
    if (c == '=') break;
    const std::size_t d = digits.find(c);
    EXPECT_NE(d, std::string::npos) << "not base64: " << c;
    v = (v << 6) | static_cast<unsigned>(d);
    n += 6;
    if (n >= 8) {
      n -= 8;
      out.push_back(static_cast<std::uint8_t>(v >> n));
    }
  }
  return out;
}

struct Command {
  std::string keys;     // "a=T,f=100,..."
  std::string payload;  // after ';'
};

// The APC graphics commands in `bytes`, in order.
inline std::vector<Command> Commands(const std::string& bytes) {
  std::vector<Command> out;
  for (std::size_t at = bytes.find("\x1b_G"); at != std::string::npos;
       at = bytes.find("\x1b_G", at + 1)) {
    const std::size_t end = bytes.find("\x1b\\", at);
    EXPECT_NE(end, std::string::npos);
    const std::string body = bytes.substr(at + 3, end - at - 3);
    const std::size_t semi = body.find(';');
    out.push_back({body.substr(0, semi), semi == std::string::npos ? "" : body.substr(semi + 1)});
  }
  return out;
}

}  // namespace slx::test
