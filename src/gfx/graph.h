// The graphics interface the views draw with: one graphics session on a 640x480 16-colour screen.
//
// A view makes a TGraph, detects and initialises it, draws into its frame buffer and reads keys;
// CloseGraph (or the destructor) gives the device back. The keyboard is the application's and
// outlives the session, so a scan code left pending by one view reaches the next.
//
//   TGraph graph(keyboard, EnvironmentPresenters());
//   int driver = Detect, mode = 0;
//   graph.DetectGraph(driver, mode);
//   if (graph.GraphResult() != grOk) { /* show graph.ErrorText() */ }
//   graph.InitGraph(driver, mode, "");
//   ... graph.PieSlice(x, y, 0, 360, r); graph.ReadKey(); ...
//   graph.CloseGraph();
//
// Drawing never blocks; ReadKey presents the finished frame and then waits for a key.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gfx/framebuffer.h"
#include "gfx/keyboard.h"
#include "gfx/presenter.h"
#include "gfx/raster.h"

namespace slx {

// Error statuses of GraphResult.
enum TGraphStatus : int {
  grOk = 0,
  grNoInitGraph = -1,    // a drawing operation before InitGraph (or after CloseGraph)
  grNotDetected = -2,    // no presenter could start
  grInvalidDriver = -4,  // InitGraph with a driver that DetectGraph does not give
  grInvalidMode = -10,   // InitGraph with a mode the driver does not have
  grError = -11,         // an argument refused (a colour above 15), a frame not shown
};

// Drivers and modes: detection always gives the VGA driver in its 640x480 16-colour mode; the
// presenter that shows it is chosen separately (PresenterName).
inline constexpr int Detect = 0;
inline constexpr int VGA = 9;
inline constexpr int VGAHi = 2;

// The fixed text of a status, for messages.
std::string_view GraphErrorMsg(int status);

class TGraph {
 public:
  // `source` is asked for a presenter when the session detects its device. `stop` (may be
  // empty) is handed to that presenter: once it says true, ReadKey gives Esc without waiting.
  TGraph(TKeyboard& keyboard, TPresenterSource source, StopCheck stop = {});
  TGraph(const TGraph&) = delete;
  TGraph& operator=(const TGraph&) = delete;
  ~TGraph();  // CloseGraph

  // Starts a presenter (the terminal may be queried: blocks up to a fraction of a second). On
  // success driver = VGA and mode = VGAHi; otherwise driver = grNotDetected, status
  // grNotDetected and ErrorText says why.
  void DetectGraph(int& driver, int& mode);

  // Enters the graphics mode: detects first when driver is Detect or DetectGraph has not found a
  // presenter, then takes the device over. Sets full-screen clipping, the default palette,
  // background 0, drawing colour 15, solid fill in colour 15, user pattern eight bytes 0xFF,
  // the 8x8 font at size 1, solid one-pixel lines, and clears the screen. `path` (where driver
  // files were once looked for) is not used: no driver files exist. On failure driver is set to
  // the status.
  void InitGraph(int& driver, int& mode, std::string_view path);

  // The status of the latest failure since the last call or the last successful InitGraph, else
  // grOk; resets it to grOk.
  int GraphResult();

  // Why the latest failure happened, in words (Czech, for the error box); empty if none yet.
  // Not reset by GraphResult; a successful InitGraph clears it.
  const std::string& ErrorText() const { return error_text_; }

  void ClearDevice();
  int GetMaxX() const { return TFrameBuffer::kWidth - 1; }
  int GetMaxY() const { return TFrameBuffer::kHeight - 1; }

  // Colour of outlines and text, 0..15; others are refused with grError.
  void SetColor(int color);
  int GetColor() const { return color_; }

  // The 8-byte user fill pattern.
  void GetFillPattern(std::array<std::uint8_t, 8>& pattern) const;
  // Sets the user pattern and the fill colour, and makes the fill user-defined: a set bit paints
  // `color`, a clear bit the background colour 0. A colour outside 0..15 is refused with
  // grError and nothing changes.
  void SetFillPattern(const std::array<std::uint8_t, 8>& pattern, int color);

  // A filled pie slice; from 0 to 360 it is a disc: the pixels (dx, dy) with
  // dx^2 + dy^2 <= r^2 + r around (x, y) (radius 0 is the centre pixel; see DiscHalfWidth),
  // inside in the current fill, outline in the drawing colour. Aspect 1:1 (square pixels). A
  // negative radius draws nothing. Clipped at the screen edges.
  void PieSlice(int x, int y, int start_angle, int end_angle, int radius);

  // `text` in the drawing colour, the top left corner of its first character at (x, y). The
  // frame keeps it as characters too (TFrameBuffer::Texts), for the presenters of text cells.
  void OutTextXY(int x, int y, std::string_view text);

  // Leaves the graphics mode and gives the device back. Harmless when not in graphics mode.
  void CloseGraph();

  // Presents the frame drawn so far and waits for a key: its character, or 0 and then, at the
  // next call and without waiting, its scan code. A scan code still pending from an earlier
  // session is returned without waiting, once this session's frame has been presented. Outside
  // graphics mode (grNoInitGraph) a key still pending is returned, else Esc. Esc as well,
  // without presenting, once the stop check says true (also while waiting).
  int ReadKey();

  // The panel beside the picture (presenter.h): the view tells what stands under the pointer.
  // Takes effect at the next InitGraph; the frame and the keys stay as they are without it.
  void SetPanel(TPanelSource source) { panel_ = std::move(source); }

  bool InGraphicsMode() const { return open_; }
  // Why the device went away during this session (TPresenter::Lost); empty if it did not. Kept
  // after CloseGraph, cleared by the next successful InitGraph.
  const std::string& LostText() const { return lost_text_; }
  // The presenter found by detection ("kitty", "blocks", ...); empty when none.
  std::string_view PresenterName() const;
  const TFrameBuffer& FrameBuffer() const { return frame_; }
  // The frame to draw into directly, for drawing these calls cannot express (discs of a million
  // stars in bands of rows on several threads); null outside graphics mode. Such drawing uses and
  // changes none of the state above; Fill() and GetColor() say what PieSlice would paint with.
  TFrameBuffer* Canvas() { return open_ ? &frame_ : nullptr; }
  const TFill& Fill() const { return fill_; }

 private:
  bool StartPresenter();
  void Present();  // the frame to the presenter; a failure is noted as grError
  bool Drawing();
  void Fail(int status, std::string text);
  void ResetState();

  TKeyboard& keyboard_;
  TPresenterSource source_;
  StopCheck stop_;
  TPanelSource panel_;
  std::unique_ptr<TPresenter> presenter_;  // set from a successful detection until CloseGraph
  bool open_ = false;                      // InitGraph succeeded, CloseGraph not yet called
  bool presented_ = false;                 // a frame of this session reached the presenter
  int status_ = grOk;
  std::string error_text_;
  std::string lost_text_;

  TFrameBuffer frame_;
  std::uint8_t color_ = White;
  // The fill the discs are painted with: solid white until SetFillPattern makes it the user
  // pattern (its Pattern is the user pattern). Kept ready rather than put together for each disc
  // (the views draw millions).
  TFill fill_{};
};

}  // namespace slx
