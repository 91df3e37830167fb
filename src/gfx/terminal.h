// The terminal as the terminal presenters use it: raw mode, alternate screen, reads with a
// timeout, the window size, and the one-time query of what the terminal can show.
//
// The text UI has released the terminal before a view starts; a TTerminal takes it, and its
// destructor gives it back exactly as found (mode, screen, cursor), also when a view ends by an
// exception.
#pragma once

#include <termios.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gfx/key_decoder.h"
#include "gfx/keys.h"

namespace slx {

// Terminal size in cells and, where the terminal tells, in pixels (0 when unknown).
struct TTermSize {
  int Cols = 0;
  int Rows = 0;
  int PixelWidth = 0;
  int PixelHeight = 0;
  friend bool operator==(const TTermSize&, const TTermSize&) = default;
};

// Switches a tty to raw mode for its lifetime and restores the saved mode afterwards.
class TRawMode {
 public:
  TRawMode() = default;
  TRawMode(const TRawMode&) = delete;
  TRawMode& operator=(const TRawMode&) = delete;
  ~TRawMode() { Restore(); }

  bool Enter(int fd, std::string& reason);
  void Restore();
  bool Active() const { return fd_ >= 0; }

 private:
  int fd_ = -1;  // the tty in raw mode, -1 when not active
  termios saved_{};
};

class TTerminal {
 public:
  // The controlling terminal (/dev/tty); failing that, stdin and stdout if both are a terminal.
  static std::unique_ptr<TTerminal> OpenControlling(std::string& reason);
  // A terminal on given descriptors, not owned (stdin for the offscreen keys, a pseudo-terminal in
  // tests). in_fd must be a tty.
  static std::unique_ptr<TTerminal> Adopt(int in_fd, int out_fd, std::string& reason);

  struct TPassKey {  // only the factories above construct
   private:
    friend class TTerminal;
    TPassKey() = default;
  };
  TTerminal(TPassKey, int in_fd, int out_fd, int owned_fd);
  TTerminal(const TTerminal&) = delete;
  TTerminal& operator=(const TTerminal&) = delete;
  ~TTerminal();

  // Raw mode: no echo, no line buffering, no signals from keys.
  bool EnterRaw(std::string& reason) { return raw_.Enter(in_fd_, reason); }
  // Alternate screen, cursor hidden, screen cleared.
  void EnterScreen();
  // Everything back: main screen, cursor, attributes, the saved mode. Safe to call twice.
  void Restore();

  // Writes all of `bytes` in as few calls as the device takes; false if the terminal is gone.
  bool Write(std::string_view bytes);

  // Waits up to `timeout` (nullopt: without limit) and returns the bytes that arrived: empty when
  // the time ran out. `closed` is set when the terminal hung up or failed.
  std::string Read(std::optional<std::chrono::milliseconds> timeout, bool& closed);

  TTermSize Size() const;
  int InputFd() const { return in_fd_; }

 private:
  int in_fd_;
  int out_fd_;
  int owned_fd_;  // closed by the destructor; -1 when the descriptors are not ours
  TRawMode raw_;
  bool on_screen_ = false;  // the alternate screen is entered
};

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

// Keys from a terminal: bytes through the decoder, a lone Esc after its timeout.
class TTerminalKeys {
 public:
  explicit TTerminalKeys(TTerminal& terminal) : terminal_(terminal) {}

  // Bytes that arrived before (during the probe), to be decoded first.
  void Preload(std::string_view bytes);

  // Blocks until the next key; a terminal that went away gives Esc. `idle` is called about every
  // kIdlePeriod while nothing arrives, and at once when a signal interrupts the wait (the
  // presenters look for a changed window size and a stop request there); when it returns false
  // the wait ends with Esc.
  static constexpr std::chrono::milliseconds kIdlePeriod{200};
  TKeyEvent Wait(const std::function<bool()>& idle);

 private:
  TTerminal& terminal_;
  TKeyDecoder decoder_;
  std::deque<TKeyEvent> ready_;
};

}  // namespace slx
