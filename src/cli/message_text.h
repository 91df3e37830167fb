// Texts from files, names and command lines made fit to be shown on a terminal: a CSV cell, a file
// name or an argument may hold escape sequences (ESC, OSC, CSI) that a terminal would act on, bytes
// that are no UTF-8, or megabytes of one value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace slx {

// At most this many characters of a quoted value are shown.
inline constexpr std::size_t kQuotedChars = 40;

// `text` with every byte that a terminal would take as a control written as an escape: the C0
// and C1 controls and DEL as \xHH (tab, line feed and carriage return as \t, \n, \r), the
// characters that reorder or hide text (bidirectional controls, line and paragraph separators)
// as \uHHHH, and each byte that is no part of a valid UTF-8 character as \xHH; a backslash is
// doubled, so what is shown reads back to the bytes. Every message of the tools passes here.
std::string PrintableText(std::string_view text);

// `value` in double quotes, cut after kQuotedChars characters with "..." and its full size when
// longer. Not escaped: the message it goes into is, as a whole.
std::string Quoted(std::string_view value);

}  // namespace slx
