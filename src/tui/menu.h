// Menus: the menu tree (items, separator lines, submenus), the menu bar on the top line and the
// pull-down boxes it opens. Disabled commands are drawn greyed and cannot be chosen; a box of
// disabled items still opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tui/view.h"

namespace slx {

struct TMenuItem {
  std::string Name;   // hot letter between tildes; empty for a separator line
  std::string Param;  // key text drawn at the right ("Alt+X"), may be empty
  TKey KeyCode = kbNoKey;
  std::uint16_t Command = 0;  // 0 for a submenu and a separator
  std::uint16_t HelpCtx = hcNoContext;
  std::vector<TMenuItem> SubMenu;  // the items of a submenu (top-level entries of a menu bar)

  bool IsSeparator() const { return Name.empty(); }
};

struct TMenu {
  std::vector<TMenuItem> Items;
};

TMenuItem NewItem(std::string name, std::string param, TKey key_code, std::uint16_t command,
                  std::uint16_t help_ctx);
TMenuItem NewLine();
TMenuItem NewSubMenu(std::string name, std::uint16_t help_ctx, TMenu menu);
TMenu NewMenu(std::vector<TMenuItem> items);

class TMenuBox;

class TMenuBar : public TView {
 public:
  TMenuBar(const TRect& bounds, TMenu menu);
  ~TMenuBar() override;

  void Draw(TCanvas& canvas) override;
  // Alt+hot letter of a title (Alt+Space for "≡"), cmMenu (F10) and clicks start a menu session:
  // a nested loop that fetches events (so the idle step keeps running) until an item is chosen
  // or the session is left; the chosen command is then put into the event queue.
  void HandleEvent(TEvent& event) override;

  const TMenu& Menu() const { return menu_; }
  // Screen column of title i and its width (" Name ").
  int TitleX(std::size_t i) const;
  int TitleWidth(std::size_t i) const;
  // The highlighted title during a session, -1 otherwise.
  int ActiveTitle() const { return active_; }

 private:
  void RunSession(int title, bool open_box);
  void OpenBox();
  void CloseBox();
  int TitleAt(TPoint global) const;
  int TitleForHotKey(const TEvent& event, bool alone) const;

  TMenu menu_;
  std::vector<std::u32string> titles_;
  int active_ = -1;
  TMenuBox* box_ = nullptr;  // the open box (owned by the application), or null
};

class TMenuBox : public TView {
 public:
  // `origin` is the box's top left corner in the owner's coordinates.
  TMenuBox(TPoint origin, const std::vector<TMenuItem>& items, int screen_width);

  void Draw(TCanvas& canvas) override;
  const std::vector<TMenuItem>& Items() const { return items_; }
  int CurrentItem() const { return current_; }
  void SetCurrentItem(int index) { current_ = index; }
  // Moves the highlight by one item, skipping separator lines, wrapping around.
  void Step(int direction);
  // The item under a screen point, or -1 (also for frame and separators).
  int ItemAt(TPoint global) const;
  // The item whose hot letter the key event chooses, or -1.
  int ItemForHotKey(const TEvent& event) const;
  bool ItemEnabled(int index) const;

  static int BoxWidth(const std::vector<TMenuItem>& items);

 private:
  const std::vector<TMenuItem>& items_;
  std::vector<std::u32string> names_;
  int current_ = -1;
};

}  // namespace slx
