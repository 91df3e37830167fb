// The one-time query of what a terminal can show: device attributes (sixel) and the kitty
// graphics protocol.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "term/terminal.h"

namespace slx {

// What the terminal said to the graphics queries.
struct TProbeReply {
  bool Answered = false;  // the primary device attributes arrived: nothing more will come
  bool Kitty = false;     // the kitty graphics query was answered with OK
  bool Sixel = false;     // the device attributes list 4 (sixel graphics)
  std::string Rest;       // everything else: keys typed meanwhile, in order
};

// The bytes sent: a kitty graphics query (a=q, answered only by terminals that have the protocol)
// followed by a primary device attributes request, which every terminal answers.
inline constexpr std::string_view kProbeQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";

// Reads the replies out of what the terminal sent after kProbeQuery. Pure.
TProbeReply ParseProbeReply(std::string_view bytes);

// Sends kProbeQuery and collects the answer until the device attributes arrive or `timeout`
// passes. The terminal must be in raw mode.
TProbeReply ProbeTerminal(TTerminal& terminal, std::chrono::milliseconds timeout);

}  // namespace slx
