// TGroup: a view that owns child views. Insertion order is both the drawing order (later ones on
// top) and the Tab order; it is also the order of the fields of the data record.
#pragma once

#include <memory>
#include <stdexcept>
#include <vector>

#include "tui/view.h"

namespace slx {

class TGroup : public TView {
 public:
  explicit TGroup(const TRect& bounds);
  ~TGroup() override;

  // Takes ownership; returns the view for further set-up. Where it goes is PlaceInserted's call.
  template <class V>
  V* Insert(std::unique_ptr<V> view) {
    V* raw = view.get();
    InsertView(std::unique_ptr<TView>(std::move(view)));
    return raw;
  }
  void InsertView(std::unique_ptr<TView> view);
  // Gives the view back to the caller (null if it is not a child).
  std::unique_ptr<TView> Remove(TView* view);

  // Runs `view` modally inside this group and returns the command that ended it. The view is
  // inserted for the run and handed back into `view` afterwards (also when an exception leaves),
  // so the caller can read its data and then destroy it.
  template <class V>
  std::uint16_t ExecView(std::unique_ptr<V>& view) {
    if (!view) return cmCancel;
    V* raw = view.get();
    TView* saved = current_;
    InsertView(std::unique_ptr<TView>(std::move(view)));
    struct Restore {
      TGroup& Group;
      std::unique_ptr<V>& Slot;
      V* Raw;
      TView* Saved;
      ~Restore() {
        Raw->SetState(sfModal, false);
        Slot.reset(static_cast<V*>(Group.Remove(Raw).release()));
        if (Saved && Group.IsChild(Saved)) Group.SetCurrent(Saved);
      }
    } restore{*this, view, raw, saved};
    SetCurrent(raw);
    raw->SetState(sfModal, true);
    return raw->Execute();
  }

  std::uint16_t Execute() override;
  void EndModal(std::uint16_t command) override;
  void Draw(TCanvas& canvas) override;
  void HandleEvent(TEvent& event) override;
  bool Valid(std::uint16_t command) override;

  using TView::GetData;
  using TView::SetData;
  // Loads the record into the data-carrying children in insertion order. Throws
  // std::invalid_argument when the record is too short or a field has the wrong type.
  void SetData(const TDataRecord& record);
  TDataRecord GetData() const;

  // Moves the focus to the next selectable child in insertion order (the previous one when
  // `backwards`); with no current child, to the first (last) selectable one.
  void SelectNext(bool backwards);
  TView* Current() const { return current_; }
  void SetCurrent(TView* view);
  bool IsChild(const TView* view) const;
  const std::vector<std::unique_ptr<TView>>& Children() const { return children_; }

 protected:
  // Positions a view being inserted: the default centres one with ofCentered.
  virtual void PlaceInserted(TView& view);
  void DrawChildren(TCanvas& canvas);
  // Sends a focused event (key, command) through pre-process, current and post-process views.
  void RouteFocused(TEvent& event);
  std::uint16_t end_state_ = 0;  // non-zero ends Execute

 private:
  std::vector<std::unique_ptr<TView>> children_;
  TView* current_ = nullptr;
};

}  // namespace slx
