// The error boxes of the commands that open, read or write files (catalogues and star data
// files): the Czech reason for a failure, and a centred box text that names the file, every part
// on a line of its own that fits the 40x9 message box.
#pragma once

#include <string>
#include <string_view>

#include "core/drive_table.h"
#include "core/file_failure.h"

namespace slx {

class TApplication;

// Inner width and height of a message box's text (the box is 40x9).
inline constexpr int kMessageTextWidth = 35;
inline constexpr int kMessageTextLines = 4;

// The headlines.
inline constexpr std::string_view kCannotOpenHeadline = "Soubor nelze otevřít:";
inline constexpr std::string_view kCannotSaveHeadline = "Soubor nelze uložit:";
inline constexpr std::string_view kReadErrorHeadline = "Chyba při čtení souboru:";

// The reason for a failed open or read with this errno ("soubor neexistuje", "přístup odepřen",
// "je to adresář", "disk je plný", "chyba vstupu/výstupu", ...; "chyba systému č. N" for the
// rare ones).
std::string ErrnoReason(int err);
// The reason for a failed star data file operation; empty for FileFailure::None and
// FileFailure::Stopped (the program is ending). Where a save refuses a name before any system
// call it says so ("neplatné jméno souboru"), and a missing entry on the way to a new file is its
// directory ("adresář neexistuje").
std::string FailureReason(FileFailure failure);
// The reason why a DOS path could not be resolved onto the drive table.
std::string ResolveReason(ResolveError error);

// `text` for one line of at most `width` columns: control characters and bytes that are no UTF-8
// become visible substitutes (a file name cannot break the box's lines or reach the terminal
// raw), and a text too long loses its middle to "…". Empty for a width below 1.
std::string FitLine(std::string_view text, int width = kMessageTextWidth);

// "\x03" + headline + "\n" + name + "\n" + reason, each part fitted to one line.
std::string FileErrorText(std::string_view headline, std::string_view name,
                          std::string_view reason);
// The same with `host_path`, the file the name stands for, on a line after the name when it is
// known and says something more than the name.
std::string FileErrorText(std::string_view headline, std::string_view name,
                          std::string_view host_path, std::string_view reason);

// Shows such a text in an error box with an OK button; returns when the box has been closed.
void ShowFileError(TApplication& app, std::string_view headline, std::string_view name,
                   std::string_view reason);
void ShowFileError(TApplication& app, std::string_view headline, std::string_view name,
                   std::string_view host_path, std::string_view reason);

}  // namespace slx
