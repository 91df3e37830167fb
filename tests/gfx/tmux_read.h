// Reading tmux passthroughs back in the tests, as tmux reads them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace slx::test {

struct TmuxStream {
  std::vector<std::string> passthroughs;  // each body as the terminal outside receives it
  std::string tmux;                       // the bytes outside any passthrough: tmux's own
};

// The body of "ESC P tmux;" runs to the first ESC that is not doubled (it starts the ST); a
// doubled ESC is one ESC.
inline TmuxStream SplitTmux(std::string_view bytes) {
  TmuxStream stream;
  while (!bytes.empty()) {
    const std::size_t start = bytes.find("\x1bPtmux;");
    stream.tmux.append(bytes.substr(0, start));
    if (start == std::string_view::npos) break;
    bytes.remove_prefix(start + 7);
    std::string body;
    bool ended = false;
    while (!ended) {
      if (bytes.empty()) {
        ADD_FAILURE() << "a passthrough without its end";
        return stream;
      }
      if (bytes[0] != '\x1b') {
        body += bytes[0];
        bytes.remove_prefix(1);
      } else if (bytes.size() >= 2 && bytes[1] == '\x1b') {
        body += '\x1b';
        bytes.remove_prefix(2);
      } else {
        EXPECT_TRUE(bytes.size() >= 2 && bytes[1] == '\\') << "a single ESC inside a passthrough";
        bytes.remove_prefix(2);
        ended = true;
      }
    }
    stream.passthroughs.push_back(body);
  }
  return stream;
}

}  // namespace slx::test
