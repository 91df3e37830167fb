#include "tui/view.h"

#include <exception>
#include <stdexcept>

#include "tui/application.h"
#include "tui/group.h"

namespace slx {

TView::TView(const TRect& bounds) : origin_(bounds.a), size_(bounds.b - bounds.a) {}

TView::~TView() = default;

TApplication* TView::Application() const {
  const TView* v = this;
  while (v->owner_) v = v->owner_;
  return const_cast<TView*>(v)->AsApplication();
}

void TView::SetBounds(const TRect& bounds) {
  origin_ = bounds.a;
  size_ = bounds.b - bounds.a;
}

TPoint TView::MakeGlobal(TPoint local) const {
  for (const TView* v = this; v; v = v->owner_) local = local + v->origin_;
  return local;
}

TPoint TView::MakeLocal(TPoint global) const {
  for (const TView* v = this; v; v = v->owner_) global = global - v->origin_;
  return global;
}

void TView::SetState(std::uint16_t flag, bool enable) {
  if (enable)
    state_ |= flag;
  else
    state_ &= static_cast<std::uint16_t>(~flag);
}

void TView::SetOptions(std::uint16_t flags, bool enable) {
  if (enable)
    options_ |= flags;
  else
    options_ &= static_cast<std::uint16_t>(~flags);
}

bool TView::Selectable() const {
  return (options_ & ofSelectable) && (state_ & sfVisible) && !(state_ & sfDisabled);
}

bool TView::IsCurrent() const { return owner_ && owner_->Current() == this; }

bool TView::Focused() const {
  const TView* v = this;
  while (v->owner_) {
    if (v->owner_->Current() != v) return false;
    v = v->owner_;
  }
  return const_cast<TView*>(v)->AsApplication() != nullptr;
}

void TView::Select() {
  if (owner_) owner_->SetCurrent(this);
}

void TView::Draw(TCanvas&) {}
void TView::HandleEvent(TEvent&) {}
bool TView::Valid(std::uint16_t) { return true; }
void TView::SetData(const TDataField&) {}
void TView::GetData(TDataField&) const {}

void TView::GetEvent(TEvent& event) {
  if (!owner_) throw std::logic_error("a view outside an application cannot fetch events");
  owner_->GetEvent(event);
}

void TView::PutEvent(const TEvent& event) {
  if (owner_) owner_->PutEvent(event);
}

std::uint16_t TView::Execute() { return cmCancel; }

void TView::EndModal(std::uint16_t command) {
  if (owner_) owner_->EndModal(command);
}

bool TView::CommandEnabled(std::uint16_t command) const {
  const TApplication* app = Application();
  return app == nullptr || app->CommandEnabled(command);
}

bool TView::FocusedSiblingTakesText() const {
  return owner_ && owner_->Current() && owner_->Current()->TakesText();
}

void TView::RedrawNow() {
  // While an exception unwinds (a dialog handed back by ExecView's guard) nothing is repainted:
  // a destructor must not throw.
  if (std::uncaught_exceptions() > 0) return;
  if (TApplication* app = Application(); app && app->Running()) app->Redraw();
}

}  // namespace slx
