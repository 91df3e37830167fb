#include "gfx/window_presenter.h"

#include <langinfo.h>

#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#ifdef SIDERALUX_HAVE_SDL2
#include <SDL.h>
#include <SDL_syswm.h>  // with Xlib's types
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#endif

namespace slx {

std::string WindowNotice(int columns, bool utf8) {
  // Esc ends both views (the map ends on any key); the keys typed here reach the view as well.
  const std::string_view text =
      utf8 ? "Zobrazení je v samostatném okně – Esc v okně nebo zde jej zavře"
           : "Zobrazeni je v samostatnem okne - Esc v okne nebo zde jej zavre";
  // Every character of it takes one cell: cut after `columns` characters.
  int shown = 0;
  std::size_t end = 0;
  for (; end < text.size(); ++end) {
    const bool starts_character = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
    if (starts_character && shown++ == columns) break;
  }
  return std::string(text.substr(0, end));
}

TWindowKeys::TWindowKeys(TWindowEvents& window, std::unique_ptr<TTerminalDevice> terminal,
                         std::string_view typed)
    : window_(window),
      terminal_(std::move(terminal)),
      utf8_(std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
  if (!terminal_) return;
  terminal_keys_ = std::make_unique<TTerminalKeys>(*terminal_);
  terminal_keys_->Preload(typed);
}

TWindowKeys::~TWindowKeys() { Close(); }

void TWindowKeys::Open() {
  ready_.clear();
  closed_ = false;
  if (!terminal_ || open_) return;
  std::string ignored;
  terminal_->EnterRaw(ignored);  // already raw when it came; again after a Close
  terminal_->EnterScreen();
  open_ = true;
  Paint();
}

void TWindowKeys::Paint() {
  continues_ = ContinueCount();
  size_ = terminal_->Size();
  terminal_->Write("\x1b[0m\x1b[2J\x1b[H" + WindowNotice(size_.Cols, utf8_));
}

void TWindowKeys::RepaintIfLost() {
  if (!open_) return;
  // Back from a stop the shell had the screen meanwhile; a new size may have moved the line.
  if (ContinueCount() != continues_ || terminal_->Size() != size_) Paint();
}

TKeyEvent TWindowKeys::Wait(const std::function<bool()>& stop) {
  for (;;) {
    if (!closed_ && !window_.Take(ready_)) closed_ = true;
    if (!ready_.empty()) {
      const TKeyEvent key = ready_.front();
      ready_.pop_front();
      return key;
    }
    if (closed_ || (stop && stop())) return kEscKey;
    RepaintIfLost();
    if (!terminal_keys_) {
      std::this_thread::sleep_for(kPollPeriod);
      continue;
    }
    bool hung_up = false;
    if (const std::optional<TKeyEvent> key = terminal_keys_->Poll(kPollPeriod, hung_up)) {
      ready_.push_back(*key);
    } else if (hung_up) {
      terminal_keys_.reset();  // the window's keys still end the view
    }
  }
}

void TWindowKeys::Close() {
  ready_.clear();
  if (!open_) return;
  open_ = false;
  if (terminal_keys_) terminal_keys_->Discard();
  terminal_->Restore();
}

#ifdef SIDERALUX_HAVE_SDL2

namespace {

constexpr int kWidth = TFrameBuffer::kWidth;
constexpr int kHeight = TFrameBuffer::kHeight;

// The program is built against SDL2's headers but not linked with it: libSDL2 and the fifty
// libraries it pulls in are opened when the first window is created, so every start without a
// window stays light and the program runs where SDL2 is not installed.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// The SDL2 functions the window calls, each resolved by name.
// clang-format off
#define SLX_SDL_FUNCTIONS(X) \
  X(CreateRenderer) X(CreateTexture) X(CreateWindow) X(DestroyRenderer) X(DestroyTexture) \
  X(DestroyWindow) X(EventState) X(GetCurrentVideoDriver) X(GetDisplayUsableBounds) \
  X(GetWindowWMInfo) X(HideWindow) X(InitSubSystem) \
  X(LockTexture) X(PushEvent) X(Quit) X(QuitSubSystem) X(RaiseWindow) \
  X(RenderClear) X(RenderCopy) X(RenderPresent) X(RenderReadPixels) X(SetHint) \
  X(SetRenderDrawColor) X(ShowWindow) X(StartTextInput) X(StopTextInput) X(UnlockTexture) \
  X(PollEvent) X(Delay) X(WasInit) X(SetWindowTitle)
// clang-format on

// SDL2's functions as found in the library; each has its header's type.
struct TSdlApi {
  // NOLINTNEXTLINE(bugprone-macro-parentheses): a pasted name, not an expression
#define SLX_SDL_FIELD(name) decltype(&SDL_##name) name = nullptr;
  SLX_SDL_FUNCTIONS(SLX_SDL_FIELD)
#undef SLX_SDL_FIELD
};

struct TSdlLoad {
  const TSdlApi* Api = nullptr;  // null when the library could not be used
  std::string Error{};           // why, when Api is null
};

TSdlLoad OpenSdl() {
  void* library = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    return {nullptr, kSdlLibrary};
  }
  static TSdlApi api;
  std::string missing;
#define SLX_SDL_RESOLVE(name)                                \
  if (void* symbol = dlsym(library, "SDL_" #name)) {         \
    api.name = reinterpret_cast<decltype(api.name)>(symbol); \
  } else if (missing.empty()) {                              \
    missing = "SDL_" #name;                                  \
  }
  SLX_SDL_FUNCTIONS(SLX_SDL_RESOLVE)
#undef SLX_SDL_RESOLVE
  if (!missing.empty()) return {nullptr, std::string(kSdlLibrary) + " nemá " + missing};
  return {&api, ""};
}

// Opened once, at the first window; the library stays loaded to the end, since SDL may keep
// threads of its own.
const TSdlLoad& LoadSdl() {
  static const TSdlLoad load = OpenSdl();
  return load;
}

// Only called once LoadSdl has succeeded.
const TSdlApi& Sdl() { return *LoadSdl().Api; }

// The video drivers whose windows appear on a desktop.
bool VisibleDriver(const char* driver) {
  if (driver == nullptr) return false;
  const std::string_view name = driver;
  return name == "x11" || name == "wayland";
}

// The reason in the interface's words; SDL's own text is English and says no more to the user.
std::unique_ptr<TWindowPresenter> Fail(std::string& reason, std::string why) {
  reason = std::move(why);
  return nullptr;
}

// Why SDL's video would not start: the display it was given.
std::string DisplayRefused() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland != nullptr && *wayland != '\0')
    return std::string("displej ") + wayland + " nelze otevřít";
  const char* x = std::getenv("DISPLAY");
  return std::string("displej ") + (x != nullptr ? x : "") + " nelze otevřít";
}

// ---- The X connection under the window
// Xlib's own handlers write over the terminal and end the program with status 1 on a protocol
// error, such as any request for a window that another client has destroyed (xdotool
// windowclose), and on a lost connection (the X server ended). Ours note what happened and
// return: the view ends as on Esc, and a lost display is reported once the text is back. Living
// on after a lost connection needs libX11 1.7 or later (XSetIOErrorExitHandler); with an older
// one the program still ends there. The handlers run on the thread that calls SDL.

std::atomic<unsigned long> g_x_window{0};  // the window watched
std::atomic<bool> g_x_window_gone{false};  // a request for it found it destroyed
std::atomic<bool> g_x_display_lost{false};

int OnXError(Display* /*display*/, XErrorEvent* error) {
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
      error->resourceid == g_x_window.load())
    g_x_window_gone = true;
  return 0;  // any other error is SDL's to live with: a dead program helps no one
}

int OnXIOError(Display* /*display*/) {
  g_x_display_lost = true;
  return 0;  // no message over the terminal; the exit handler below decides
}

void OnXIOErrorExit(Display* /*display*/, void* /*data*/) { g_x_display_lost = true; }

// After a lost display SDL's video is left as it is, never called again: its next calls would
// wait for events from the dead connection for ever (hiding a window waits for its unmapping).
// No window opens after that in this run.
std::atomic<bool> g_sdl_video_abandoned{false};

// Xlib's XSync, where the handlers are in place: errors of requests already sent reach them
// while they are (SDL puts Xlib's own handler back when its video ends).
using TXSync = decltype(&XSync);

// Puts the handlers in place for the window `info` describes (a window of SDL's X11 driver);
// gives XSync, or null when libX11 is not found.
TXSync WatchXWindow(const SDL_SysWMinfo& info) {
  // The copy of libX11 that SDL opened; none is loaded here otherwise.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return nullptr;
  auto set_error = reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(xlib, "XSetErrorHandler"));
  auto set_io_error =
      reinterpret_cast<decltype(&XSetIOErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler"));
  auto set_io_exit =
      reinterpret_cast<decltype(&XSetIOErrorExitHandler)>(dlsym(xlib, "XSetIOErrorExitHandler"));
  g_x_window = info.info.x11.window;
  g_x_window_gone = false;
  g_x_display_lost = false;
  if (set_error) set_error(OnXError);
  if (set_io_error && set_io_exit) {
    set_io_error(OnXIOError);
    set_io_exit(info.info.x11.display, OnXIOErrorExit, nullptr);
  }
  return reinterpret_cast<TXSync>(dlsym(xlib, "XSync"));
}

// The raw X event behind an SDL_SYSWMEVENT says that the watched window was destroyed.
bool WatchedWindowDestroyed(const SDL_Event& event) {
  const SDL_SysWMmsg* msg = event.syswm.msg;
  if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = msg->msg.x11.event;
  return x.type == DestroyNotify && x.xdestroywindow.window == g_x_window.load();
}

// A key press as the views see it; nullopt for keys that are typed as text (they arrive as
// SDL_TEXTINPUT) or mean nothing here.
std::optional<TKeyEvent> MapKeyDown(const SDL_Keysym& keysym) {
  const SDL_Keycode sym = keysym.sym;
  const bool alt = (keysym.mod & KMOD_ALT) != 0;
  const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
  const bool shift = (keysym.mod & KMOD_SHIFT) != 0;
  switch (sym) {
    case SDLK_ESCAPE:
      return kEscKey;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return CharKey(key::Enter);
    case SDLK_BACKSPACE:
      return CharKey(key::Backspace);
    case SDLK_TAB:
      return shift ? ScanKey(scan::ShiftTab) : CharKey(key::Tab);
    case SDLK_LEFT:
      return ScanKey(scan::Left);
    case SDLK_RIGHT:
      return ScanKey(scan::Right);
    case SDLK_UP:
      return ScanKey(scan::Up);
    case SDLK_DOWN:
      return ScanKey(scan::Down);
    case SDLK_HOME:
      return ScanKey(scan::Home);
    case SDLK_END:
      return ScanKey(scan::End);
    case SDLK_PAGEUP:
      return ScanKey(scan::PgUp);
    case SDLK_PAGEDOWN:
      return ScanKey(scan::PgDn);
    case SDLK_INSERT:
      return ScanKey(scan::Ins);
    case SDLK_DELETE:
      return ScanKey(scan::Del);
    default:
      break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return FunctionKey(static_cast<int>(sym - SDLK_F1) + 1);
  const bool letter = sym >= SDLK_a && sym <= SDLK_z;
  const bool digit = sym >= SDLK_0 && sym <= SDLK_9;
  if (alt && (letter || digit || sym == SDLK_MINUS || sym == SDLK_EQUALS))
    return AltKey(static_cast<char>(sym));
  if (ctrl && letter) return CharKey(static_cast<std::uint8_t>(sym - SDLK_a + 1));
  return std::nullopt;
}

}  // namespace

struct TWindowPresenter::TSdl final : TWindowEvents {
  SDL_Window* Window = nullptr;
  SDL_Renderer* Renderer = nullptr;
  SDL_Texture* Texture = nullptr;
  int Scale = 1;
  bool Shown = false;        // between Open and Close
  bool Presented = false;    // the texture holds a frame
  bool SwallowText = false;  // the last key down was mapped already; drop its text event
  bool X11 = false;          // on SDL's X11 driver, watched by the handlers above
  Display* XDisplay = nullptr;
  TXSync XSyncCall = nullptr;
  bool Lost = false;  // the display's connection went away: SDL is not called again
  // Told of every pointer move over the window, in frame pixels; empty: no panel.
  std::function<void(int x, int y)> OnPointer;

  TSdl() = default;
  TSdl(const TSdl&) = delete;
  TSdl& operator=(const TSdl&) = delete;
  ~TSdl() override {
    if (Gone() && Lost) {
      g_sdl_video_abandoned = true;
      return;
    }
    if (Texture) Sdl().DestroyTexture(Texture);
    if (Renderer) Sdl().DestroyRenderer(Renderer);
    if (Window) Sdl().DestroyWindow(Window);
    // A window destroyed by another client answers these requests with errors: they arrive here,
    // not after SDL has put Xlib's fatal handler back.
    if (XSyncCall) XSyncCall(XDisplay, False);
    Sdl().QuitSubSystem(SDL_INIT_VIDEO);
    if (Sdl().WasInit(SDL_INIT_EVERYTHING) == 0)
      Sdl().Quit();  // nothing else uses SDL: free it all
  }

  // The window destroyed from outside, or the display lost (noted in Lost).
  bool Gone() {
    if (!X11) return false;
    if (g_x_display_lost) Lost = true;
    return Lost || g_x_window_gone;
  }

  void Repaint() {
    Sdl().SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    Sdl().RenderClear(Renderer);
    if (Presented) Sdl().RenderCopy(Renderer, Texture, nullptr, nullptr);
  }

  // Polled (TWindowKeys looks every few milliseconds), not SDL_WaitEventTimeout: while SDL (2.26)
  // waits, each event it queues wakes the wait with a message sent to the window over a second
  // display connection; when that event is the key that closes the view, the window can be
  // destroyed before the X server reads the message, and the BadWindow error then ends the
  // program inside SDL_Quit.
  bool Take(std::deque<TKeyEvent>& keys) override {
    if (Sdl().WasInit(SDL_INIT_EVENTS) == 0) return false;  // no events will ever come
    if (Gone()) return false;
    SDL_Event event;
    while (Sdl().PollEvent(&event) != 0) {
      if (Gone()) return false;
      switch (event.type) {
        case SDL_QUIT:
          return false;
        case SDL_SYSWMEVENT:
          if (WatchedWindowDestroyed(event)) return false;  // closed by another client
          break;
        case SDL_WINDOWEVENT:
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
          if (event.window.event == SDL_WINDOWEVENT_LEAVE && OnPointer) OnPointer(-1, -1);
          if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
              event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            Repaint();
            Sdl().RenderPresent(Renderer);
          }
          break;
        case SDL_KEYDOWN: {
          const std::optional<TKeyEvent> key = MapKeyDown(event.key.keysym);
          SwallowText = key.has_value();
          if (key) keys.push_back(*key);
          break;
        }
        case SDL_MOUSEMOTION:
          if (OnPointer) OnPointer(event.motion.x / Scale, event.motion.y / Scale);
          break;
        case SDL_TEXTINPUT:
          if (SwallowText) {
            SwallowText = false;
            break;
          }
          for (const char* p = event.text.text; *p != '\0'; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c < 0x80) {
              keys.push_back(CharKey(c));
            } else if ((c & 0xC0) == 0xC0) {
              keys.push_back(CharKey('?'));  // the lead byte of a character beyond ASCII
            }
          }
          break;
        default:
          break;
      }
    }
    return true;
  }
};

TPresenterStart TWindowPresenter::Start(int scale) {
  std::string reason;
  std::unique_ptr<TWindowPresenter> window = Create(scale, reason);
  return {std::move(window), reason};
}

std::unique_ptr<TWindowPresenter> TWindowPresenter::Create(int scale, std::string& reason) {
  if (LoadSdl().Api == nullptr) {
    reason = "SDL2 nelze načíst (" + LoadSdl().Error + ")";
    return nullptr;
  }
  if (g_sdl_video_abandoned) {
    reason = "displej se dříve ztratil; okno až po novém spuštění programu";
    return nullptr;
  }
  // The text UI owns the signals; SDL must not install handlers of its own.
  Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  Sdl().SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // sharp pixels when scaled
  // Without a Wayland display only X is worth trying: Wayland's library would write its own
  // complaint over the terminal. (SDL_VIDEODRIVER in the environment still decides.)
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland == nullptr || *wayland == '\0') Sdl().SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // A busy X server refuses a connection now and then (connect says EAGAIN while its queue of
  // connections to accept is full), and SDL then fails or falls back to a driver that shows
  // nothing (offscreen, dummy): a window nobody can see is no window. A few more tries before
  // the display counts as missing.
  constexpr int kVideoTries = 10;
  const char* driver = nullptr;
  for (int attempt = 1;; ++attempt) {
    const bool started = Sdl().InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (started) {
      driver = Sdl().GetCurrentVideoDriver();
      if (VisibleDriver(driver)) break;
      Sdl().QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (attempt == kVideoTries) {
      if (!started) return Fail(reason, DisplayRefused());
      reason = std::string("displej nelze otevřít (SDL má jen ovladač ") +
               (driver ? driver : "žádný") + ")";
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto sdl = std::make_unique<TSdl>();
  if (scale <= 0) {
    SDL_Rect usable{};
    scale = 1;
    if (Sdl().GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= 2 * kWidth &&
        usable.h >= 2 * kHeight)
      scale = 2;
  }
  sdl->Scale = scale;
  sdl->Window = Sdl().CreateWindow("SIDERALUX 3-D", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kWidth * scale, kHeight * scale, SDL_WINDOW_HIDDEN);
  if (!sdl->Window) return Fail(reason, "nelze vytvořit");
  sdl->Renderer = Sdl().CreateRenderer(sdl->Window, -1, 0);
  if (!sdl->Renderer) sdl->Renderer = Sdl().CreateRenderer(sdl->Window, -1, SDL_RENDERER_SOFTWARE);
  if (!sdl->Renderer) return Fail(reason, "nelze v něm kreslit");
  sdl->Texture = Sdl().CreateTexture(sdl->Renderer, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
  if (!sdl->Texture) return Fail(reason, "nelze připravit obraz");
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (Sdl().GetWindowWMInfo(sdl->Window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    sdl->XSyncCall = WatchXWindow(info);
    sdl->XDisplay = info.info.x11.display;
    sdl->X11 = true;
    Sdl().EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // for the window's DestroyNotify
  }
  return std::make_unique<TWindowPresenter>(std::move(sdl));
}

TWindowPresenter::TWindowPresenter(std::unique_ptr<TSdl> sdl)
    : sdl_(std::move(sdl)), keys_(std::make_unique<TWindowKeys>(*sdl_, nullptr, "")) {}

TWindowPresenter::~TWindowPresenter() { Close(); }

void TWindowPresenter::AttachTerminal(std::unique_ptr<TTerminalDevice> terminal,
                                      std::string_view typed) {
  keys_ = std::make_unique<TWindowKeys>(*sdl_, std::move(terminal), typed);
  if (sdl_->Shown) keys_->Open();
}

bool TWindowPresenter::Open(std::string& /*reason*/) {
  Sdl().ShowWindow(sdl_->Window);
  Sdl().RaiseWindow(sdl_->Window);
  Sdl().StartTextInput();
  sdl_->Shown = true;
  sdl_->Repaint();
  Sdl().RenderPresent(sdl_->Renderer);
  keys_->Open();
  if (HasPanel()) {
    // The panel in the window's title: the picture fills the window, nothing is drawn over it.
    auto title = [this](std::optional<TPixel> pointer) {
      const TPanel panel = PanelFor(pointer);
      std::string text = "SIDERALUX 3-D";
      if (panel.Identified) {
        text.append(" — ").append(panel.Brief);
      } else {
        for (const TPanelLine& line : panel.Lines)
          if (!line.Text.empty()) text.append("  ").append(line.Text);
      }
      Sdl().SetWindowTitle(sdl_->Window, text.c_str());
    };
    sdl_->OnPointer = [title](int x, int y) {
      title(x >= 0 && y >= 0 && x < kWidth && y < kHeight ? std::optional<TPixel>(TPixel{x, y, 0})
                                                          : std::nullopt);
    };
  }
  return true;
}

bool TWindowPresenter::Present(const TFrameBuffer& frame, std::string& reason) {
  if (sdl_->Gone()) return true;  // the next wait ends the view
  void* pixels = nullptr;
  int pitch = 0;
  if (Sdl().LockTexture(sdl_->Texture, nullptr, &pixels, &pitch) != 0) {
    reason = "okno: obraz nelze zapsat";
    return false;
  }
  std::uint32_t argb[kColorCount];
  for (int c = 0; c < kColorCount; ++c) {
    const TRgb rgb = frame.Palette()[static_cast<std::size_t>(c)];
    argb[c] = 0xFF000000U | (std::uint32_t{rgb.R} << 16) | (std::uint32_t{rgb.G} << 8) | rgb.B;
  }
  for (int y = 0; y < kHeight; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                 static_cast<std::ptrdiff_t>(y) * pitch);
    const std::uint8_t* in = frame.Row(y);
    for (int x = 0; x < kWidth; ++x) out[x] = argb[in[x] & kMaxColor];
  }
  Sdl().UnlockTexture(sdl_->Texture);
  const bool first = !sdl_->Presented;
  sdl_->Presented = true;
  sdl_->Repaint();
  Sdl().RenderPresent(sdl_->Renderer);
  // The field of view in the title once the first picture is up: the panel's first answer
  // indexes the stars, which must not hold the picture back.
  if (first && sdl_->OnPointer) sdl_->OnPointer(-1, -1);
  return true;
}

TKeyEvent TWindowPresenter::WaitKey() {
  return keys_->Wait([this] { return StopRequested(); });
}

void TWindowPresenter::Close() {
  if (keys_) keys_->Close();
  if (!sdl_ || !sdl_->Shown) return;
  if (sdl_->Gone() && sdl_->Lost) {
    sdl_->Shown = false;
    return;
  }
  Sdl().StopTextInput();
  Sdl().HideWindow(sdl_->Window);
  sdl_->Shown = false;
}

int TWindowPresenter::Scale() const { return sdl_->Scale; }

std::string TWindowPresenter::Lost() const {
  if (!sdl_->Lost) return {};
  const char* display = std::getenv("DISPLAY");
  return std::string("okno: spojení s displejem ") + (display ? display : "") + " ztraceno";
}

std::vector<TRgb> TWindowPresenter::Snapshot() const {
  if (!sdl_->Presented) return {};
  sdl_->Repaint();
  const int w = kWidth * sdl_->Scale;
  const int h = kHeight * sdl_->Scale;
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  if (Sdl().RenderReadPixels(sdl_->Renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(),
                             w * 4) != 0)
    return {};
  std::vector<TRgb> out;
  out.reserve(argb.size());
  for (const std::uint32_t p : argb)
    out.push_back({static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                   static_cast<std::uint8_t>(p)});
  return out;
}

void TWindowPresenter::RequestClose() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  Sdl().PushEvent(&event);
}

#else  // built without SDL2

struct TWindowPresenter::TSdl {};

TPresenterStart TWindowPresenter::Start(int) { return {nullptr, "program je sestaven bez SDL2"}; }
std::unique_ptr<TWindowPresenter> TWindowPresenter::Create(int, std::string& reason) {
  reason = "program je sestaven bez SDL2";
  return nullptr;
}
TWindowPresenter::TWindowPresenter(std::unique_ptr<TSdl> sdl) : sdl_(std::move(sdl)) {}
TWindowPresenter::~TWindowPresenter() = default;
bool TWindowPresenter::Open(std::string& reason) {
  reason = "program je sestaven bez SDL2";
  return false;
}
bool TWindowPresenter::Present(const TFrameBuffer&, std::string&) { return false; }
TKeyEvent TWindowPresenter::WaitKey() { return kEscKey; }
void TWindowPresenter::Close() {}
int TWindowPresenter::Scale() const { return 1; }
std::string TWindowPresenter::Lost() const { return {}; }
std::vector<TRgb> TWindowPresenter::Snapshot() const { return {}; }
void TWindowPresenter::RequestClose() {}
void TWindowPresenter::AttachTerminal(std::unique_ptr<TTerminalDevice>, std::string_view) {}

#endif

}  // namespace slx
