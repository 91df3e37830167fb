/*
 * Opens a modal list of earlier texts under an input line and copies the chosen one back. THistory
 * receives the click or the Down key and runs a THistoryWindow on the desktop through ExecView.
 * The window records the chosen index before it closes with cmOK, and OpenList reads it once the
 * window has been handed back.
 */
#include "tui/history_view.h"

#include <algorithm>

#include "tui/application.h"
#include "tui/palette.h"

namespace slx {

THistoryWindow::THistoryWindow(const TRect& bounds, std::vector<std::string> entries)
    : TDialog(bounds, "") {
  TRect inner = GetExtent();
  inner.Grow(-1, -1);
  list_ = Insert(std::make_unique<TListBox>(inner, std::move(entries)));
  SelectNext(false);
}

void THistoryWindow::HandleEvent(TEvent& event) {
  const auto choose = [&] {
    ClearEvent(event);
    chosen_ = list_->FocusedItem();
    CloseWith(chosen_ >= 0 ? cmOK : cmCancel);
  };
  if (event.What == evMouseDown && !GetExtent().Contains(MakeLocal(event.Where))) {
    ClearEvent(event);
    CloseWith(cmCancel);
    return;
  }
  if (event.What == evKeyDown && event.KeyCode == kbEnter) return choose();
  // The sender is checked so that a selection in some other list does not close this window.
  if (event.What == evBroadcast && event.Command == cmListItemSelected && event.InfoPtr == list_)
    return choose();
  TDialog::HandleEvent(event);
}

THistory::THistory(const TRect& bounds, TInputLine* link, std::uint8_t history_id)
    : TView(bounds), link_(link), history_id_(history_id) {
  // Keys arrive here after the focused view has had them. TInputLine leaves Down uncleared, which
  // is how it gets this far.
  SetOptions(ofPostProcess, true);
}

void THistory::Draw(TCanvas& c) {
  c.Fill(GetExtent(), U' ', palette::kButtonNormal);
  c.Put(0, 0, U'▐', palette::kButtonShadow);
  c.Put(1, 0, U'↓', palette::kButtonHot);
  c.Put(Size().x - 1, 0, U'▌', palette::kButtonShadow);
}

void THistory::OpenList() {
  TApplication* app = Application();
  if (!app || !app->Desktop() || !link_) return;
  // A copy: the list may change while the window is open.
  const std::vector<std::string> entries = app->History().Entries(history_id_);
  if (entries.empty()) return;
  TDeskTop* desktop = app->Desktop();
  // Just below the line, as wide as line and button, at most eight entries high.
  const TPoint at = desktop->MakeLocal(link_->MakeGlobal({-1, 1}));
  // The window starts one cell left of the line, so inside the frame the texts align with the
  // line's left edge. A line of 20 and a button of 3 give width 24; three entries give height 5,
  // twenty give 10.
  const int w = link_->Size().x + Size().x + 1;
  const int h = std::min(static_cast<int>(entries.size()), 8) + 2;
  TRect r(at.x, at.y, at.x + w, at.y + h);
  const TPoint d = desktop->Size();
  // Shifts up by the overflow but not above row 0: on a desktop 23 high, rows 18 to 28 become 13
  // to 23. The next line does the same for columns.
  if (r.b.y > d.y) r.Move(0, std::max(-r.a.y, d.y - r.b.y));
  if (r.b.x > d.x) r.Move(std::max(-r.a.x, d.x - r.b.x), 0);
  auto window = std::make_unique<THistoryWindow>(r, entries);
  const std::uint16_t result = desktop->ExecView(window);
  if (result == cmOK && window->Chosen() >= 0) {
    link_->SetText(entries[static_cast<std::size_t>(window->Chosen())]);
    link_->Select();
  }
}

void THistory::HandleEvent(TEvent& event) {
  if (event.What == evMouseDown) {
    ClearEvent(event);
    if (link_ && link_->Selectable()) link_->Select();
    OpenList();
  } else if (event.What == evKeyDown && event.KeyCode == kbDown && link_ && link_->IsCurrent()) {
    ClearEvent(event);
    OpenList();
  }
}

}  // namespace slx
