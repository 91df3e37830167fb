/*
 * Draws a push button with a shadow and posts its command on a click or a matching key. Draw and
 * HandleEvent share one geometry: the last column, and the last row when there is more than one,
 * belong to the shadow and the rest is the face.
 */
#include "tui/button.h"

#include "tui/palette.h"
#include "tui/text.h"

namespace slx {

TButton::TButton(const TRect& bounds, const std::string& title, std::uint16_t command,
                 std::uint16_t flags)
    : TView(bounds), title_(DecodeUtf8(title)), command_(command), flags_(flags) {
  SetOptions(ofSelectable | ofPostProcess, true);
}

void TButton::Draw(TCanvas& c) {
  const int w = Size().x;
  const int h = Size().y;
  const bool enabled = CommandEnabled(command_);
  TAttr attr = palette::kButtonNormal;
  if (!enabled)
    attr = palette::kButtonDisabled;
  else if (Focused())
    attr = palette::kButtonFocused;
  else if (IsDefault())
    attr = palette::kButtonDefault;
  // When disabled, the hot letter takes the colour of the rest of the title.
  const TAttr hot = enabled ? palette::kButtonHot : attr;
  // At 10 by 2 the face is 9 by 1, and a title of length 4 starts at column (9 - 4) / 2 = 2.
  const int face_w = w - 1;
  const int face_h = std::max(1, h - 1);
  c.Fill(TRect(0, 0, face_w, face_h), U' ', attr);
  const int len = CStrLen(title_);
  const int x = (flags_ & bfLeftJust) ? 1 : std::max(0, (face_w - len) / 2);
  c.CText(x, (face_h - 1) / 2, title_, attr, hot);
  c.Put(w - 1, 0, U'▄', palette::kButtonShadow);
  for (int y = 1; y < face_h; ++y) c.Put(w - 1, y, U'█', palette::kButtonShadow);
  if (h > 1) {
    c.Put(0, h - 1, U' ', palette::kButtonShadow);
    for (int i = 1; i < w; ++i) c.Put(i, h - 1, U'▀', palette::kButtonShadow);
  }
}

void TButton::Press() {
  if (CommandEnabled(command_)) PutEvent(CommandEvent(command_, this));
}

void TButton::HandleEvent(TEvent& event) {
  if (event.What == evMouseDown) {
    const TPoint p = MakeLocal(event.Where);
    // A click on the shadow presses nothing but is still consumed.
    if (p.x < Size().x - 1 && p.y < std::max(1, Size().y - 1)) Press();
    ClearEvent(event);
  } else if (event.What == evKeyDown) {
    const bool focused = IsCurrent();
    const bool pressed = (focused && (event.KeyCode == kbEnter ||
                                      (event.KeyCode == kbNoKey && event.CharCode == U' '))) ||
                         HotKeyMatches(HotChar(title_), event, !FocusedSiblingTakesText()) ||
                         (IsDefault() && event.KeyCode == kbEnter);
    // The key is consumed even if the command is disabled and Press() posts nothing.
    if (pressed) {
      Press();
      ClearEvent(event);
    }
  }
}

}  // namespace slx
