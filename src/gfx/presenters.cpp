/*
 * Turns a configuration into one started presenter, or into a null one with the reason.
 * StartPresenter checks the settings before it touches a device, then picks the path by the kind
 * asked for. In a terminal, one raw-mode device is opened and probed, and its ownership moves to
 * the presenter chosen, together with the probe's Rest. Reasons gathered on the way are joined
 * when the automatic choice runs out of candidates. Glasses other than red-green are laid over the
 * finished presenter as a wrapper.
 */
#include "gfx/presenters.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <utility>

#include "gfx/glasses.h"
#include "gfx/terminal_presenters.h"
#include "gfx/window_presenter.h"

namespace slx {
namespace {

// Unset and empty look the same to the callers, so an empty DISPLAY counts as no display.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char may hold for bytes beyond ASCII.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool ColourTerminal(const std::string& term) { return !term.empty() && term != "dumb"; }

std::unique_ptr<TTerminalDevice> OpenTerminal(const TGraphConfig& config, std::string& reason) {
  std::unique_ptr<TTerminalDevice> terminal =
      config.TerminalFd >= 0 ? TTerminalDevice::Adopt(config.TerminalFd, config.TerminalFd, reason)
                             : TTerminalDevice::OpenControlling(reason);
  // A device that cannot enter raw mode is dropped, so a non-null result is always in raw mode and
  // null always means failure.
  if (terminal && !terminal->EnterRaw(reason)) terminal.reset();
  return terminal;
}

TPresenterStart Failed(std::string reason) { return {nullptr, std::move(reason)}; }

// The window, or null with the reason why none can start.
std::unique_ptr<TWindowPresenter> CreateWindow(const TGraphConfig& config, std::string& reason) {
  if (!config.Display) {
    reason = "okno: není displej (DISPLAY ani WAYLAND_DISPLAY)";
    return nullptr;
  }
  std::unique_ptr<TWindowPresenter> window = TWindowPresenter::Create(0, reason);
  // The prefix tells this reason apart once StartInTerminal has joined it to the terminal's own.
  if (!window) reason = "okno: " + reason;
  return window;
}

// The window with the terminal the program runs in, where there is one: the terminal shows where
// the view is, and its keys go to the view instead of waiting for the text interface.
TPresenterStart StartWindow(const TGraphConfig& config) {
  std::string reason;
  std::unique_ptr<TWindowPresenter> window = CreateWindow(config, reason);
  if (!window) return Failed(reason);
  std::string no_terminal;  // without one, the window's keys alone
  // Failing to get a terminal is no error here, so its reason is dropped. Nothing was probed on
  // this path, hence the empty second argument.
  if (std::unique_ptr<TTerminalDevice> terminal = OpenTerminal(config, no_terminal))
    window->AttachTerminal(std::move(terminal), "");
  return {std::move(window), ""};
}

// Shows each frame through other glasses: a copy of it with the palette changed, so the
// presenter underneath (and the frame the view drew) keep the same colour numbers.
class TGlassesPresenter final : public TPresenter {
 public:
  TGlassesPresenter(std::unique_ptr<TPresenter> inner, TGlasses glasses)
      : inner_(std::move(inner)), glasses_(glasses) {
    // The inner presenter does the waiting but callers set the check on this wrapper. The lambda
    // looks the check up at each call, so one set after construction still counts. It holds
    // `this`, which stays put because presenters cannot be copied.
    inner_->SetStopCheck([this] { return StopRequested(); });
  }
  std::string_view Name() const override { return inner_->Name(); }
  bool Open(std::string& reason) override {
    // Passed on only when a panel exists: the forwarding lambda alone would make the inner
    // HasPanel() true, and a terminal would switch its pointer reports on for nothing. Done before
    // the inner Open, which is when that is decided.
    if (HasPanel())
      inner_->SetPanel([this](std::optional<TPixel> pointer) { return PanelFor(pointer); });
    return inner_->Open(reason);
  }
  bool Present(const TFrameBuffer& frame, std::string& reason) override {
    seen_ = frame;
    // Computed from the caller's frame each time, not from the last copy, so the change of palette
    // does not build up over frames.
    seen_.SetPalette(GlassesPalette(glasses_, frame.Palette()));
    return inner_->Present(seen_, reason);
  }
  TKeyEvent WaitKey() override { return inner_->WaitKey(); }
  void Close() override { inner_->Close(); }
  std::string Lost() const override { return inner_->Lost(); }

 private:
  std::unique_ptr<TPresenter> inner_;
  TGlasses glasses_;
  TFrameBuffer seen_;
};

// Why a forced kitty or sixel cannot start; inside tmux the passthrough is the likely cause.
std::string NoPixels(const std::string& kind, const TGraphConfig& config) {
  std::string reason = "terminál nepodporuje grafiku " + kind;
  if (!config.Tmux.empty())
    reason += " (v tmux je třeba set -g allow-passthrough on a terminál, který ji umí)";
  return reason;
}

// kitty, sixel, blocks, or the first of kitty, sixel, window, blocks for auto.
TPresenterStart StartInTerminal(const std::string& kind, const TGraphConfig& config,
                                TBlockGlyphs glyphs) {
  const bool automatic = kind == "auto";
  std::string reason;
  std::unique_ptr<TTerminalDevice> terminal = OpenTerminal(config, reason);
  if (!terminal) {
    // A kind asked for by name fails with the terminal's reason; only auto goes on to the window,
    // and if that fails too both reasons are reported.
    if (!automatic) return Failed(reason);
    TPresenterStart window = StartWindow(config);
    if (!window.Presenter) window.Reason = reason + "; " + window.Reason;
    return window;
  }
  const bool colour = ColourTerminal(config.Term);
  // Settled before the probe, so blocks never wait for the terminal to answer queries.
  if (kind == "blocks") {
    if (!colour) return Failed("terminál bez barev (TERM=" + config.Term + ")");
    return {MakeBlocksPresenter(std::move(terminal), "", glyphs), ""};
  }
  TGraphicsChoice probe;
  // A terminal without colour is not queried at all, and `probe` keeps its default values.
  if (colour) {
    // Stays empty outside tmux. Otherwise it holds `config` by reference and must not be kept
    // beyond this function.
    std::function<TTmuxPane()> ask_tmux;
    if (!config.Tmux.empty())
      ask_tmux = [&config] {
        return AskTmux(config.TmuxProgram, config.TmuxPane, config.ProbeTimeout);
      };
    probe = ProbeGraphics(*terminal, ask_tmux, config.ProbeTimeout);
  }
  if (probe.Kitty && (automatic || kind == "kitty"))
    return {MakeKittyPresenter(std::move(terminal), probe.Rest, probe.Tmux), ""};
  // Reached with this kind only when the probe found no kitty support: a kind asked for by name
  // never falls back to another.
  if (kind == "kitty") return Failed(NoPixels("kitty", config));
  if (probe.Sixel && (automatic || kind == "sixel"))
    return {MakeSixelPresenter(std::move(terminal), probe.Rest, probe.Tmux), ""};
  if (kind == "sixel") return Failed(NoPixels("sixel", config));

  // Only auto gets this far; blocks, kitty and sixel have all returned above.
  std::string window_reason;
  // The terminal is moved only once the window exists, so after a failure it is still here for the
  // blocks below.
  if (std::unique_ptr<TWindowPresenter> window = CreateWindow(config, window_reason)) {
    window->AttachTerminal(std::move(terminal), probe.Rest);  // the window's now
    return {std::move(window), ""};
  }
  // The window was tried first because it needs no colour from the terminal; blocks do.
  if (!colour) return Failed("terminál bez barev (TERM=" + config.Term + "); " + window_reason);
  return {MakeBlocksPresenter(std::move(terminal), probe.Rest, glyphs), ""};
}

}  // namespace

// An unset SIDERALUX_GRAPHICS replaces the default "auto" with an empty string, which
// StartPresenter reads as auto. TerminalFd, TmuxProgram and ProbeTimeout keep their defaults.
TGraphConfig TGraphConfig::FromEnvironment() {
  TGraphConfig config;
  config.Graphics = Env("SIDERALUX_GRAPHICS");
  config.FramesDir = Env("SIDERALUX_FRAMES");
  config.Keys = Env("SIDERALUX_KEYS");
  config.Blocks = Env("SIDERALUX_BLOCKS");
  config.Glasses = Env("SIDERALUX_GLASSES");
  config.Term = Env("TERM");
  config.Tmux = Env("TMUX");
  config.TmuxPane = Env("TMUX_PANE");
  config.StdinIsTty = isatty(STDIN_FILENO) != 0;
  config.Display = !Env("DISPLAY").empty() || !Env("WAYLAND_DISPLAY").empty();
  return config;
}

TPresenterStart StartPresenter(const TGraphConfig& config) {
  const std::string kind = config.Graphics.empty() ? "auto" : Lower(config.Graphics);
  // Glasses and glyphs are checked for every kind, even one that draws no glyphs, so a misspelt
  // setting is reported before any device is opened.
  const std::optional<TGlasses> glasses = ParseGlasses(config.Glasses);
  if (!glasses)
    return Failed("neznámé brýle SIDERALUX_GLASSES=" + config.Glasses + " (red-green, red-cyan)");
  const std::optional<TBlockGlyphs> glyphs = ParseBlockGlyphs(config.Blocks);
  if (!glyphs)
    return Failed("neznámé znaky SIDERALUX_BLOCKS=" + config.Blocks +
                  " (sextants, quadrants, braille, half)");
  TPresenterStart start;
  if (kind == "offscreen") {
    start = StartOffscreenPresenter(config);
  } else if (kind == "window") {
    start = StartWindow(config);
  } else if (kind == "auto" || kind == "kitty" || kind == "sixel" || kind == "blocks") {
    start = StartInTerminal(kind, config, *glyphs);
  } else {
    return Failed("neznámý druh grafiky SIDERALUX_GRAPHICS=" + config.Graphics +
                  " (auto, kitty, sixel, window, blocks, offscreen)");
  }
  // Red-green needs no wrapper, which spares a copy of every frame. A failed start has no
  // presenter and passes through with its reason.
  if (start.Presenter && *glasses != TGlasses::RedGreen)
    start.Presenter = std::make_unique<TGlassesPresenter>(std::move(start.Presenter), *glasses);
  return start;
}

// The closure owns its copy of the configuration, so the caller's may go away; each call starts a
// new presenter from the same settings.
TPresenterSource ConfiguredPresenters(TGraphConfig config) {
  return [config = std::move(config)] { return StartPresenter(config); };
}

TPresenterSource EnvironmentPresenters() {
  return [] { return StartPresenter(TGraphConfig::FromEnvironment()); };
}

}  // namespace slx
