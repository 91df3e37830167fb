/*
 * Builds menu trees, draws the bar and its boxes, and runs the menu session. TMenuBar::HandleEvent
 * decides whether a key, command or click starts RunSession, which loops on the application's
 * events until a command is chosen or the user leaves. During the session active_ is the
 * highlighted title and box_ the open box, null while just the bar is active. The box has no loop
 * of its own: it answers hit tests and hot-key lookups, and RunSession acts on the answers. The
 * result is queued after the box has closed.
 */
#include "tui/menu.h"

#include <algorithm>

#include "tui/application.h"
#include "tui/palette.h"
#include "tui/text.h"

namespace slx {

TMenuItem NewItem(std::string name, std::string param, TKey key_code, std::uint16_t command,
                  std::uint16_t help_ctx) {
  TMenuItem item;
  item.Name = std::move(name);
  item.Param = std::move(param);
  item.KeyCode = key_code;
  item.Command = command;
  item.HelpCtx = help_ctx;
  return item;
}

// The empty Name is what marks a separator, so an ordinary item must have a name.
TMenuItem NewLine() { return TMenuItem{}; }

TMenuItem NewSubMenu(std::string name, std::uint16_t help_ctx, TMenu menu) {
  TMenuItem item;
  item.Name = std::move(name);
  item.HelpCtx = help_ctx;
  item.SubMenu = std::move(menu.Items);
  return item;
}

TMenu NewMenu(std::vector<TMenuItem> items) { return TMenu{std::move(items)}; }

// ---------------------------------------------------------------------------------------------
// TMenuBox

TMenuBox::TMenuBox(TPoint origin, const std::vector<TMenuItem>& items, int screen_width)
    : TView(TRect(origin, origin + TPoint{BoxWidth(items), static_cast<int>(items.size()) + 2})),
      items_(items) {
  // items_ is a reference, so the vector passed in must outlive the box and keep its size; names_
  // runs parallel to it by index.
  for (const TMenuItem& item : items_) names_.push_back(DecodeMenuText(item.Name));
  // A box 20 wide at column 70 of an 80-column screen moves left to column 60; one wider than the
  // screen starts at column 0.
  if (GetBounds().b.x > screen_width) MoveTo({std::max(0, screen_width - Size().x), origin.y});
  SetState(sfShadow, true);
  // The highlight starts on the first item that is not a separator, even a disabled one; with
  // separators alone it stays -1.
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (!items_[i].IsSeparator()) {
      current_ = static_cast<int>(i);
      break;
    }
}

int TMenuBox::BoxWidth(const std::vector<TMenuItem>& items) {
  int w = 0;
  for (const TMenuItem& item : items) {
    int l = CStrLen(DecodeMenuText(item.Name));
    // The 3 is the gap between name and key text, and the 4 added at the end is a frame column and
    // a blank on both sides. A 4-cell name with "Alt+X" gives 4 + 5 + 3 + 4 = 16.
    if (!item.Param.empty()) l += CStrLen(DecodeUtf8(item.Param)) + 3;
    w = std::max(w, l);
  }
  return w + 4;
}

bool TMenuBox::ItemEnabled(int index) const {
  // Accepting any index lets callers pass -1 for "no item" unchecked. Command 0 counts as
  // disabled, which leaves 0 free to mean "nothing chosen" in RunSession.
  if (index < 0 || index >= static_cast<int>(items_.size())) return false;
  const TMenuItem& item = items_[static_cast<std::size_t>(index)];
  return !item.IsSeparator() && item.Command != 0 && CommandEnabled(item.Command);
}

void TMenuBox::Draw(TCanvas& c) {
  const int w = Size().x;
  const int h = Size().y;
  const TAttr frame = palette::kMenuNormal;
  c.Fill(GetExtent(), U' ', frame);
  c.Put(0, 0, U'┌', frame);
  c.Put(w - 1, 0, U'┐', frame);
  c.Put(0, h - 1, U'└', frame);
  c.Put(w - 1, h - 1, U'┘', frame);
  for (int x = 1; x < w - 1; ++x) {
    c.Put(x, 0, U'─', frame);
    c.Put(x, h - 1, U'─', frame);
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const int y = static_cast<int>(i) + 1;
    const TMenuItem& item = items_[i];
    if (item.IsSeparator()) {
      c.Put(0, y, U'├', frame);
      for (int x = 1; x < w - 1; ++x) c.Put(x, y, U'─', frame);
      c.Put(w - 1, y, U'┤', frame);
      continue;
    }
    c.Put(0, y, U'│', frame);
    c.Put(w - 1, y, U'│', frame);
    const bool selected = static_cast<int>(i) == current_;
    const bool enabled = ItemEnabled(static_cast<int>(i));
    TAttr normal, hot;
    if (selected) {
      normal = enabled ? palette::kMenuSelected : palette::kMenuSelectedDisabled;
      hot = enabled ? palette::kMenuSelectedHot : palette::kMenuSelectedDisabled;
    } else {
      normal = enabled ? palette::kMenuNormal : palette::kMenuDisabled;
      hot = enabled ? palette::kMenuHot : palette::kMenuDisabled;
    }
    c.Fill(TRect(1, y, w - 1, y + 1), U' ', normal);
    c.CText(2, y, names_[i], normal, hot);
    if (!item.Param.empty()) {
      const std::u32string param = DecodeUtf8(item.Param);
      // The key text ends just before the blank column inside the frame: in a box 16 wide, "Alt+X"
      // starts at 9 and fills columns 9 to 13.
      c.Text(w - 2 - CStrLen(param), y, StripTildes(param), normal);
    }
  }
}

void TMenuBox::Step(int direction) {
  const int n = static_cast<int>(items_.size());
  if (n == 0) return;
  int i = current_;
  for (int k = 0; k < n; ++k) {
    // Adding n keeps the remainder from going negative: stepping up from item 0 of 5 gives (0 - 1
    // + 5) % 5 = 4. The loop is bounded by n, so a box of separators ends with the highlight
    // unchanged.
    i = (i + direction + n) % n;
    if (!items_[static_cast<std::size_t>(i)].IsSeparator()) {
      current_ = i;
      return;
    }
  }
}

int TMenuBox::ItemAt(TPoint global) const {
  const TPoint p = MakeLocal(global);
  if (p.x < 1 || p.x >= Size().x - 1) return -1;
  // Row 0 of the box is its top frame, so item i sits on row i + 1, as in Draw.
  const int i = p.y - 1;
  if (i < 0 || i >= static_cast<int>(items_.size())) return -1;
  return items_[static_cast<std::size_t>(i)].IsSeparator() ? -1 : i;
}

int TMenuBox::ItemForHotKey(const TEvent& event) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (HotKeyMatches(HotChar(names_[i]), event, true)) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------------------------------------
// TMenuBar

TMenuBar::TMenuBar(const TRect& bounds, TMenu menu) : TView(bounds), menu_(std::move(menu)) {
  for (const TMenuItem& item : menu_.Items) titles_.push_back(DecodeMenuText(item.Name));
  SetOptions(ofPreProcess | ofPostProcess, true);
}

TMenuBar::~TMenuBar() = default;

int TMenuBar::TitleX(std::size_t i) const {
  // Titles start at column 1 and take their text plus a blank on both sides, with no gap between
  // them: after a 4-cell first title the second starts at column 7. Draw and TitleAt both rely on
  // this layout.
  int x = 1;
  for (std::size_t k = 0; k < i && k < titles_.size(); ++k) x += CStrLen(titles_[k]) + 2;
  return x;
}

int TMenuBar::TitleWidth(std::size_t i) const { return CStrLen(titles_[i]) + 2; }

void TMenuBar::Draw(TCanvas& c) {
  c.Fill(GetExtent(), U' ', palette::kMenuNormal);
  for (std::size_t i = 0; i < titles_.size(); ++i) {
    const bool selected = static_cast<int>(i) == active_;
    const TAttr normal = selected ? palette::kMenuSelected : palette::kMenuNormal;
    const TAttr hot = selected ? palette::kMenuSelectedHot : palette::kMenuHot;
    const int x = TitleX(i);
    c.Put(x, 0, U' ', normal);
    const int n = c.CText(x + 1, 0, titles_[i], normal, hot);
    c.Put(x + 1 + n, 0, U' ', normal);
  }
}

int TMenuBar::TitleAt(TPoint global) const {
  const TPoint p = MakeLocal(global);
  if (p.y != 0) return -1;
  for (std::size_t i = 0; i < titles_.size(); ++i)
    if (p.x >= TitleX(i) && p.x < TitleX(i) + TitleWidth(i)) return static_cast<int>(i);
  return -1;
}

int TMenuBar::TitleForHotKey(const TEvent& event, bool alone) const {
  for (std::size_t i = 0; i < titles_.size(); ++i)
    if (HotKeyMatches(HotChar(titles_[i]), event, alone)) return static_cast<int>(i);
  return -1;
}

void TMenuBar::HandleEvent(TEvent& event) {
  if (event.What == evKeyDown) {
    const int t = TitleForHotKey(event, false);
    if (t >= 0) {
      // The event is cleared first because RunSession does not return until the whole session is
      // over.
      ClearEvent(event);
      RunSession(t, true);
    }
  } else if (event.What == evCommand && event.Command == cmMenu) {
    ClearEvent(event);
    RunSession(0, false);
  } else if (event.What == evMouseDown) {
    const int t = TitleAt(event.Where);
    // A click on the bar beside the titles is consumed as well, but starts no session.
    ClearEvent(event);
    if (t >= 0) RunSession(t, true);
  }
}

void TMenuBar::OpenBox() {
  // The old box goes first, so there is at most one. If the new title has no submenu, box_ stays
  // null and the session goes on with the bar alone.
  CloseBox();
  TApplication* app = Application();
  if (!app || active_ < 0) return;
  const TMenuItem& title = menu_.Items[static_cast<std::size_t>(active_)];
  if (title.SubMenu.empty()) return;
  const TPoint origin{Origin().x + TitleX(static_cast<std::size_t>(active_)), Origin().y + 1};
  box_ = app->Insert(std::make_unique<TMenuBox>(origin, title.SubMenu, app->Size().x));
}

void TMenuBar::CloseBox() {
  if (!box_) return;
  if (TApplication* app = Application()) app->Remove(box_);
  // The session reads box_ as its open or closed flag, so it must not keep pointing at a removed
  // box.
  box_ = nullptr;
}

void TMenuBar::RunSession(int title, bool open_box) {
  TApplication* app = Application();
  if (!app || titles_.empty()) return;
  const int n = static_cast<int>(titles_.size());
  active_ = title;
  // Remembers how the session began, which decides what Esc does while a box is open.
  const bool from_bar = !open_box;
  if (open_box) OpenBox();
  std::uint16_t chosen = 0;
  TEvent repost;
  bool done = false;
  const auto switch_to = [&](int t) {
    // Moving sideways keeps the current mode: an open box is replaced by the neighbour's, a bare
    // bar stays bare. Titles wrap, so Left from title 0 of 4 gives (-1 + 4) % 4 = 3.
    const bool had_box = box_ != nullptr;
    active_ = (t + n) % n;
    if (had_box) OpenBox();
  };
  const auto choose = [&](int item) {
    // Choosing a disabled item does nothing and the session continues.
    if (box_ && box_->ItemEnabled(item)) {
      chosen = box_->Items()[static_cast<std::size_t>(item)].Command;
      done = true;
    }
  };
  while (!done) {
    TEvent e;
    app->GetEvent(e);
    if (e.What == evKeyDown) {
      switch (e.KeyCode) {
        case kbEsc:
          // A menu opened from the active bar goes back to the bar; one opened directly (hot
          // key, click) closes with the bar.
          if (box_ && from_bar)
            CloseBox();
          else
            done = true;
          break;
        case kbLeft:
          switch_to(active_ - 1);
          break;
        case kbRight:
          switch_to(active_ + 1);
          break;
        case kbDown:
          if (box_)
            box_->Step(1);
          else
            OpenBox();
          break;
        case kbUp:
          if (box_) box_->Step(-1);
          break;
        case kbEnter:
          if (box_)
            choose(box_->CurrentItem());
          else
            OpenBox();
          break;
        default: {
          // Alt with a title's letter switches menus even while a box is open. A bare letter
          // belongs to the open box, and picks a title just when there is none.
          if (const int t = TitleForHotKey(e, false); t >= 0) {
            active_ = t;
            OpenBox();
          } else if (box_) {
            if (const int item = box_->ItemForHotKey(e); item >= 0) {
              // The highlight moves even if the item turns out to be disabled and choose refuses
              // it.
              box_->SetCurrentItem(item);
              choose(item);
            }
          } else if (const int t2 = TitleForHotKey(e, true); t2 >= 0) {
            active_ = t2;
            OpenBox();
          }
        }
      }
    } else if (e.What == evCommand) {
      // F10 again leaves the menu; other commands (Alt-X from the status line) go on after it.
      if (e.Command != cmMenu) repost = e;
      done = true;
    } else if (e.What == evMouseDown || e.What == evMouseMove || e.What == evMouseAuto) {
      if (const int t = TitleAt(e.Where); t >= 0) {
        // Staying on the title whose box is open must not reopen it, as a rebuilt box would lose
        // its highlight.
        if (t != active_ || !box_) {
          active_ = t;
          OpenBox();
        }
      } else if (box_ && box_->MouseInView(e.Where)) {
        // Pressing or dragging just highlights; the choice is made on release. Over the frame or a
        // separator the previous highlight stays.
        if (const int item = box_->ItemAt(e.Where); item >= 0) box_->SetCurrentItem(item);
      } else if (e.What == evMouseDown) {
        // The click that leaves the menu is dropped, not passed on to the view beneath.
        done = true;
      }
    } else if (e.What == evMouseUp) {
      if (box_ && box_->MouseInView(e.Where)) {
        if (const int item = box_->ItemAt(e.Where); item >= 0) choose(item);
      }
    }
  }
  // The box and highlight are gone before the command is queued, so its handler runs outside this
  // nested loop.
  CloseBox();
  active_ = -1;
  if (chosen != 0)
    PutEvent(CommandEvent(chosen));
  else if (repost.What != evNothing)
    PutEvent(repost);
}

}  // namespace slx
