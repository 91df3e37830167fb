// The terminal as a device: raw mode, the alternate screen, the cursor and autowrap, writes,
// reads with a timeout, the window size. Each mode switched on is recorded with the one restore
// path (term/signals.h), so a signal gives the terminal back as well as the destructor does.
#pragma once

#include <termios.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "term/signals.h"

namespace slx {

// Terminal size in cells and, where the terminal tells, in pixels (0 when unknown).
struct TTermSize {
  int Cols = 0;
  int Rows = 0;
  int PixelWidth = 0;
  int PixelHeight = 0;
  friend bool operator==(const TTermSize&, const TTermSize&) = default;
};

// The size of the terminal on `fd`. A terminal that reports 0x0 (or none at all) counts as
// 80x24, the size every terminal starts with.
TTermSize WindowSize(int fd);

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
  const termios& Saved() const { return saved_; }
  const termios& Raw() const { return raw_; }

 private:
  int fd_ = -1;  // the tty in raw mode, -1 when not active
  termios saved_{};
  termios raw_{};
};

class TTerminalDevice {
 public:
  // The controlling terminal (/dev/tty); failing that, stdin and stdout if both are a terminal.
  static std::unique_ptr<TTerminalDevice> OpenControlling(std::string& reason);
  // A terminal on given descriptors, not owned (stdin for the offscreen keys, a pseudo-terminal in
  // tests). in_fd must be a tty.
  static std::unique_ptr<TTerminalDevice> Adopt(int in_fd, int out_fd, std::string& reason);

  struct TPassKey {  // only the factories above construct
   private:
    friend class TTerminalDevice;
    TPassKey() = default;
  };
  TTerminalDevice(TPassKey, int in_fd, int out_fd, int owned_fd);
  TTerminalDevice(const TTerminalDevice&) = delete;
  TTerminalDevice& operator=(const TTerminalDevice&) = delete;
  ~TTerminalDevice();

  // Raw mode: no echo, no line buffering, no signals from keys.
  bool EnterRaw(std::string& reason);
  // Alternate screen, cursor hidden, no autowrap (a picture reaching the last column must not
  // wrap), screen cleared.
  void EnterScreen();
  // Pointer reports, every motion in SGR form (in pixels with `pixels`, where the terminal offers
  // them), until Restore; recorded, so every signal's way out switches them off too. Needs the
  // screen entered.
  void EnablePointer(bool pixels);
  // Everything back: main screen, pointer reports off, cursor, autowrap, attributes, the saved
  // mode. Safe to call twice.
  void Restore();

  // Writes all of `bytes` in as few calls as the device takes; false if the terminal is gone.
  bool Write(std::string_view bytes);

  // Waits up to `timeout` (nullopt: without limit) and returns the bytes that arrived: empty when
  // the time ran out or a signal woke the wait (the caller looks at the flags of
  // term/signals.h then). `closed` is set when the terminal hung up or failed.
  std::string Read(std::optional<std::chrono::milliseconds> timeout, bool& closed);

  TTermSize Size() const;
  int InputFd() const { return in_fd_; }

 private:
  void Record();  // tells the restore path what is switched on now

  int in_fd_;
  int out_fd_;
  int owned_fd_;  // closed by the destructor; -1 when the descriptors are not ours
  TRawMode raw_;
  TScreenModes screen_;
  bool on_screen_ = false;  // the alternate screen is entered
};

}  // namespace slx
