/*
 * Builds the text of a file error box: the two reason functions turn an errno or a resolve error
 * into a short Czech phrase, and FileErrorText stacks it under the headline and the paths. Each
 * line passes through ShortenMiddle on its own, so one long path cannot push the others out of the
 * box.
 */
#include "app/catalog/file_error_text.h"

#include <cerrno>

#include "tui/text.h"

namespace slx {

std::string ErrnoReason(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return "soubor neexistuje";
    case EACCES:
    case EPERM:
      return "přístup odepřen";
    case EISDIR:
      return "je to adresář";
    case EIO:
      return "chyba vstupu/výstupu";
    case EINVAL:
      return "není to obyčejný soubor";
    case ENOMEDIUM:
      return "jednotka není připravena";
    case ENAMETOOLONG:
      return "název je příliš dlouhý";
    case ELOOP:
      return "příliš mnoho odkazů";
    case EMFILE:
    case ENFILE:
      return "příliš mnoho otevřených souborů";
    case ENOMEM:
      return "málo paměti";
    default:
      // An errno without a phrase keeps its number, so the user can still report it.
      return "chyba systému č. " + std::to_string(err);
  }
}

std::string ResolveReason(ResolveError error) {
  switch (error) {
    case ResolveError::None:
      return {};
    case ResolveError::EmptyDrive:
      return "není zadána jednotka";
    case ResolveError::UnknownDrive:
      return "neznámá jednotka";
    case ResolveError::DriveNotReady:
      return "jednotka není připravena";
    case ResolveError::NotFound:
      return "soubor neexistuje";
    case ResolveError::Ambiguous:
      return "název není jednoznačný";
    case ResolveError::AccessDenied:
      return "přístup odepřen";
  }
  // Reached only by a value outside the listed enumerators; like None it gives an empty reason.
  return {};
}

// Lengths count decoded characters, not bytes, so an accented letter is one and is never cut in
// half.
std::string ShortenMiddle(std::string_view utf8, int width) {
  const std::u32string text = DecodeUtf8(utf8);
  if (width <= 0) return {};
  if (static_cast<int>(text.size()) <= width) return std::string(utf8);
  // The end of a path (the file name) says more than its middle: it gets the extra character.
  const std::size_t keep = static_cast<std::size_t>(width - 1);
  const std::size_t head = keep / 2;
  // Width 10 keeps 9 characters, 4 in front and 5 behind the ellipsis; width 35 keeps 17 and 17;
  // width 1 leaves the ellipsis alone.
  const std::size_t tail = keep - head;
  std::u32string out = text.substr(0, head);
  out += U'…';
  out += text.substr(text.size() - tail);
  return EncodeUtf8(out);
}

std::string FileErrorText(std::string_view headline, std::string_view dos_path,
                          std::string_view linux_path, std::string_view reason) {
  std::string text(1, kCentreMark);
  text += ShortenMiddle(headline, kMessageTextWidth);
  text += '\n';
  text += ShortenMiddle(dos_path, kMessageTextWidth);
  // A Linux path that is empty or equal to the DOS path gets no line, so the text has three or
  // four lines, never more than kMessageTextLines.
  if (!linux_path.empty() && linux_path != dos_path) {
    text += '\n';
    text += ShortenMiddle(linux_path, kMessageTextWidth);
  }
  text += '\n';
  text += ShortenMiddle(reason, kMessageTextWidth);
  return text;
}

}  // namespace slx
