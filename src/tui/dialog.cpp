/*
 * Draws a double-framed window and turns mouse, key and command events into drags, focus moves or
 * the end of a modal run. Esc, Tab and clicks on the frame are taken before the children see them,
 * while a command goes to the children first and is judged here only if it comes back uncleared.
 * The close icon, Esc and accepted commands all end in CloseWith, so Valid can refuse each of
 * them.
 */
#include "tui/dialog.h"

#include <algorithm>

#include "tui/palette.h"
#include "tui/text.h"

namespace slx {

TDialog::TDialog(const TRect& bounds, const std::string& title)
    : TGroup(bounds), title_(DecodeUtf8(title)) {
  SetOptions(ofSelectable, true);
  SetState(sfShadow, true);
}

void TDialog::Draw(TCanvas& c) {
  const int w = Size().x;
  const int h = Size().y;
  const bool active = IsCurrent();
  const TAttr frame = active ? palette::kDialogFrame : palette::kDialogFramePassive;
  c.Fill(GetExtent(), U' ', palette::kDialogBackground);
  for (int x = 1; x < w - 1; ++x) {
    c.Put(x, 0, U'═', frame);
    c.Put(x, h - 1, U'═', frame);
  }
  for (int y = 1; y < h - 1; ++y) {
    c.Put(0, y, U'║', frame);
    c.Put(w - 1, y, U'║', frame);
  }
  c.Put(0, 0, U'╔', frame);
  c.Put(w - 1, 0, U'╗', frame);
  c.Put(0, h - 1, U'╚', frame);
  c.Put(w - 1, h - 1, U'╝', frame);
  if (!title_.empty()) {
    const int len = static_cast<int>(title_.size()) + 2;
    // The length includes a blank on each side. In a 52-column dialog a 4-character title gives
    // length 6 and column 23; a long title is held at column 6, clear of the icon in columns 2 to
    // 4.
    const int x = std::max(kCloseIconX + kCloseIconWidth + 1, (w - len) / 2);
    c.Put(x, 0, U' ', frame);
    c.Text(x + 1, 0, title_, frame);
    c.Put(x + len - 1, 0, U' ', frame);
  }
  if (active) {
    c.Put(kCloseIconX, 0, U'[', frame);
    c.Put(kCloseIconX + 1, 0, U'■', palette::kDialogCloseIcon);
    c.Put(kCloseIconX + 2, 0, U']', frame);
  }
  DrawChildren(c);
}

bool TDialog::OnFrame(TPoint p) const {
  return p.y == 0 || p.x == 0 || p.y == Size().y - 1 || p.x == Size().x - 1;
}

void TDialog::CloseWith(std::uint16_t command) {
  // Valid is asked only in a modal run, which matters because an override may act on the dialog,
  // as TFileDialog does when it changes directory.
  if (GetState(sfModal) && Valid(command)) EndModal(command);
}

void TDialog::HandleEvent(TEvent& event) {
  switch (event.What) {
    case evMouseDown: {
      const TPoint p = MakeLocal(event.Where);
      if (!GetExtent().Contains(p)) return;
      // Tested before OnFrame, which also accepts the top row and would start a drag from the
      // icon.
      if (p.y == 0 && p.x >= kCloseIconX && p.x < kCloseIconX + kCloseIconWidth) {
        ClearEvent(event);
        CloseWith(cmCancel);
        return;
      }
      if (OnFrame(p)) {
        ClearEvent(event);
        DragFrom(event.Where);
        return;
      }
      TGroup::HandleEvent(event);
      return;
    }
    case evKeyDown:
      if (event.KeyCode == kbEsc) {
        ClearEvent(event);
        CloseWith(cmCancel);
        return;
      }
      if (event.KeyCode == kbTab || event.KeyCode == kbShiftTab) {
        SelectNext(event.KeyCode == kbShiftTab);
        ClearEvent(event);
        return;
      }
      TGroup::HandleEvent(event);
      return;
    case evCommand: {
      TGroup::HandleEvent(event);
      if (event.What != evCommand) return;
      const std::uint16_t c = event.Command;
      const bool standard = c == cmOK || c == cmCancel || c == cmYes || c == cmNo;
      // The sender decides for other numbers: cmFileOpen ends the dialog when its own button sent
      // it, but from elsewhere it stays uncleared.
      const bool own_button = event.InfoPtr && IsChild(static_cast<const TView*>(event.InfoPtr));
      if ((standard || own_button) && GetState(sfModal)) {
        ClearEvent(event);
        CloseWith(c);
      }
      return;
    }
    default:
      TGroup::HandleEvent(event);
  }
}

void TDialog::DragFrom(TPoint mouse) {
  TGroup* owner = Owner();
  if (!owner) return;
  // Where the frame was grabbed, relative to the dialog's corner: corner (10,5) grabbed at (14,5)
  // gives (4,0), so a mouse at (20,8) puts the corner at (16,8).
  const TPoint offset = owner->MakeLocal(mouse) - Origin();
  const auto move_to = [&](TPoint global) {
    TPoint p = owner->MakeLocal(global) - offset;
    // The inner max keeps the upper bound from going below 0, which std::clamp requires; a dialog
    // wider than its owner stays at column 0.
    p.x = std::clamp(p.x, 0, std::max(0, owner->Size().x - Size().x));
    p.y = std::clamp(p.y, 0, std::max(0, owner->Size().y - Size().y));
    MoveTo(p);
  };
  SetState(sfDragging, true);
  for (;;) {
    TEvent e;
    GetEvent(e);
    if (e.What & (evMouseMove | evMouseAuto | evMouseDown)) {
      move_to(e.Where);
    } else if (e.What == evMouseUp) {
      move_to(e.Where);
      break;
    } else if (e.What == evKeyDown || e.What == evCommand) {
      break;  // a key ends the drag where it stands
    }
  }
  SetState(sfDragging, false);
}

}  // namespace slx
