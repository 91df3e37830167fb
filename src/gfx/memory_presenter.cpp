/*
 * Plays scripted input and records output in a TMemoryDevice that outlives the presenters. The
 * presenter itself keeps just its open flag and loss reason, so results stay readable after it is
 * gone.
 */
#include "gfx/memory_presenter.h"

#include "gfx/key_script.h"

namespace slx {

bool TMemoryDevice::Type(std::string_view script) {
  const TKeyScript parsed = ParseKeyScript(script);
  if (!parsed.Error.empty()) return false;
  Keys.insert(Keys.end(), parsed.Keys.begin(), parsed.Keys.end());
  return true;
}

bool TMemoryPresenter::Open(std::string& reason) {
  if (!device_.FailOpen.empty()) {
    reason = device_.FailOpen;
    return false;
  }
  open_ = true;
  device_.IsOpen = true;
  ++device_.Opens;
  return true;
}

bool TMemoryPresenter::Present(const TFrameBuffer& frame, std::string& /*reason*/) {
  device_.Frames.push_back(frame);
  return true;
}

TKeyEvent TMemoryPresenter::WaitKey() {
  ++device_.KeysRead;
  // One pointer entry is used up per call, even when no key is left.
  if (!device_.Pointing.empty()) {
    for (const std::optional<TPixel>& pixel : device_.Pointing.front())
      device_.Panels.push_back(PanelFor(pixel));
    device_.Pointing.pop_front();
  }
  if (device_.Keys.empty()) {
    // An empty LoseWhenKeysEnd leaves the device not lost.
    lost_ = device_.LoseWhenKeysEnd;
    return kEscKey;
  }
  const TKeyEvent key = device_.Keys.front();
  device_.Keys.pop_front();
  return key;
}

void TMemoryPresenter::Close() {
  // The destructor calls Close too, so this test keeps an explicit Close from being counted twice.
  if (!open_) return;
  open_ = false;
  device_.IsOpen = false;
  ++device_.Closes;
}

TPresenterSource MemoryPresenters(TMemoryDevice& device) {
  return [&device]() -> TPresenterStart {
    if (!device.FailStart.empty()) return {nullptr, device.FailStart};
    ++device.Starts;
    return {std::make_unique<TMemoryPresenter>(device), ""};
  };
}

}  // namespace slx
