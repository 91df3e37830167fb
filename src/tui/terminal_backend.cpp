#include "tui/terminal_backend.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cwchar>
#include <deque>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

#include "tui/input_translator.h"
#include "tui/text.h"

namespace slx {

namespace {

// Signal handlers can reach nothing but objects of static storage; these are the only ones, and
// a handler only sets the flags (the crash handler also reads the saved modes).
volatile std::sig_atomic_t g_terminate_signal = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_have_saved_modes = 0;
struct termios g_saved_modes;

constexpr char kMouseOn[] = "\033[?1000h\033[?1002h\033[?1006h";
constexpr char kMouseOff[] = "\033[?1006l\033[?1002l\033[?1000l";
// What a crash leaves behind: mouse reports off, colours reset, cursor shown, main screen back.
constexpr char kCrashReset[] = "\033[?1006l\033[?1002l\033[?1000l\033[0m\033[?25h\033[?1049l\r\n";

constexpr int kTerminateSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT};

extern "C" void OnTerminate(int sig) { g_terminate_signal = sig; }
extern "C" void OnResize(int) { g_resized = 1; }
extern "C" void OnCrash(int sig) {
  if (g_have_saved_modes) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
  [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, kCrashReset, sizeof kCrashReset - 1);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void WriteAll(const char* s) {
  std::size_t len = std::strlen(s);
  while (len > 0) {
    const ssize_t n = write(STDOUT_FILENO, s, len);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    s += n;
    len -= static_cast<std::size_t>(n);
  }
}

// Whole milliseconds from `from` to `to` (negative when `to` is earlier).
int ElapsedMs(std::chrono::steady_clock::time_point from,
              std::chrono::steady_clock::time_point to) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

// The classic colour order (blue = 1, red = 4) mapped to the curses one.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

struct TTerminalBackend::Impl {
  SCREEN* screen = nullptr;
  bool active = false;  // curses mode on (between InitVideo and DoneVideo)
  bool utf8 = false;
  bool colors = false;
  bool full_colors = false;  // 16 foreground and background colours
  TPoint size{80, 25};
  TScreen last;  // the frame on the terminal, for drawing only what changed
  bool last_valid = false;
  int cursor_state = -1;
  TInputTranslator translator;
  std::deque<TEvent> queue;
  std::chrono::steady_clock::time_point last_input = std::chrono::steady_clock::now();
  struct sigaction old_actions[16] = {};
  int old_signals[16] = {};
  int old_count = 0;

  void InstallSignals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    const auto install = [&](int sig, void (*handler)(int), int flags) {
      sa.sa_handler = handler;
      sa.sa_flags = flags;  // no SA_RESTART: a signal must wake poll()
      if (old_count < 16 && sigaction(sig, &sa, &old_actions[old_count]) == 0)
        old_signals[old_count++] = sig;
    };
    for (int sig : kTerminateSignals) install(sig, OnTerminate, 0);
    install(SIGWINCH, OnResize, 0);
    for (int sig : kCrashSignals) install(sig, OnCrash, SA_RESETHAND);
  }

  void RestoreSignals() {
    for (int i = old_count - 1; i >= 0; --i) sigaction(old_signals[i], &old_actions[i], nullptr);
    old_count = 0;
  }

  void InitColors() {
    colors = has_colors();
    if (!colors) return;
    start_color();
    full_colors = COLORS >= 16 && COLOR_PAIRS >= 257;
    if (full_colors) {
      for (int bg = 0; bg < 16; ++bg)
        for (int fg = 0; fg < 16; ++fg)
          init_pair(static_cast<short>(1 + fg + 16 * bg),
                    static_cast<short>(kCursesColor[fg & 7] + (fg & 8)),
                    static_cast<short>(kCursesColor[bg & 7] + (bg & 8)));
    } else {
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 8; ++fg)
          init_pair(static_cast<short>(1 + fg + 8 * bg), kCursesColor[fg], kCursesColor[bg]);
    }
  }

  short PairFor(TAttr attr, attr_t& extra) const {
    const int fg = Foreground(attr);
    const int bg = Background(attr);
    if (!colors) {
      extra = bg >= 7 || bg == 2 || bg == 3 ? A_REVERSE : A_NORMAL;
      return 0;
    }
    if (full_colors) return static_cast<short>(1 + fg + 16 * bg);
    extra = (fg & 8) ? A_BOLD : A_NORMAL;
    return static_cast<short>(1 + (fg & 7) + 8 * (bg & 7));
  }

  TPoint QuerySize() const {
    struct winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
      return {ws.ws_col, ws.ws_row};
    return {COLS, LINES};
  }

  void Start() {
    reset_prog_mode();
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);  // we decode the bytes ourselves
    meta(stdscr, TRUE);
    typeahead(-1);  // never let pending input cut a frame short
    leaveok(stdscr, FALSE);
    clearok(curscr, TRUE);
    const TPoint s = QuerySize();
    if (s.x != COLS || s.y != LINES) resizeterm(s.y, s.x);
    size = {COLS, LINES};
    last_valid = false;
    cursor_state = -1;
    refresh();
    WriteAll(kMouseOn);
    active = true;
  }

  void Stop() {
    if (!active) return;
    WriteAll(kMouseOff);
    curs_set(1);
    endwin();
    active = false;
  }

  void PutCell(int x, int y, const TCell& cell) {
    wchar_t wc[2] = {static_cast<wchar_t>(cell.Ch), 0};
    if (!utf8) {
      wc[0] = static_cast<wchar_t>(AsciiFallback(cell.Ch));
    } else if (wcwidth(wc[0]) != 1) {
      wc[0] = L'?';  // a double-width or unprintable character would shift the row
    }
    attr_t extra = A_NORMAL;
    const short pair = PairFor(cell.Attr, extra);
    cchar_t cc;
    setcchar(&cc, wc, extra, pair, nullptr);
    mvadd_wch(y, x, &cc);  // the bottom-right cell reports ERR but is drawn
  }
};

TTerminalBackend::TTerminalBackend() : impl_(std::make_unique<Impl>()) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw TTerminalUnavailable("standard input and output must be a terminal");
  if (tcgetattr(STDIN_FILENO, &g_saved_modes) == 0) g_have_saved_modes = 1;
  const char* codeset = nl_langinfo(CODESET);
  impl_->utf8 = codeset && std::strcmp(codeset, "UTF-8") == 0;
  impl_->screen = newterm(nullptr, stdout, stdin);
  if (!impl_->screen) {
    const char* term = std::getenv("TERM");
    throw TTerminalUnavailable(std::string("cannot use the terminal type '") + (term ? term : "") +
                               "'");
  }
  set_term(impl_->screen);
  g_terminate_signal = 0;
  g_resized = 0;
  impl_->InstallSignals();
  impl_->InitColors();
  impl_->Start();
}

TTerminalBackend::~TTerminalBackend() { Shutdown(); }

void TTerminalBackend::Shutdown() {
  if (!impl_->screen) return;
  impl_->Stop();
  delscreen(impl_->screen);
  impl_->screen = nullptr;
  if (g_have_saved_modes) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
  impl_->RestoreSignals();
  g_have_saved_modes = 0;
}

bool TTerminalBackend::Utf8() const { return impl_->utf8; }

TPoint TTerminalBackend::ScreenSize() const { return impl_->size; }

void TTerminalBackend::Flush(const TScreen& screen, bool force) {
  Impl& m = *impl_;
  if (!m.active) return;
  const bool same_size =
      m.last_valid && m.last.Width() == screen.Width() && m.last.Height() == screen.Height();
  const int w = std::min(screen.Width(), COLS);
  const int h = std::min(screen.Height(), LINES);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (force || !same_size || !(m.last.At(x, y) == screen.At(x, y)))
        m.PutCell(x, y, screen.At(x, y));
  if (force) clearok(curscr, TRUE);
  const int want = screen.CursorVisible() ? 1 : 0;
  if (want != m.cursor_state) {
    curs_set(want);
    m.cursor_state = want;
  }
  if (want) move(screen.Cursor().y, screen.Cursor().x);
  refresh();
  m.last = screen;
  m.last_valid = true;
}

std::optional<TEvent> TTerminalBackend::WaitEvent(int timeout_ms) {
  Impl& m = *impl_;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (const int sig = g_terminate_signal; sig != 0) throw TTerminateRequest(sig);
    if (g_resized) {
      g_resized = 0;
      const TPoint s = m.QuerySize();
      resizeterm(s.y, s.x);
      m.size = {COLS, LINES};
      m.last_valid = false;
      return ResizeEvent(m.size.x, m.size.y);
    }
    if (!m.queue.empty()) {
      TEvent e = m.queue.front();
      m.queue.pop_front();
      return e;
    }
    const auto now = Clock::now();
    // Until the deadline, rounded up; while a sequence is pending, until its Esc timeout ends
    // instead: the loop does not return before that. A wait cut short of either would spin.
    int wait = m.translator.Pending()
                   ? TInputTranslator::kEscTimeoutMs - ElapsedMs(m.last_input, now)
                   : static_cast<int>(
                         std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
    if (wait < 0) wait = 0;
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    const int r = poll(&p, 1, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw TTerminateRequest(SIGHUP);
    }
    const auto after = Clock::now();
    const int elapsed = ElapsedMs(m.last_input, after);
    std::vector<TEvent> events;
    if (r > 0) {
      char buf[512];
      const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
        throw TTerminateRequest(SIGHUP);  // the terminal went away
      if (n > 0) {
        events = m.translator.Feed(std::string_view(buf, static_cast<std::size_t>(n)), elapsed);
        m.last_input = after;
      }
    } else if (m.translator.Pending() && elapsed >= TInputTranslator::kEscTimeoutMs) {
      events = m.translator.Feed({}, elapsed);
      m.last_input = after;
    }
    for (const TEvent& e : events) m.queue.push_back(e);
    if (!m.queue.empty()) continue;
    if (Clock::now() >= deadline && !m.translator.Pending()) return std::nullopt;
  }
}

bool TTerminalBackend::TerminationRequested() const { return g_terminate_signal != 0; }

void TTerminalBackend::DoneVideo() { impl_->Stop(); }

void TTerminalBackend::InitVideo() {
  if (!impl_->active && impl_->screen) impl_->Start();
}

void TTerminalBackend::DoneEvents() { impl_->queue.clear(); }

void TTerminalBackend::InitEvents() {
  impl_->queue.clear();
  impl_->translator = TInputTranslator{};
}

}  // namespace slx
