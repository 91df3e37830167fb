#include "term/signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

namespace slx {
namespace {

// Signal handlers reach nothing but objects of static storage: these. The handlers read them and
// set the flags; everything else writes them only from the normal flow of the program.

// How to give a held terminal back and take it again. Two slots: a new record is written into
// the unused one and then published by switching g_current, so a handler never sees half of one.
struct HeldRecord {
  int InFd = -1;
  int OutFd = -1;
  termios Shell{};
  termios Held{};
  char Enter[128] = {};
  std::size_t EnterLen = 0;
  char Leave[128] = {};
  std::size_t LeaveLen = 0;
};
HeldRecord g_records[2];
std::atomic<int> g_current{-1};  // the slot in force, -1 when nothing is held

volatile std::sig_atomic_t g_termination = 0;  // the requesting signal
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_stopping = 0;  // inside the stop handler
std::atomic<std::uint32_t> g_continues{0};
int g_wake[2] = {-1, -1};
unsigned g_request_grace = kUnheededRequestSeconds;

static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "handlers need lock-free atomics");

int g_scopes = 0;
struct Saved {
  int Sig;
  struct sigaction Action;
};
std::vector<Saved> g_saved;  // the dispositions before the outermost scope

constexpr int kRequestSignals[] = {SIGTERM, SIGHUP, SIGINT};
// Every signal whose default action ends the process, besides the requests (the real-time
// signals are added when installing). The synchronous faults among them get a handler whatever
// was there (ignoring them does not stop the fault; a sanitizer's report would stay on the
// alternate screen); the others only where the default was in force.
constexpr int kFatalSignals[] = {
    SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE,   SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr int kFaultSignals[] = {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

void WriteRaw(int fd, const char* bytes, std::size_t len) {
  while (len > 0) {
    const ssize_t n = write(fd, bytes, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    len -= static_cast<std::size_t>(n);
  }
}

void Wake() {
  const int saved = errno;
  if (g_wake[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_wake[1], &byte, 1);  // full pipe: already woken
  }
  errno = saved;
}

void GiveBack(int slot) {
  const HeldRecord& r = g_records[slot];
  WriteRaw(r.OutFd, r.Leave, r.LeaveLen);
  tcsetattr(r.InFd, TCSANOW, &r.Shell);
}

void TakeAgain(int slot) {
  const HeldRecord& r = g_records[slot];
  tcsetattr(r.InFd, TCSANOW, &r.Held);
  WriteRaw(r.OutFd, r.Enter, r.EnterLen);
}

void SetHandler(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = handler;
  sa.sa_flags = 0;  // no SA_RESTART: a signal must wake poll()
  sigaction(sig, &sa, nullptr);
}

void Unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

extern "C" void OnFatal(int sig) {
  // The alarm of a request left unheeded: the program ends as that request asked.
  if (sig == SIGALRM && g_termination != 0) sig = g_termination;
  if (const int slot = g_current.load(); slot >= 0) GiveBack(slot);
  SetHandler(sig, SIG_DFL);
  Unblock(sig);
  raise(sig);
}

extern "C" void OnRequest(int sig) {
  if (g_termination != 0) {  // asked twice: no more waiting for the program to wind down
    OnFatal(sig);
    return;
  }
  g_termination = sig;
  // The program winds down within a fraction of a second; one stuck in a call that never returns
  // (an X server that stopped answering, the terminal gone) would never end: the alarm ends it.
  if (g_request_grace > 0) alarm(g_request_grace);
  Wake();
}

extern "C" void OnResize(int) {
  g_resized = 1;
  Wake();
}

extern "C" void OnStop(int) {
  const int saved = errno;
  g_stopping = 1;
  if (const int slot = g_current.load(); slot >= 0) GiveBack(slot);
  SetHandler(SIGTSTP, SIG_DFL);
  Unblock(SIGTSTP);
  raise(SIGTSTP);  // the process stops here until SIGCONT
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  SetHandler(SIGTSTP, OnStop);
  if (const int slot = g_current.load(); slot >= 0) TakeAgain(slot);
  g_stopping = 0;
  g_continues.fetch_add(1);
  Wake();
  errno = saved;
}

extern "C" void OnContinue(int) {
  if (g_stopping) return;  // the stop handler takes the terminal again itself
  const int saved = errno;
  // Stopped by SIGSTOP (or a stop signal not ours): the shell may have changed the modes.
  if (const int slot = g_current.load(); slot >= 0) TakeAgain(slot);
  g_continues.fetch_add(1);
  Wake();
  errno = saved;
}

bool Contains(const int* begin, const int* end, int sig) {
  for (const int* p = begin; p != end; ++p)
    if (*p == sig) return true;
  return false;
}

// Which earlier disposition a handler of ours replaces.
enum class Over : std::uint8_t {
  Default,           // only the default action: another's handler or an "ignore" stays
  DefaultOrIgnored,  // the default action or "ignore"
  Anything,          // whatever it was (a fault must restore the terminal, even under a sanitizer)
};

void Install(int sig, void (*handler)(int), Over over) {
  struct sigaction old;
  if (sigaction(sig, nullptr, &old) != 0) return;
  const bool is_default = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL;
  const bool is_ignored = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN;
  if (over == Over::Default && !is_default) return;
  if (over == Over::DefaultOrIgnored && !is_default && !is_ignored) return;
  g_saved.push_back({sig, old});
  SetHandler(sig, handler);
}

void CopyBytes(const std::string& from, char (&to)[128], std::size_t& len) {
  len = std::min(from.size(), sizeof to);
  std::memcpy(to, from.data(), len);
}

}  // namespace

std::string EnterSequence(const TScreenModes& modes) {
  std::string s;
  if (modes.AlternateScreen) s += "\x1b[?1049h";
  if (modes.CursorHidden) s += "\x1b[?25l";
  if (modes.AutowrapOff) s += "\x1b[?7l";
  if (modes.Mouse) s += "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
  if (modes.Pointer) s += "\x1b[?1003h\x1b[?1006h";
  if (modes.Pointer && modes.PointerPixels) s += "\x1b[?1016h";
  return s;
}

std::string LeaveSequence(const TScreenModes& modes) {
  std::string s;
  if (modes.Pointer) s += "\x1b[?1016l\x1b[?1006l\x1b[?1003l";
  if (modes.Mouse) s += "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
  s += "\x1b[0m\x1b[?7h\x1b[?25h";
  if (modes.AlternateScreen) s += "\x1b[?1049l";
  return s;
}

TSignalScope::TSignalScope() {
  if (g_scopes++ > 0) return;
  g_termination = 0;
  g_resized = 0;
  if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  g_saved.clear();
  for (int sig : kRequestSignals) Install(sig, OnRequest, Over::Default);
  for (int sig : kFatalSignals) {
    const bool fault = Contains(std::begin(kFaultSignals), std::end(kFaultSignals), sig);
    Install(sig, OnFatal, fault ? Over::Anything : Over::Default);
  }
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Install(sig, OnFatal, Over::Default);
  Install(SIGTSTP, OnStop, Over::Default);
  Install(SIGCONT, OnContinue, Over::DefaultOrIgnored);
  Install(SIGWINCH, OnResize, Over::DefaultOrIgnored);
}

TSignalScope::~TSignalScope() {
  if (--g_scopes > 0) return;
  if (g_termination != 0) alarm(0);  // the request was heeded: the handlers go now
  g_current = -1;
  for (auto it = g_saved.rbegin(); it != g_saved.rend(); ++it)
    sigaction(it->Sig, &it->Action, nullptr);
  g_saved.clear();
  for (int& fd : g_wake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void HoldTerminal(int in_fd, int out_fd, const termios& shell, const termios& held,
                  const TScreenModes& screen) {
  const int slot = g_current.load() == 0 ? 1 : 0;
  HeldRecord& r = g_records[slot];
  r.InFd = in_fd;
  r.OutFd = out_fd;
  r.Shell = shell;
  r.Held = held;
  CopyBytes(EnterSequence(screen), r.Enter, r.EnterLen);
  CopyBytes(LeaveSequence(screen), r.Leave, r.LeaveLen);
  g_current = slot;
}

void ReleaseTerminal() { g_current = -1; }

void SetUnheededRequestGrace(unsigned seconds) { g_request_grace = seconds; }

bool TerminationRequested() { return g_termination != 0; }

int TerminationSignal() { return g_termination; }

std::uint32_t ContinueCount() { return g_continues.load(); }

bool TakeResize() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

int WakeFd() { return g_wake[0]; }

void DrainWakeFd() {
  if (g_wake[0] < 0) return;
  char buffer[64];
  while (read(g_wake[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace slx
