#include "gfx/presenters.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "gfx/terminal_presenters.h"
#include "gfx/window_presenter.h"

namespace slx {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool ColourTerminal(const std::string& term) { return !term.empty() && term != "dumb"; }

std::unique_ptr<TTerminal> OpenTerminal(const TGraphConfig& config, std::string& reason) {
  std::unique_ptr<TTerminal> terminal =
      config.TerminalFd >= 0 ? TTerminal::Adopt(config.TerminalFd, config.TerminalFd, reason)
                             : TTerminal::OpenControlling(reason);
  if (terminal && !terminal->EnterRaw(reason)) terminal.reset();
  return terminal;
}

TPresenterStart Failed(std::string reason) { return {nullptr, std::move(reason)}; }

TPresenterStart StartWindow(const TGraphConfig& config) {
  if (!config.Display) return Failed("okno: není displej (DISPLAY ani WAYLAND_DISPLAY)");
  TPresenterStart start = TWindowPresenter::Start();
  if (!start.Presenter) start.Reason = "okno: " + start.Reason;
  return start;
}

// kitty, sixel, blocks, or the first of kitty, sixel, window, blocks for auto.
TPresenterStart StartInTerminal(const std::string& kind, const TGraphConfig& config) {
  const bool automatic = kind == "auto";
  std::string reason;
  std::unique_ptr<TTerminal> terminal = OpenTerminal(config, reason);
  if (!terminal) {
    if (!automatic) return Failed(reason);
    TPresenterStart window = StartWindow(config);
    if (!window.Presenter) window.Reason = reason + "; " + window.Reason;
    return window;
  }
  const bool colour = ColourTerminal(config.Term);
  if (kind == "blocks") {
    if (!colour) return Failed("terminál bez barev (TERM=" + config.Term + ")");
    return {MakeBlocksPresenter(std::move(terminal), ""), ""};
  }
  TProbeReply probe;
  if (colour) probe = ProbeTerminal(*terminal, config.ProbeTimeout);
  if (probe.Kitty && (automatic || kind == "kitty"))
    return {MakeKittyPresenter(std::move(terminal), probe.Rest), ""};
  if (kind == "kitty") return Failed("terminál nepodporuje grafiku kitty");
  if (probe.Sixel && (automatic || kind == "sixel"))
    return {MakeSixelPresenter(std::move(terminal), probe.Rest), ""};
  if (kind == "sixel") return Failed("terminál nepodporuje grafiku sixel");

  TPresenterStart window = StartWindow(config);
  if (window.Presenter) return window;  // the terminal is given back as it was
  if (!colour) return Failed("terminál bez barev (TERM=" + config.Term + "); " + window.Reason);
  return {MakeBlocksPresenter(std::move(terminal), probe.Rest), ""};
}

}  // namespace

TGraphConfig TGraphConfig::FromEnvironment() {
  TGraphConfig config;
  config.Graphics = Env("SIDERALUX_GRAPHICS");
  config.FramesDir = Env("SIDERALUX_FRAMES");
  config.Keys = Env("SIDERALUX_KEYS");
  config.Term = Env("TERM");
  config.StdinIsTty = isatty(STDIN_FILENO) != 0;
  config.Display = !Env("DISPLAY").empty() || !Env("WAYLAND_DISPLAY").empty();
  return config;
}

TPresenterStart StartPresenter(const TGraphConfig& config) {
  const std::string kind = config.Graphics.empty() ? "auto" : Lower(config.Graphics);
  if (kind == "offscreen") return StartOffscreenPresenter(config);
  if (kind == "window") return StartWindow(config);
  if (kind == "auto" || kind == "kitty" || kind == "sixel" || kind == "blocks")
    return StartInTerminal(kind, config);
  return Failed("neznámý druh grafiky SIDERALUX_GRAPHICS=" + config.Graphics +
                " (auto, kitty, sixel, window, blocks, offscreen)");
}

TPresenterSource ConfiguredPresenters(TGraphConfig config) {
  return [config = std::move(config)] { return StartPresenter(config); };
}

TPresenterSource EnvironmentPresenters() {
  return [] { return StartPresenter(TGraphConfig::FromEnvironment()); };
}

}  // namespace slx
