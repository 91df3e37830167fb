// The status line on the bottom line: keys that give commands. The part of a text between tildes
// is highlighted; an entry with an empty text is not drawn but its key still works. The
// application lets it look at every key and click before anyone else, also inside dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tui/view.h"

namespace slx {

struct TStatusItem {
  std::string Text;  // may be empty: not drawn
  TKey KeyCode = kbNoKey;
  std::uint16_t Command = 0;
};

struct TStatusDef {
  std::uint16_t Min = 0;  // help contexts Min..Max use this definition
  std::uint16_t Max = 0xFFFF;
  std::vector<TStatusItem> Items;
};

TStatusItem NewStatusKey(std::string text, TKey key_code, std::uint16_t command);
TStatusDef NewStatusDef(std::uint16_t min, std::uint16_t max, std::vector<TStatusItem> items);

class TStatusLine : public TView {
 public:
  TStatusLine(const TRect& bounds, std::vector<TStatusDef> defs);

  void Draw(TCanvas& canvas) override;
  // Turns a matching key or a click on an entry into its command event (in place), when the
  // command is enabled.
  void HandleEvent(TEvent& event) override;

  void SetHelpCtx(std::uint16_t help_ctx) { help_ctx_ = help_ctx; }

 private:
  const std::vector<TStatusItem>* Items() const;

  std::vector<TStatusDef> defs_;
  std::uint16_t help_ctx_ = hcNoContext;
};

}  // namespace slx
