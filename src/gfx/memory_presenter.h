// A presenter in memory for tests and for driving the views without a device: it records every
// frame presented and returns scripted keys.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/framebuffer.h"
#include "gfx/presenter.h"

namespace slx {

// The device the memory presenters act on. The test owns it; it outlives the sessions, so the
// frames and counts of several views can be inspected afterwards.
struct TMemoryDevice {
  std::deque<TKeyEvent> Keys;        // keys still to be read; once empty, WaitKey gives Esc
  std::vector<TFrameBuffer> Frames;  // every frame presented, in order
  int Starts = 0;                    // presenters started (detections)
  int Opens = 0;                     // Open calls that succeeded
  int Closes = 0;                    // Close calls of an open presenter
  int KeysRead = 0;                  // WaitKey calls
  bool IsOpen = false;               // between Open and Close
  std::string FailStart;             // non-empty: starting fails with this reason
  std::string FailOpen;              // non-empty: Open fails with this reason
  std::string LoseWhenKeysEnd;       // non-empty: once the keys are used up the device is lost
                                     // with this reason (TPresenter::Lost), and WaitKey gives Esc
  // Pointer moves: at each WaitKey the first entry's pixels (nullopt: off the picture) are
  // pointed at in turn before the key is read, each panel recorded in Panels.
  std::deque<std::vector<std::optional<TPixel>>> Pointing;
  std::vector<TPanel> Panels;

  // Appends keys written in the SIDERALUX_KEYS syntax; false (nothing added) if it is wrong.
  bool Type(std::string_view script);
};

class TMemoryPresenter final : public TPresenter {
 public:
  explicit TMemoryPresenter(TMemoryDevice& device) : device_(device) {}
  ~TMemoryPresenter() override { Close(); }

  std::string_view Name() const override { return "memory"; }
  bool Open(std::string& reason) override;
  bool Present(const TFrameBuffer& frame, std::string& reason) override;
  TKeyEvent WaitKey() override;
  void Close() override;
  std::string Lost() const override { return lost_; }

 private:
  TMemoryDevice& device_;
  bool open_ = false;
  std::string lost_;
};

// A source whose presenters act on `device` (which must outlive them).
TPresenterSource MemoryPresenters(TMemoryDevice& device);

}  // namespace slx
