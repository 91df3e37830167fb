// The one restore path: whoever holds the terminal (the text interface, a graphics view) records
// here how to give it back, and every way out and every pause uses that record.
//
//   SIGTERM, SIGHUP, SIGINT   a request: TerminationRequested() turns true and the waits wake; the
//                             program unwinds and gives the terminal back itself. A second one
//                             while the first is pending acts as below at once, and so does an
//                             alarm when the scope still stands kUnheededRequestSeconds later
//                             (a call that never returns: an X server that stopped answering).
//   every other signal whose default ends the process (SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
//   SIGPIPE, the crash signals, ...)
//                             the terminal is given back from the handler, then the signal is
//                             raised again with its default action, so the status is the usual.
//   SIGTSTP                   the terminal is given back (a clean shell), the process stops; on
//                             SIGCONT the terminal is taken again and ContinueCount() grows: the
//                             holder repaints what it showed.
//   SIGCONT (after SIGSTOP)   the same taking again and repaint.
//   SIGWINCH                  TakeResize() turns true once.
// The handlers only set flags, call tcsetattr and write prepared bytes (all async-signal-safe).
// A signal that was ignored, or had a handler of someone else's, when the handlers were installed
// is left so (except the faults: SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS).
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>

namespace slx {

// What a holder has switched on besides the terminal modes.
struct TScreenModes {
  bool AlternateScreen = false;
  bool Mouse = false;          // button, drag and SGR reports
  bool Pointer = false;        // every motion too (1003), in SGR reports
  bool PointerPixels = false;  // with Pointer: the reports in pixels (1016), where offered
  bool CursorHidden = false;
  bool AutowrapOff = false;
};

// The bytes that switch `modes` on, and the ones that give a clean shell back from them (mouse
// off, the pointer's reports off, attributes reset, autowrap on, cursor shown, main screen).
std::string EnterSequence(const TScreenModes& modes);
std::string LeaveSequence(const TScreenModes& modes);

// How long a request may go unheeded before the handlers end the process as it asked.
inline constexpr unsigned kUnheededRequestSeconds = 5;
// Another grace for the requests from now on (0: none); for tests.
void SetUnheededRequestGrace(unsigned seconds);

// Installs the handlers while alive (the first of nested scopes installs, the last puts the old
// dispositions back). The first also clears the flags of an earlier run.
class TSignalScope {
 public:
  TSignalScope();
  ~TSignalScope();
  TSignalScope(const TSignalScope&) = delete;
  TSignalScope& operator=(const TSignalScope&) = delete;
};

// Records that the terminal on `in_fd` / `out_fd` is held: `shell` are the modes to give back,
// `held` the ones to take again after a stop, `screen` what was switched on (written to out_fd).
// A second call replaces the record (a holder that switched something more on).
void HoldTerminal(int in_fd, int out_fd, const termios& shell, const termios& held,
                  const TScreenModes& screen);
// The holder gave the terminal back itself: nothing is left to restore.
void ReleaseTerminal();

// True once SIGTERM, SIGHUP or SIGINT asked the program to end. Cheap: one load of a flag; for
// long operations to look at often.
bool TerminationRequested();
// That signal; 0 while none came.
int TerminationSignal();

// Grows by one each time the process continued after a stop.
std::uint32_t ContinueCount();

// True once after each SIGWINCH.
bool TakeResize();

// Readable after any handled signal, so a poll() on the terminal wakes for it; -1 when no scope is
// alive. DrainWakeFd() empties it.
int WakeFd();
void DrainWakeFd();

}  // namespace slx
