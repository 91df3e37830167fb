/*
 * Turns a file failure into an error box: a reason phrase is chosen, the file name is made
 * printable and cut to one line, and both are joined under the heading. Only the name is fitted;
 * heading and reason go in unchanged, so callers must keep them short.
 */
#include "app/datafile/file_errors.h"

#include "tui/message_box.h"
#include "tui/text.h"

namespace slx {

std::string FailureReason(FileFailure failure) {
  switch (failure) {
    case FileFailure::None:
      return {};
    case FileFailure::InvalidName:
      return "neplatné jméno souboru";
    case FileFailure::IsDirectory:
      return "je to adresář";
    case FileFailure::NoSuchFile:
      return "soubor neexistuje";
    case FileFailure::NoSuchDirectory:
      return "adresář neexistuje";
    case FileFailure::AccessDenied:
      return "přístup odepřen";
    case FileFailure::DiskFull:
      return "disk je plný";
    case FileFailure::ReadOnly:
      return "disk je chráněn proti zápisu";
    case FileFailure::Io:
      break;
  }
  // Io and any value without a case of its own end here with the general input/output phrase.
  return "chyba vstupu/výstupu";
}

std::string FitFileName(std::string_view name, int width) {
  std::u32string s = DecodeUtf8(name);
  // Done before measuring, so a line break in the name is already replaced when the text is laid
  // out.
  for (char32_t& c : s) c = VisibleChar(c);
  // At least 3, which leaves room for one character on each side of the ellipsis and keeps w - 1
  // from wrapping around.
  const auto w = static_cast<std::size_t>(std::max(width, 3));
  if (s.size() > w) {
    const std::size_t head = (w - 1) / 2;
    const std::size_t tail = w - 1 - head;
    s = s.substr(0, head) + U"…" + s.substr(s.size() - tail);
  }
  return EncodeUtf8(s);
}

std::string DataFileErrorText(std::string_view heading, std::string_view name,
                              std::string_view reason) {
  std::string text(1, kCentreMark);
  text.append(heading).append("\n").append(FitFileName(name)).append("\n").append(reason);
  return text;
}

void ShowDataFileError(TApplication& app, std::string_view heading, std::string_view name,
                       FileFailure failure) {
  MessageBox(app, DataFileErrorText(heading, name, FailureReason(failure)), mfError | mfOKButton);
}

}  // namespace slx
