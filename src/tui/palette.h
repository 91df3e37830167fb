// The colours of the classic blue-desktop look, one named attribute per use.
#pragma once

#include "tui/screen.h"

namespace slx::palette {

// Every background in this palette is one of the first eight colours. The terminal backend masks
// the background with 7 when it lacks the full sixteen, so a bright background here would turn
// into its dark twin there.
inline constexpr TAttr kDesktop =
    MakeAttr(TColor::LightGray, TColor::Blue);  // with the shade pattern
inline constexpr char32_t kDesktopPattern = U'░';

inline constexpr TAttr kMenuNormal = MakeAttr(TColor::Black, TColor::LightGray);
inline constexpr TAttr kMenuHot = MakeAttr(TColor::Red, TColor::LightGray);
// On an eight-colour terminal DarkGray (8) becomes black plus bold, so there the bold attribute
// alone sets this apart from kMenuNormal.
inline constexpr TAttr kMenuDisabled = MakeAttr(TColor::DarkGray, TColor::LightGray);
inline constexpr TAttr kMenuSelected = MakeAttr(TColor::Black, TColor::Green);
inline constexpr TAttr kMenuSelectedHot = MakeAttr(TColor::Red, TColor::Green);
inline constexpr TAttr kMenuSelectedDisabled = MakeAttr(TColor::DarkGray, TColor::Green);

// Aliases, so a change to the menu colours changes these too, unlike kDialogBackground below,
// which repeats the value of kMenuNormal on its own.
inline constexpr TAttr kStatusNormal = kMenuNormal;
inline constexpr TAttr kStatusHot = kMenuHot;
inline constexpr TAttr kStatusDisabled = kMenuDisabled;

inline constexpr TAttr kDialogBackground = MakeAttr(TColor::Black, TColor::LightGray);
inline constexpr TAttr kDialogFrame = MakeAttr(TColor::White, TColor::LightGray);
inline constexpr TAttr kDialogFramePassive = MakeAttr(TColor::Black, TColor::LightGray);
inline constexpr TAttr kDialogCloseIcon = MakeAttr(TColor::LightGreen, TColor::LightGray);
// The progress bar draws filled and empty cells alike with this; only the glyph tells them apart.
inline constexpr TAttr kStaticText = MakeAttr(TColor::Black, TColor::LightGray);

inline constexpr TAttr kLabelNormal = MakeAttr(TColor::Black, TColor::LightGray);
inline constexpr TAttr kLabelSelected = MakeAttr(TColor::White, TColor::LightGray);
inline constexpr TAttr kLabelHot = MakeAttr(TColor::Yellow, TColor::LightGray);

inline constexpr TAttr kButtonNormal = MakeAttr(TColor::Black, TColor::Green);
inline constexpr TAttr kButtonDefault = MakeAttr(TColor::LightCyan, TColor::Green);
inline constexpr TAttr kButtonFocused = MakeAttr(TColor::White, TColor::Green);
inline constexpr TAttr kButtonDisabled = MakeAttr(TColor::DarkGray, TColor::Green);
inline constexpr TAttr kButtonHot = MakeAttr(TColor::Yellow, TColor::Green);
inline constexpr TAttr kButtonShadow = MakeAttr(TColor::Black, TColor::LightGray);

inline constexpr TAttr kInputNormal = MakeAttr(TColor::White, TColor::Blue);
inline constexpr TAttr kInputSelected = MakeAttr(TColor::White, TColor::Green);
inline constexpr TAttr kInputArrow = MakeAttr(TColor::LightGreen, TColor::Blue);

// Radio buttons fill their whole area with this and use kClusterSelected only for the chosen item
// while focused; hot letters take kClusterHot either way.
inline constexpr TAttr kClusterNormal = MakeAttr(TColor::Black, TColor::LightGray);
inline constexpr TAttr kClusterSelected = MakeAttr(TColor::White, TColor::LightGray);
inline constexpr TAttr kClusterHot = MakeAttr(TColor::Yellow, TColor::LightGray);

inline constexpr TAttr kListNormal = MakeAttr(TColor::Black, TColor::Cyan);
inline constexpr TAttr kListFocused = MakeAttr(TColor::White, TColor::Green);
inline constexpr TAttr kListSelected = MakeAttr(TColor::Yellow, TColor::Cyan);
inline constexpr TAttr kListScroll = MakeAttr(TColor::Blue, TColor::Cyan);

// Packs to 0x08. TCanvas::Shadow builds the same pair itself, so a new shadow colour has to be set
// in both places.
inline constexpr TAttr kShadow = MakeAttr(TColor::DarkGray, TColor::Black);

}  // namespace slx::palette
