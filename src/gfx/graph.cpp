/*
 * Runs a graphics session between a view and a presenter. Detection gets the presenter from
 * source_, InitGraph opens it, drawing calls work on frame_ and the drawing state without touching
 * the device, and ReadKey hands the frame over before it waits. After detection alone presenter_
 * is set while open_ is still false, and drawing depends on open_. Failures are noted through
 * Fail, and the caller asks for them afterwards with GraphResult and ErrorText.
 */
#include "gfx/graph.h"

#include <utility>

namespace slx {

std::string_view GraphErrorMsg(int status) {
  switch (status) {
    case grOk:
      return "No error";
    case grNoInitGraph:
      return "graphics not initialized (use InitGraph)";
    case grNotDetected:
      return "graphics hardware not detected";
    case grInvalidDriver:
      return "invalid graphics driver";
    case grInvalidMode:
      return "invalid graphics mode";
    case grError:
      return "graphics error";
    default:
      return "unknown graphics error";
  }
}

TGraph::TGraph(TKeyboard& keyboard, TPresenterSource source, StopCheck stop)
    : keyboard_(keyboard), source_(std::move(source)), stop_(std::move(stop)) {}

TGraph::~TGraph() { CloseGraph(); }

void TGraph::Fail(int status, std::string text) {
  status_ = status;
  error_text_ = std::move(text);
}

bool TGraph::StartPresenter() {
  // A presenter already started is kept, so DetectGraph followed by InitGraph asks source_ once.
  if (presenter_) return true;
  TPresenterStart start = source_ ? source_() : TPresenterStart{};
  if (!start.Presenter) {
    Fail(grNotDetected,
         start.Reason.empty() ? std::string("žádné grafické zařízení") : std::move(start.Reason));
    return false;
  }
  presenter_ = std::move(start.Presenter);
  presenter_->SetStopCheck(stop_);
  return true;
}

void TGraph::DetectGraph(int& driver, int& mode) {
  if (!StartPresenter()) {
    driver = grNotDetected;
    return;
  }
  driver = VGA;
  mode = VGAHi;
}

void TGraph::InitGraph(int& driver, int& mode, std::string_view /*path*/) {
  if (open_) {  // already in graphics mode: start the mode afresh on the same device
    // On this path the driver and mode passed in are not checked, and status_, lost_text_ and
    // presented_ stay as they were.
    ResetState();
    frame_.Fill(Black);
    driver = VGA;
    mode = VGAHi;
    return;
  }
  if (driver == Detect) {
    DetectGraph(driver, mode);
    // The failed detection has already noted its reason; going on would replace it with
    // grInvalidDriver, since driver now holds grNotDetected.
    if (driver != VGA) return;
  }
  if (driver != VGA) {
    Fail(grInvalidDriver, "neznámý grafický ovladač " + std::to_string(driver));
    driver = grInvalidDriver;
    return;
  }
  if (mode != VGAHi) {
    Fail(grInvalidMode, "neznámý grafický režim " + std::to_string(mode));
    driver = grInvalidMode;
    return;
  }
  if (!StartPresenter()) {
    driver = grNotDetected;
    return;
  }
  presenter_->SetPanel(panel_);
  std::string reason;
  if (!presenter_->Open(reason)) {
    // Dropped so that the next attempt asks source_ again instead of reusing the presenter that
    // did not open.
    presenter_.reset();
    Fail(grNotDetected, std::move(reason));
    driver = grNotDetected;
    return;
  }
  open_ = true;
  // Makes ReadKey show this session's first frame even when a scan code is already pending.
  presented_ = false;
  status_ = grOk;
  error_text_.clear();
  lost_text_.clear();
  ResetState();
  frame_.Fill(Black);
}

void TGraph::ResetState() {
  color_ = White;
  fill_ = TFill{};
}

int TGraph::GraphResult() { return std::exchange(status_, grOk); }

bool TGraph::Drawing() {
  if (open_) return true;
  Fail(grNoInitGraph, std::string(GraphErrorMsg(grNoInitGraph)));
  return false;
}

void TGraph::ClearDevice() {
  if (Drawing()) frame_.Fill(Black);
}

void TGraph::SetColor(int color) {
  if (!Drawing()) return;
  if (color < 0 || color > kMaxColor) {
    Fail(grError, "barva " + std::to_string(color) + " mimo rozsah 0..15");
    return;
  }
  color_ = static_cast<std::uint8_t>(color);
}

void TGraph::GetFillPattern(std::array<std::uint8_t, 8>& pattern) const { pattern = fill_.Pattern; }

void TGraph::SetFillPattern(const std::array<std::uint8_t, 8>& pattern, int color) {
  if (!Drawing()) return;
  if (color < 0 || color > kMaxColor) {
    Fail(grError, "barva výplně " + std::to_string(color) + " mimo rozsah 0..15");
    return;
  }
  fill_.Pattern = pattern;
  fill_.Color = static_cast<std::uint8_t>(color);
}

void TGraph::PieSlice(int x, int y, int start_angle, int end_angle, int radius) {
  if (!Drawing()) return;
  // Just the exact pair 0 and 360 takes the disc path; 90 to 450 goes to FillPieSlice.
  if (start_angle == 0 && end_angle == 360) {
    FillDisc(frame_, x, y, radius, fill_, color_);
  } else {
    FillPieSlice(frame_, x, y, start_angle, end_angle, radius, fill_, color_);
  }
}

void TGraph::OutTextXY(int x, int y, std::string_view text) {
  if (!Drawing()) return;
  DrawText(frame_, x, y, text, color_);
  frame_.AddText(x, y, text, color_);
}

void TGraph::CloseGraph() {
  // Close is also called on a presenter that was detected but not opened.
  if (presenter_) presenter_->Close();
  presenter_.reset();
  open_ = false;
}

// Needs presenter_ set, so both callers test open_ first. presented_ is set after a failed attempt
// too; the failure itself shows in GraphResult.
void TGraph::Present() {
  std::string reason;
  if (!presenter_->Present(frame_, reason)) Fail(grError, std::move(reason));
  presented_ = true;
}

int TGraph::ReadKey() {
  // A scan code left pending by the previous view answers without waiting, but this view's
  // picture is shown all the same: otherwise the view would end unseen.
  if (open_ && !presented_ && keyboard_.KeyPending() && !(stop_ && stop_())) Present();
  return keyboard_.ReadKey([this]() -> TKeyEvent {
    if (!open_) {
      Fail(grNoInitGraph, std::string(GraphErrorMsg(grNoInitGraph)));
      return kEscKey;
    }
    // Tested before Present, so a stopped session paints no further frame.
    if (stop_ && stop_()) return kEscKey;
    Present();
    const TKeyEvent key = presenter_->WaitKey();
    // Asked after the wait, because the device can go away during it. The first reason found is
    // kept; later calls do not overwrite it.
    if (lost_text_.empty()) lost_text_ = presenter_->Lost();
    return key;
  });
}

std::string_view TGraph::PresenterName() const {
  return presenter_ ? presenter_->Name() : std::string_view{};
}

}  // namespace slx
