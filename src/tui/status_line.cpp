#include "tui/status_line.h"

#include "tui/palette.h"
#include "tui/text.h"

namespace slx {

TStatusItem NewStatusKey(std::string text, TKey key_code, std::uint16_t command) {
  return TStatusItem{std::move(text), key_code, command};
}

TStatusDef NewStatusDef(std::uint16_t min, std::uint16_t max, std::vector<TStatusItem> items) {
  return TStatusDef{min, max, std::move(items)};
}

TStatusLine::TStatusLine(const TRect& bounds, std::vector<TStatusDef> defs)
    : TView(bounds), defs_(std::move(defs)) {}

const std::vector<TStatusItem>* TStatusLine::Items() const {
  for (const TStatusDef& d : defs_)
    if (help_ctx_ >= d.Min && help_ctx_ <= d.Max) return &d.Items;
  return nullptr;
}

void TStatusLine::Draw(TCanvas& c) {
  c.Fill(GetExtent(), U' ', palette::kStatusNormal);
  const auto* items = Items();
  if (!items) return;
  int x = 0;
  for (const TStatusItem& item : *items) {
    if (item.Text.empty()) continue;
    const std::u32string text = DecodeUtf8(item.Text);
    const bool enabled = CommandEnabled(item.Command);
    const TAttr normal = enabled ? palette::kStatusNormal : palette::kStatusDisabled;
    const TAttr hot = enabled ? palette::kStatusHot : palette::kStatusDisabled;
    c.Put(x, 0, U' ', normal);
    const int n = c.CText(x + 1, 0, text, normal, hot);
    c.Put(x + 1 + n, 0, U' ', normal);
    x += n + 2;
  }
}

void TStatusLine::HandleEvent(TEvent& event) {
  const auto* items = Items();
  if (!items) return;
  if (event.What == evKeyDown) {
    for (const TStatusItem& item : *items) {
      if (item.KeyCode != kbNoKey && item.KeyCode == event.KeyCode &&
          CommandEnabled(item.Command)) {
        event = CommandEvent(item.Command);
        return;
      }
    }
  } else if (event.What == evMouseDown && MouseInView(event.Where)) {
    const int mx = MakeLocal(event.Where).x;
    int x = 0;
    for (const TStatusItem& item : *items) {
      if (item.Text.empty()) continue;
      const int w = CStrLen(DecodeUtf8(item.Text)) + 2;
      if (mx >= x && mx < x + w) {
        if (CommandEnabled(item.Command))
          event = CommandEvent(item.Command);
        else
          ClearEvent(event);
        return;
      }
      x += w;
    }
    ClearEvent(event);
  }
}

}  // namespace slx
