// MessageBox: a 40x9 box centred on the desktop with a text and up to four buttons, run modally.
// A text of more than four lines makes the box taller, up to the desktop's height. The first
// button is the default; Esc (and the close icon) give cmCancel whatever the buttons; the
// buttons' hot letters answer alone (Y, N, K).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "tui/dialog.h"

namespace slx {

class TApplication;

// The kind (low byte) gives the title.
inline constexpr std::uint16_t mfWarning = 0x0000;
inline constexpr std::uint16_t mfError = 0x0001;
inline constexpr std::uint16_t mfInformation = 0x0002;
inline constexpr std::uint16_t mfConfirmation = 0x0003;
// Buttons, in this order on the box.
inline constexpr std::uint16_t mfYesButton = 0x0100;
inline constexpr std::uint16_t mfNoButton = 0x0200;
inline constexpr std::uint16_t mfOKButton = 0x0400;
inline constexpr std::uint16_t mfCancelButton = 0x0800;
inline constexpr std::uint16_t mfYesNoCancel = mfYesButton | mfNoButton | mfCancelButton;
inline constexpr std::uint16_t mfOKCancel = mfOKButton | mfCancelButton;

inline constexpr int kMessageBoxWidth = 40;
inline constexpr int kMessageBoxHeight = 9;  // the height for up to four lines of text
// The rows of a box that are not text: frame, blank row, buttons.
inline constexpr int kMessageBoxChrome = 5;

// Builds the box for a desktop of the given size, ready to execute (focus on the first button).
std::unique_ptr<TDialog> MakeMessageBox(TPoint desktop_size, std::string_view text,
                                        std::uint16_t options);
// Shows the box on the application's desktop and returns cmYes, cmNo, cmOK or cmCancel.
std::uint16_t MessageBox(TApplication& app, std::string_view text, std::uint16_t options);

}  // namespace slx
