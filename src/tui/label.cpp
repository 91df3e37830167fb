/*
 * Draws a caption and hands the focus to the linked control: a click or a matching hot key goes to
 * FocusLink, and the event is consumed even when the link cannot take the focus.
 */
#include "tui/label.h"

#include "tui/group.h"
#include "tui/palette.h"
#include "tui/text.h"

namespace slx {

TLabel::TLabel(const TRect& bounds, const std::string& text, TView* link)
    : TView(bounds), text_(DecodeUtf8(text)), link_(link) {
  SetOptions(ofPostProcess, true);
}

void TLabel::Draw(TCanvas& c) {
  // Being current within its group is not enough; the group must be current too, so a background
  // dialog's label stays normal.
  const TAttr attr = link_ && link_->IsCurrent() && Owner() && Owner()->IsCurrent()
                         ? palette::kLabelSelected
                         : palette::kLabelNormal;
  c.Fill(GetExtent(), U' ', attr);
  c.CText(1, 0, text_, attr, palette::kLabelHot);
}

void TLabel::FocusLink() {
  if (link_ && link_->Selectable()) link_->Select();
}

void TLabel::HandleEvent(TEvent& event) {
  if (event.What == evMouseDown) {
    FocusLink();
    ClearEvent(event);
  } else if (event.What == evKeyDown) {
    if (HotKeyMatches(HotChar(text_), event, !FocusedSiblingTakesText())) {
      FocusLink();
      ClearEvent(event);
    }
  }
}

}  // namespace slx
