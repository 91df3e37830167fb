// The one-time query of what a terminal can show: device attributes (sixel) and the kitty
// graphics protocol.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "term/terminal_device.h"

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

// The device attributes request alone: what is asked of tmux itself, which has no kitty graphics
// and would take the kitty query for a pane title.
inline constexpr std::string_view kAttributesQuery = "\x1b[c";

// Reads the replies out of what the terminal sent after kProbeQuery. Pure.
TProbeReply ParseProbeReply(std::string_view bytes);

// Sends kProbeQuery and collects the answer until the device attributes arrive or `timeout`
// passes. The terminal must be in raw mode.
TProbeReply ProbeTerminal(TTerminalDevice& terminal, std::chrono::milliseconds timeout);

// --- Pictures through tmux ---------------------------------------------------------------------
// tmux hands the body of "ESC P tmux; ... ESC \" (every ESC in it doubled) to the terminal it runs
// in, when its allow-passthrough option is on (tmux 3.3 and later; older ones always do).

// tmux drops a passthrough longer than its input buffer, 1 MiB (tmux 3.3), as a whole.
inline constexpr std::size_t kTmuxPassthroughLimit = std::size_t{1} << 20;

// `sequences` as one passthrough. tmux writes each passthrough out in one piece but may put its
// own output between two of them, so a sequence must never be split over two: a long picture goes
// as several whole sequences, each wrapped on its own.
std::string WrapForTmux(std::string_view sequences);

enum class TPassthrough { Off, On, Unknown };

// What tmux says of the pane the program runs in.
struct TTmuxPane {
  TPassthrough Passthrough = TPassthrough::Unknown;  // Unknown: tmux could not be asked
  int Top = 0;   // rows of the terminal outside above the pane (a status line at the top included)
  int Left = 0;  // columns left of the pane
};

// The format asked of tmux, and the reading of its answer ("1 0 0 on bottom"). Pure.
inline constexpr std::string_view kTmuxPaneFormat =
    "#{allow-passthrough} #{pane_top} #{pane_left} #{status} #{status-position}";
TTmuxPane ParseTmuxPane(std::string_view answer);

// Asks the tmux server of this session (`program` display-message, run without a shell, its
// target `pane` if not empty) and waits at most `timeout` for its answer and its exit together;
// a program still running then is killed and reaped. A termination request (TerminationRequested)
// ends the wait at once, the answer unknown.
TTmuxPane AskTmux(const std::string& program, const std::string& pane,
                  std::chrono::milliseconds timeout);

// kProbeQuery wrapped for the terminal outside tmux. tmux answers none of it itself, so its
// device attributes reply (last, as terminals answer in order) comes from outside.
std::string TmuxProbeQuery();

// The pixel protocols to use and how they reach the screen.
struct TGraphicsChoice {
  bool Kitty = false;
  bool Sixel = false;
  std::optional<TTmuxPane> Tmux;  // set iff the protocols answered from outside tmux: send wrapped
  std::string Rest;               // keys typed during the queries, in order
};

// Whether the query is worth sending through tmux: inside tmux, passthrough not known to be off,
// and tmux itself showing no pixels (a tmux built with sixel answers the direct query).
bool ShouldProbeThroughTmux(bool in_tmux, TPassthrough passthrough, const TProbeReply& direct);

// The choice from the direct answer and, when one was asked, the answer from outside tmux (in
// `pane`). Pure.
TGraphicsChoice ChooseGraphics(const TProbeReply& direct, const TTmuxPane& pane,
                               const std::optional<TProbeReply>& outer);

// The whole query: the direct one (kAttributesQuery in tmux: a tmux built with sixel says so);
// then, when `ask_tmux` is given (the program runs in tmux) and the direct answer shows no
// pixels, tmux is asked and, unless its passthrough is off, the query is sent through it. Each
// query waits at most `timeout`.
TGraphicsChoice ProbeGraphics(TTerminalDevice& terminal, const std::function<TTmuxPane()>& ask_tmux,
                              std::chrono::milliseconds timeout);

}  // namespace slx
