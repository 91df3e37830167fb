#include "tui/ncurses_backend.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

#include "term/signals.h"
#include "term/terminal_device.h"
#include "tui/input_events.h"
#include "tui/text.h"

namespace slx {

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// What the text interface switches on besides the modes that curses sets.
constexpr TScreenModes kTextScreen{
    .AlternateScreen = true, .Mouse = true, .CursorHidden = true, .AutowrapOff = false};

// The classic colour order (blue = 1, red = 4) mapped to the curses one.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

struct TNcursesBackend::Impl {
  // Before curses starts: with handlers in place, curses installs none of its own (its stop
  // handler would repaint the desktop over a graphics view).
  TSignalScope Signals;
  std::unique_ptr<TTerminalDevice> Terminal;  // reads and the size; curses writes the screen
  termios ShellModes{};                       // the modes found at start, given back at the end
  bool HaveShellModes = false;
  SCREEN* Screen = nullptr;
  bool Active = false;  // curses mode on (between InitVideo and DoneVideo)
  bool Utf8 = false;
  bool Colors = false;
  bool FullColors = false;  // 16 foreground and background colours
  TPoint Size{80, 25};
  TScreen Last;  // the frame on the terminal, for drawing only what changed
  bool LastValid = false;
  int CursorState = -1;
  TInputEvents Input;
  std::deque<TEvent> Queue;
  Clock::time_point LastFeed = Clock::now();
  std::uint32_t Continues = 0;  // ContinueCount() when the screen was last ours

  void InitColors() {
    Colors = has_colors();
    if (!Colors) return;
    start_color();
    FullColors = COLORS >= 16 && COLOR_PAIRS >= 257;
    if (FullColors) {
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
    const int fg = static_cast<int>(Foreground(attr));
    const int bg = static_cast<int>(Background(attr));
    if (!Colors) {
      extra = bg >= 7 || bg == 2 || bg == 3 ? A_REVERSE : A_NORMAL;
      return 0;
    }
    if (FullColors) return static_cast<short>(1 + fg + 16 * bg);
    extra = (fg & 8) ? A_BOLD : A_NORMAL;
    return static_cast<short>(1 + (fg & 7) + 8 * (bg & 7));
  }

  TPoint QuerySize() const {
    const TTermSize s = WindowSize(STDOUT_FILENO);
    return {s.Cols, s.Rows};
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
    Size = {COLS, LINES};
    LastValid = false;
    CursorState = -1;
    refresh();
    Terminal->Write(EnterSequence({.Mouse = true}));
    Active = true;
    Continues = ContinueCount();
    termios held{};
    if (HaveShellModes && tcgetattr(STDIN_FILENO, &held) == 0)
      HoldTerminal(STDIN_FILENO, STDOUT_FILENO, ShellModes, held, kTextScreen);
  }

  void Stop() {
    if (!Active) return;
    Terminal->Write(LeaveSequence({.Mouse = true}));
    curs_set(1);
    endwin();
    ReleaseTerminal();
    Active = false;
  }

  void PutCell(int x, int y, const TCell& cell) {
    wchar_t wc[2] = {static_cast<wchar_t>(cell.Ch), 0};
    if (!Utf8) {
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

TNcursesBackend::TNcursesBackend() : impl_(std::make_unique<Impl>()) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw TTerminalUnavailable("standard input and output must be a terminal");
  std::string reason;
  impl_->Terminal = TTerminalDevice::Adopt(STDIN_FILENO, STDOUT_FILENO, reason);
  if (!impl_->Terminal) throw TTerminalUnavailable(reason);
  impl_->HaveShellModes = tcgetattr(STDIN_FILENO, &impl_->ShellModes) == 0;
  const char* codeset = nl_langinfo(CODESET);
  impl_->Utf8 = codeset && std::strcmp(codeset, "UTF-8") == 0;
  const char* term = std::getenv("TERM");
  const std::string unusable =
      std::string("cannot use the terminal type '") + (term ? term : "") + "'";
  impl_->Screen = newterm(nullptr, stdout, stdin);
  if (!impl_->Screen) throw TTerminalUnavailable(unusable);
  set_term(impl_->Screen);
  // A terminal that cannot put the cursor at a cell (TERM=dumb) would show one line of the
  // screen; it is refused like a type that is not known at all.
  const char* cup = tigetstr("cup");
  // (char*)-1 is terminfo's "not a string capability".
  if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    delscreen(impl_->Screen);
    impl_->Screen = nullptr;
    // Starting curses already switched echo and line editing off.
    if (impl_->HaveShellModes) tcsetattr(STDIN_FILENO, TCSANOW, &impl_->ShellModes);
    throw TTerminalUnavailable(unusable);
  }
  impl_->InitColors();
  impl_->Start();
}

TNcursesBackend::~TNcursesBackend() { Shutdown(); }

void TNcursesBackend::Shutdown() {
  if (!impl_->Screen) return;
  impl_->Stop();
  delscreen(impl_->Screen);
  impl_->Screen = nullptr;
  if (impl_->HaveShellModes) tcsetattr(STDIN_FILENO, TCSANOW, &impl_->ShellModes);
}

bool TNcursesBackend::Utf8() const { return impl_->Utf8; }

TPoint TNcursesBackend::ScreenSize() const { return impl_->Size; }

void TNcursesBackend::Flush(const TScreen& screen, bool force) {
  Impl& m = *impl_;
  if (!m.Active) return;
  const bool same_size =
      m.LastValid && m.Last.Width() == screen.Width() && m.Last.Height() == screen.Height();
  const int w = std::min(screen.Width(), COLS);
  const int h = std::min(screen.Height(), LINES);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (force || !same_size || !(m.Last.At(x, y) == screen.At(x, y)))
        m.PutCell(x, y, screen.At(x, y));
  if (force) clearok(curscr, TRUE);
  const int want = screen.CursorVisible() ? 1 : 0;
  if (want != m.CursorState) {
    curs_set(want);
    m.CursorState = want;
  }
  if (want) move(screen.Cursor().y, screen.Cursor().x);
  refresh();
  m.Last = screen;
  m.LastValid = true;
}

std::optional<TEvent> TNcursesBackend::WaitEvent(int timeout_ms) {
  Impl& m = *impl_;
  const auto deadline = Clock::now() + milliseconds(timeout_ms);
  for (;;) {
    if (const int sig = TerminationSignal(); sig != 0) throw TTerminateRequest(sig);
    if (const std::uint32_t c = ContinueCount(); c != m.Continues) {
      m.Continues = c;  // back from a stop: the shell had the screen meanwhile
      if (m.Active && m.LastValid) {
        m.CursorState = -1;
        const TScreen shown = m.Last;
        Flush(shown, true);
      }
    }
    if (TakeResize()) {
      const TPoint s = m.QuerySize();
      resizeterm(s.y, s.x);
      m.Size = {COLS, LINES};
      m.LastValid = false;
      return ResizeEvent(m.Size.x, m.Size.y);
    }
    if (!m.Queue.empty()) {
      TEvent e = m.Queue.front();
      m.Queue.pop_front();
      return e;
    }
    // Until the deadline, rounded up; while a sequence is pending, until its Esc timeout ends
    // instead: the loop does not return before that. A wait cut short of either would spin.
    const std::optional<milliseconds> left = m.Input.TimeLeft();
    const milliseconds wait =
        left ? *left : std::chrono::ceil<milliseconds>(deadline - Clock::now());
    bool closed = false;
    const std::string bytes = m.Terminal->Read(std::max(wait, milliseconds{0}), closed);
    if (closed) throw TTerminateRequest(SIGHUP);  // the terminal went away
    const auto now = Clock::now();
    const auto elapsed = std::chrono::duration_cast<milliseconds>(now - m.LastFeed);
    m.LastFeed = now;
    for (const TEvent& e : m.Input.Feed(bytes, elapsed)) m.Queue.push_back(e);
    if (!m.Queue.empty()) continue;
    if (Clock::now() >= deadline && !m.Input.Pending()) return std::nullopt;
  }
}

bool TNcursesBackend::TerminationRequested() const { return slx::TerminationRequested(); }

void TNcursesBackend::DoneVideo() { impl_->Stop(); }

void TNcursesBackend::InitVideo() {
  if (!impl_->Active && impl_->Screen) impl_->Start();
}

void TNcursesBackend::DoneEvents() { impl_->Queue.clear(); }

void TNcursesBackend::InitEvents() {
  impl_->Queue.clear();
  impl_->Input = TInputEvents{};
  impl_->LastFeed = Clock::now();
}

}  // namespace slx
