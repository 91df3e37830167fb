/*
 * Holds an ordered list of owned children and passes drawing, events, validation and data through
 * it. Execute fetches events and hands them to HandleEvent until EndModal stores a non-zero
 * command in end_state_. Keys and commands follow the focus kept in current_, mouse events go to
 * the topmost visible child under the pointer, and broadcasts run through the children in
 * insertion order.
 */
#include "tui/group.h"

#include <algorithm>

namespace slx {

TGroup::TGroup(const TRect& bounds) : TView(bounds) {}

TGroup::~TGroup() {
  // Children may look at their owner while they die; detach them first.
  current_ = nullptr;
  while (!children_.empty()) {
    children_.back()->owner_ = nullptr;
    children_.pop_back();
  }
}

void TGroup::PlaceInserted(TView& view) {
  // The whole mask must be set for the view to be moved. In an 80 by 25 group a 40 by 11 view goes
  // to (20, 7); a view larger than the group gets a negative origin.
  if ((view.Options() & ofCentered) == ofCentered) {
    const TPoint size = view.Size();
    view.MoveTo({(Size().x - size.x) / 2, (Size().y - size.y) / 2});
  }
}

void TGroup::InsertView(std::unique_ptr<TView> view) {
  if (!view) return;
  view->owner_ = this;
  PlaceInserted(*view);
  children_.push_back(std::move(view));
  RedrawNow();
}

std::unique_ptr<TView> TGroup::Remove(TView* view) {
  const auto it = std::find_if(children_.begin(), children_.end(),
                               [&](const std::unique_ptr<TView>& c) { return c.get() == view; });
  if (it == children_.end()) return nullptr;
  // Taking out the current child leaves current_ null; no sibling is picked here. ExecView puts
  // the earlier view back itself.
  if (current_ == view) {
    current_ = nullptr;
    view->SetState(sfSelected, false);
  }
  std::unique_ptr<TView> out = std::move(*it);
  children_.erase(it);
  out->owner_ = nullptr;
  RedrawNow();
  return out;
}

bool TGroup::IsChild(const TView* view) const {
  return std::any_of(children_.begin(), children_.end(),
                     [&](const std::unique_ptr<TView>& c) { return c.get() == view; });
}

std::uint16_t TGroup::Execute() {
  if (!current_ || !current_->Selectable()) SelectNext(false);
  // Zero means "still running", so a command of 0 cannot end the loop.
  end_state_ = 0;
  do {
    TEvent event;
    GetEvent(event);
    HandleEvent(event);
  } while (end_state_ == 0);
  return end_state_;
}

void TGroup::EndModal(std::uint16_t command) {
  if (GetState(sfModal) || !Owner())
    end_state_ = command;
  else
    TView::EndModal(command);
}

void TGroup::Draw(TCanvas& canvas) { DrawChildren(canvas); }

void TGroup::DrawChildren(TCanvas& canvas) {
  for (const auto& child : children_) {
    if (!child->GetState(sfVisible)) continue;
    const TRect b = child->GetBounds();
    TCanvas sub = canvas.Sub(b);
    child->Draw(sub);
    if (child->GetState(sfShadow)) {
      // The shadow lies outside the child's bounds, hence the group's canvas and not `sub`. A
      // child at (10, 5)-(30, 10) gets (30, 6)-(32, 11) on the right and (12, 10)-(30, 11) below.
      // Children drawn later can cover it.
      canvas.Shadow(TRect(b.b.x, b.a.y + 1, b.b.x + 2, b.b.y + 1));
      canvas.Shadow(TRect(b.a.x + 2, b.b.y, b.b.x, b.b.y + 1));
    }
  }
}

void TGroup::RouteFocused(TEvent& event) {
  // A handler may remove views (a dialog closing); work on a snapshot and skip the departed.
  std::vector<TView*> snapshot;
  snapshot.reserve(children_.size());
  for (const auto& c : children_) snapshot.push_back(c.get());
  const auto usable = [&](TView* v) {
    return IsChild(v) && v->GetState(sfVisible) && !v->GetState(sfDisabled);
  };
  // Read once: if a pre-process view moves the focus, the event still goes to the view that had it
  // on entry.
  TView* focus = current_;
  for (TView* v : snapshot) {
    if (event.What == evNothing) return;
    if (v != focus && (v->Options() & ofPreProcess) && usable(v)) v->HandleEvent(event);
  }
  if (event.What == evNothing) return;
  if (focus && usable(focus)) focus->HandleEvent(event);
  for (TView* v : snapshot) {
    if (event.What == evNothing) return;
    if (v != focus && (v->Options() & ofPostProcess) && usable(v)) v->HandleEvent(event);
  }
}

void TGroup::HandleEvent(TEvent& event) {
  if (event.What == evNothing) return;
  if (event.What & (evKeyboard | evCommand)) {
    RouteFocused(event);
  } else if (event.What & evMouse) {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
      TView* v = it->get();
      if (!v->GetState(sfVisible) || !v->MouseInView(event.Where)) continue;
      // A disabled view still blocks the mouse: the event does not fall through to a view beneath
      // it.
      if (v->GetState(sfDisabled)) return;
      if (event.What == evMouseDown && v->Selectable() && current_ != v) SetCurrent(v);
      v->HandleEvent(event);
      return;
    }
  } else if (event.What & evBroadcast) {
    std::vector<TView*> snapshot;
    for (const auto& c : children_) snapshot.push_back(c.get());
    for (TView* v : snapshot) {
      if (event.What == evNothing) return;
      // IsChild compares addresses without touching the view, so one destroyed by an earlier
      // handler is skipped.
      if (IsChild(v)) v->HandleEvent(event);
    }
  }
}

bool TGroup::Valid(std::uint16_t command) {
  // Stops at the first refusal. A child's Valid may show an error and take the focus, as
  // TInputLine's does, so asking further children would stack up messages.
  for (const auto& c : children_)
    if (!c->Valid(command)) return false;
  return true;
}

void TGroup::SetData(const TDataRecord& record) {
  std::size_t i = 0;
  for (const auto& c : children_) {
    // `i` advances just for children that carry data, so label, line, button, line would need a
    // record of two fields. Fields loaded before a throw stay loaded.
    if (c->DataCount() == 0) continue;
    if (i >= record.size()) throw std::invalid_argument("data record too short for the dialog");
    c->SetData(record[i++]);
  }
  if (i != record.size())
    throw std::invalid_argument("data record longer than the dialog's fields");
}

TDataRecord TGroup::GetData() const {
  TDataRecord record;
  for (const auto& c : children_) {
    if (c->DataCount() == 0) continue;
    TDataField field;
    c->GetData(field);
    record.push_back(std::move(field));
  }
  return record;
}

void TGroup::SelectNext(bool backwards) {
  const int n = static_cast<int>(children_.size());
  if (n == 0) return;
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (children_[static_cast<std::size_t>(i)].get() == current_) start = i;
  const int step = backwards ? -1 : 1;
  // Without a current child the start lies one step outside the list: -1 leads to index 0, n leads
  // to n - 1. Adding n below keeps the remainder non-negative: with three children, backwards from
  // 0 gives (0 - 1 + 3) % 3 = 2.
  int i = start < 0 ? (backwards ? n : -1) : start;
  for (int k = 0; k < n; ++k) {
    i = (i + step + n) % n;
    TView* v = children_[static_cast<std::size_t>(i)].get();
    if (v->Selectable()) {
      SetCurrent(v);
      return;
    }
  }
}

void TGroup::SetCurrent(TView* view) {
  if (view == current_) return;
  TView* old = current_;
  // Changed before the SetState calls, so Current() already names the new view while they run.
  current_ = view;
  if (old && IsChild(old)) old->SetState(sfSelected, false);
  if (view) view->SetState(sfSelected, true);
}

}  // namespace slx
