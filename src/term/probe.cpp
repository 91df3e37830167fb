#include "term/probe.h"

#include <cctype>

namespace slx {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

TProbeReply ParseProbeReply(std::string_view bytes) {
  TProbeReply reply;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::string_view here = bytes.substr(i);
    if (here.starts_with("\x1b_G")) {
      const std::size_t end = here.find("\x1b\\");
      if (end == std::string_view::npos) {
        reply.Rest.append(here);  // cut short: not an answer we can read
        break;
      }
      const std::string_view body = here.substr(3, end - 3);  // "i=31;OK"
      const std::size_t semi = body.find(';');
      const std::string_view keys = body.substr(0, semi);
      const std::string_view message =
          semi == std::string_view::npos ? std::string_view{} : body.substr(semi + 1);
      if (keys.find("i=31") != std::string_view::npos && message.starts_with("OK"))
        reply.Kitty = true;
      i += end + 2;
      continue;
    }
    if (here.starts_with("\x1b[?")) {
      std::size_t j = 3;
      while (j < here.size() &&
             (std::isdigit(static_cast<unsigned char>(here[j])) || here[j] == ';'))
        ++j;
      if (j < here.size() && here[j] == 'c') {
        reply.Answered = true;
        // Attributes after the first (the conformance level): 4 is sixel graphics.
        std::size_t pos = 3;
        int index = 0;
        while (pos < j) {
          std::size_t next = here.find(';', pos);
          if (next == std::string_view::npos || next > j) next = j;
          if (index > 0 && here.substr(pos, next - pos) == "4") reply.Sixel = true;
          ++index;
          pos = next + 1;
        }
        i += j + 1;
        continue;
      }
    }
    reply.Rest.push_back(bytes[i]);
    ++i;
  }
  return reply;
}

TProbeReply ProbeTerminal(TTerminal& terminal, milliseconds timeout) {
  std::string received;
  if (!terminal.Write(kProbeQuery)) return {};
  const Clock::time_point deadline = Clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    bool closed = false;
    received += terminal.Read(left, closed);
    if (closed) break;
    if (ParseProbeReply(received).Answered) break;
  }
  return ParseProbeReply(received);
}

}  // namespace slx
