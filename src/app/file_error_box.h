// The error boxes of the commands that open, read or write files (catalogues and star data
// files): the Czech reason for a failure, and a centred box text that names the file, every part
// on lines of its own: a name or path is shown whole, wrapped over as many lines as it needs (the
// box grows), and loses its middle only where the screen has not the rows for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/drive_table.h"
#include "core/file_failure.h"
#include "core/io_error.h"
#include "term/errno_reason.h"

namespace slx {

class TApplication;

// Inner width of a message box's text, and its height in a box of the usual 40x9.
inline constexpr int kMessageTextWidth = 35;
inline constexpr int kMessageTextLines = 4;
// No limit on the lines of a box text.
inline constexpr int kAnyLines = 1 << 20;

// The headlines.
inline constexpr std::string_view kCannotOpenHeadline = "Soubor nelze otevřít:";
inline constexpr std::string_view kCannotSaveHeadline = "Soubor nelze uložit:";
inline constexpr std::string_view kReadErrorHeadline = "Chyba při čtení souboru:";

// The reason for a failed catalogue open or read: compressed data that do not inflate are
// "poškozená komprimovaná data", a file that changed size while it was read "soubor se během
// čtení změnil", anything else the errno's reason.
std::string IoErrorReason(const IoError& error);
// The reason for a failed star data file operation; empty for FileFailure::None and
// FileFailure::Stopped (the program is ending). Where a save refuses a name before any system
// call it says so ("neplatné jméno souboru"), and a missing entry on the way to a new file is its
// directory ("adresář neexistuje").
std::string FailureReason(FileFailure failure);
// The same, the system's own reason for `err` where the kind is only FileFailure::Io (a link
// loop, too many open files, no memory are no input/output error).
std::string FailureReason(FileFailure failure, int err);
// The reason why a DOS path could not be resolved onto the drive table.
std::string ResolveReason(ResolveError error);

// `text` for one line of at most `width` columns: control characters and bytes that are no UTF-8
// become visible substitutes (a file name cannot break the box's lines or reach the terminal
// raw), and a text too long loses its middle to "…". Empty for a width below 1.
std::string FitLine(std::string_view text, int width = kMessageTextWidth);

// A name or path in lines of at most `width` columns (visible substitutes as in FitLine), each
// line but the last broken after a '/' or '\\' where one falls in its second half, else at the
// width. When that takes more than `max_lines` lines, the text loses its middle to "…" and fills
// `max_lines` lines to the width. One line at least.
std::vector<std::string> WrapPath(std::string_view text, int max_lines = kAnyLines,
                                  int width = kMessageTextWidth);

// "\x03" + headline + "\n" + name + "\n" + reason: the headline and the reason fitted to a line
// each, the name wrapped by WrapPath; at most `max_lines` lines in all (the text rows the screen
// leaves a message box), of which the headline, the reason and the name get one each at least.
std::string FileErrorText(std::string_view headline, std::string_view name, std::string_view reason,
                          int max_lines = kAnyLines);
// The same with `host_path`, the file the name stands for, on lines after the name when it is
// known and says something more than the name. When the lines do not fit, the name keeps at
// most half of the rows left by the headline and the reason, the path the rest.
std::string FileErrorText(std::string_view headline, std::string_view name,
                          std::string_view host_path, std::string_view reason,
                          int max_lines = kAnyLines);

// Shows such a text in an error box with an OK button, as tall as the text needs and the desktop
// allows; returns when the box has been closed.
void ShowFileError(TApplication& app, std::string_view headline, std::string_view name,
                   std::string_view reason);
void ShowFileError(TApplication& app, std::string_view headline, std::string_view name,
                   std::string_view host_path, std::string_view reason);

}  // namespace slx
