// The window presenter: an SDL2 window showing the frame scaled by a whole factor. Keys come from
// the window's key events, mapped to the same key events as a terminal's; closing the window
// counts as Esc. SDL2 stays out of this header; without it Start says so.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gfx/presenter.h"

namespace slx {

class TWindowPresenter final : public TPresenter {
 public:
  // Opens the display and creates the window, hidden until Open. scale 0 chooses 2 when the
  // display has room for twice the frame, else 1.
  static TPresenterStart Start(int scale = 0);
  // The same, keeping the type (for Snapshot and RequestClose); null with `reason` on failure.
  static std::unique_ptr<TWindowPresenter> Create(int scale, std::string& reason);

  ~TWindowPresenter() override;

  std::string_view Name() const override { return "window"; }
  bool Open(std::string& reason) override;
  bool Present(const TFrameBuffer& frame, std::string& reason) override;
  TKeyEvent WaitKey() override;
  void Close() override;

  int Scale() const;
  // What the window shows, read back from it: (640 * Scale) x (480 * Scale) pixels, row-major.
  // Empty when nothing has been presented or the read fails.
  std::vector<TRgb> Snapshot() const;
  // Asks the window to close, as its close button does; may be called from another thread.
  void RequestClose();

  struct TSdl;  // the SDL objects
  explicit TWindowPresenter(std::unique_ptr<TSdl> sdl);

 private:
  std::unique_ptr<TSdl> sdl_;
};

}  // namespace slx
