// The Czech texts of the catalogue commands' error boxes: why a file could not be opened or read,
// laid out so that it fits the 40x9 message box.
#pragma once

#include <string>
#include <string_view>

#include "core/drive_table.h"

namespace slx {

// Inner width and height of a message box's text (the box is 40x9).
inline constexpr int kMessageTextWidth = 35;
inline constexpr int kMessageTextLines = 4;

// The reason for a failed open or read with this errno ("soubor neexistuje", "přístup odepřen",
// "je to adresář", "chyba vstupu/výstupu", ...).
std::string ErrnoReason(int err);
// The reason why a DOS path could not be resolved onto the drive table.
std::string ResolveReason(ResolveError error);

// `utf8` itself when it has at most `width` characters, else its start and end joined by "…".
std::string ShortenMiddle(std::string_view utf8, int width);

// The centred text of a file error box: the headline ("Soubor nelze otevřít:"), the DOS path,
// the Linux path when it is known and says something more, and the reason; each on a line of
// its own, a line too long for the box shortened in the middle.
std::string FileErrorText(std::string_view headline, std::string_view dos_path,
                          std::string_view linux_path, std::string_view reason);

}  // namespace slx
