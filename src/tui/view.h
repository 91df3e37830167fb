// TView: the base of everything drawn on the text screen. A view draws only into a TCanvas; its
// bounds are relative to its owner (a TGroup), which owns it through std::unique_ptr and is the
// only one that may destroy it. Views are not copyable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "tui/commands.h"
#include "tui/event.h"
#include "tui/geometry.h"
#include "tui/screen.h"

namespace slx {

class TGroup;
class TApplication;

// One field of a dialog's data record: input lines exchange strings (UTF-8), clusters the 16-bit
// index of their choice.
using TDataField = std::variant<std::string, std::uint16_t>;
// A dialog's data record: one field per data-carrying control, in insertion order.
using TDataRecord = std::vector<TDataField>;

// State flags (GetState/SetState)
inline constexpr std::uint16_t sfVisible = 0x0001;
inline constexpr std::uint16_t sfSelected = 0x0010;  // the current view of its owner
inline constexpr std::uint16_t sfDisabled = 0x0100;
inline constexpr std::uint16_t sfModal = 0x0200;  // being executed by ExecView
inline constexpr std::uint16_t sfShadow = 0x0800;
inline constexpr std::uint16_t sfDragging = 0x0080;

// Option flags
inline constexpr std::uint16_t ofSelectable = 0x0001;
inline constexpr std::uint16_t ofPreProcess =
    0x0010;  // sees focused events before the current view
inline constexpr std::uint16_t ofPostProcess = 0x0020;  // sees focused events the current view left
inline constexpr std::uint16_t ofCentered = 0x0300;     // centred in the owner on insertion

class TView {
 public:
  explicit TView(const TRect& bounds);
  virtual ~TView();
  TView(const TView&) = delete;
  TView& operator=(const TView&) = delete;

  TGroup* Owner() const { return owner_; }
  // The application this view is (indirectly) inserted into, or null while it stands alone.
  TApplication* Application() const;
  virtual TApplication* AsApplication() { return nullptr; }

  TRect GetBounds() const { return TRect(origin_, origin_ + size_); }
  TRect GetExtent() const { return TRect({0, 0}, size_); }
  TPoint Origin() const { return origin_; }
  TPoint Size() const { return size_; }
  virtual void SetBounds(const TRect& bounds);
  void MoveTo(TPoint origin) { SetBounds(TRect(origin, origin + size_)); }
  TPoint MakeGlobal(TPoint local) const;
  TPoint MakeLocal(TPoint global) const;
  bool MouseInView(TPoint global) const { return GetExtent().Contains(MakeLocal(global)); }

  bool GetState(std::uint16_t flag) const { return (state_ & flag) != 0; }
  virtual void SetState(std::uint16_t flag, bool enable);
  std::uint16_t Options() const { return options_; }
  void SetOptions(std::uint16_t flags, bool enable);

  bool Selectable() const;
  bool IsCurrent() const;  // the current view of its owner
  bool Focused() const;    // current in every owner up to the application
  void Select();           // makes it the current view of its owner

  virtual void Draw(TCanvas& canvas);
  virtual void HandleEvent(TEvent& event);
  // Whether the view agrees to its modal owner ending with `command` (validators say no here).
  virtual bool Valid(std::uint16_t command);
  // True for views that consume typed characters (a hot letter then needs Alt).
  virtual bool TakesText() const { return false; }

  // Data exchange: a control carries 0 or 1 fields of a dialog's record.
  virtual std::size_t DataCount() const { return 0; }
  virtual void SetData(const TDataField& field);
  virtual void GetData(TDataField& field) const;

  // Event flow through the owner chain to the application.
  virtual void GetEvent(TEvent& event);
  virtual void PutEvent(const TEvent& event);
  virtual std::uint16_t Execute();
  virtual void EndModal(std::uint16_t command);
  static void ClearEvent(TEvent& event) {
    event.What = evNothing;
    event.InfoPtr = nullptr;
  }
  // True when the command is enabled (always true for a view outside an application).
  bool CommandEnabled(std::uint16_t command) const;

 protected:
  // True when the owner's current view consumes typed characters, so a hot letter needs Alt.
  bool FocusedSiblingTakesText() const;
  // Repaints the application at once if one is running (used when views appear or vanish
  // while no events are fetched, such as a progress box).
  void RedrawNow();

 private:
  friend class TGroup;
  TGroup* owner_ = nullptr;  // back-pointer; the owner holds the unique_ptr
  TPoint origin_;
  TPoint size_;
  std::uint16_t state_ = sfVisible;
  std::uint16_t options_ = 0;
};

}  // namespace slx
