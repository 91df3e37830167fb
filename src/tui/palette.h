// The colours of the classic blue-desktop look, one named attribute per use.
#pragma once

#include "tui/screen.h"

namespace slx::palette {

inline constexpr TAttr kDesktop = MakeAttr(kLightGray, kBlue);  // with the shade pattern
inline constexpr char32_t kDesktopPattern = U'░';

inline constexpr TAttr kMenuNormal = MakeAttr(kBlack, kLightGray);
inline constexpr TAttr kMenuHot = MakeAttr(kRed, kLightGray);
inline constexpr TAttr kMenuDisabled = MakeAttr(kDarkGray, kLightGray);
inline constexpr TAttr kMenuSelected = MakeAttr(kBlack, kGreen);
inline constexpr TAttr kMenuSelectedHot = MakeAttr(kRed, kGreen);
inline constexpr TAttr kMenuSelectedDisabled = MakeAttr(kDarkGray, kGreen);

inline constexpr TAttr kStatusNormal = kMenuNormal;
inline constexpr TAttr kStatusHot = kMenuHot;
inline constexpr TAttr kStatusDisabled = kMenuDisabled;

inline constexpr TAttr kDialogBackground = MakeAttr(kBlack, kLightGray);
inline constexpr TAttr kDialogFrame = MakeAttr(kWhite, kLightGray);
inline constexpr TAttr kDialogFramePassive = MakeAttr(kBlack, kLightGray);
inline constexpr TAttr kDialogCloseIcon = MakeAttr(kLightGreen, kLightGray);
inline constexpr TAttr kStaticText = MakeAttr(kBlack, kLightGray);

inline constexpr TAttr kLabelNormal = MakeAttr(kBlack, kLightGray);
inline constexpr TAttr kLabelSelected = MakeAttr(kWhite, kLightGray);
inline constexpr TAttr kLabelHot = MakeAttr(kYellow, kLightGray);

inline constexpr TAttr kButtonNormal = MakeAttr(kBlack, kGreen);
inline constexpr TAttr kButtonDefault = MakeAttr(kLightCyan, kGreen);
inline constexpr TAttr kButtonFocused = MakeAttr(kWhite, kGreen);
inline constexpr TAttr kButtonDisabled = MakeAttr(kDarkGray, kGreen);
inline constexpr TAttr kButtonHot = MakeAttr(kYellow, kGreen);
inline constexpr TAttr kButtonShadow = MakeAttr(kBlack, kLightGray);

inline constexpr TAttr kInputNormal = MakeAttr(kWhite, kBlue);
inline constexpr TAttr kInputSelected = MakeAttr(kWhite, kGreen);
inline constexpr TAttr kInputArrow = MakeAttr(kLightGreen, kBlue);

inline constexpr TAttr kClusterNormal = MakeAttr(kBlack, kLightGray);
inline constexpr TAttr kClusterSelected = MakeAttr(kWhite, kLightGray);
inline constexpr TAttr kClusterHot = MakeAttr(kYellow, kLightGray);

inline constexpr TAttr kListNormal = MakeAttr(kBlack, kCyan);
inline constexpr TAttr kListFocused = MakeAttr(kWhite, kGreen);
inline constexpr TAttr kListSelected = MakeAttr(kYellow, kCyan);
inline constexpr TAttr kListScroll = MakeAttr(kBlue, kCyan);

inline constexpr TAttr kShadow = MakeAttr(kDarkGray, kBlack);

}  // namespace slx::palette
