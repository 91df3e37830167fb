// The error boxes of the data-file commands: the Czech reason for a failure, and a box text
// that names the file and always fits the 40x9 message box.
#pragma once

#include <string>
#include <string_view>

#include "core/star_file_io.h"

namespace slx {

class TApplication;

// Columns of one line of text inside a message box.
inline constexpr int kErrorNameWidth = 35;

// "soubor neexistuje", "přístup odepřen", "disk je plný" ...; empty for FileFailure::None.
std::string FailureReason(FileFailure failure);

// `name` for one line of at most `width` columns: control characters and bytes that are no
// UTF-8 become visible substitutes (a name cannot start a new line of the box), and a name too
// long loses its middle to "…".
std::string FitFileName(std::string_view name, int width = kErrorNameWidth);

// "\x03" + heading + "\n" + the fitted name + "\n" + reason.
std::string DataFileErrorText(std::string_view heading, std::string_view name,
                              std::string_view reason);

// Shows that text in an error box with an OK button and waits for it to be closed.
void ShowDataFileError(TApplication& app, std::string_view heading, std::string_view name,
                       FileFailure failure);

}  // namespace slx
