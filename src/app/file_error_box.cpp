#include "app/file_error_box.h"

#include <cerrno>

#include "tui/message_box.h"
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
    case ENOSPC:
    case EDQUOT:
      return "disk je plný";
    case EROFS:
      return "disk je chráněn proti zápisu";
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
      return "chyba systému č. " + std::to_string(err);
  }
}

std::string FailureReason(FileFailure failure) {
  switch (failure) {
    case FileFailure::None:
    case FileFailure::Stopped:  // the program is ending: nothing to tell
      return {};
    case FileFailure::InvalidName:
      return "neplatné jméno souboru";
    case FileFailure::NoSuchDirectory:
      return "adresář neexistuje";
    case FileFailure::IsDirectory:
      return ErrnoReason(EISDIR);
    case FileFailure::NoSuchFile:
      return ErrnoReason(ENOENT);
    case FileFailure::AccessDenied:
      return ErrnoReason(EACCES);
    case FileFailure::NotRegularFile:
      return "není to obyčejný soubor";
    case FileFailure::DiskFull:
      return ErrnoReason(ENOSPC);
    case FileFailure::ReadOnly:
      return ErrnoReason(EROFS);
    case FileFailure::Io:
      break;
  }
  return ErrnoReason(EIO);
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
      return ErrnoReason(ENOENT);
    case ResolveError::Ambiguous:
      return "název není jednoznačný";
    case ResolveError::AccessDenied:
      return ErrnoReason(EACCES);
  }
  return {};
}

std::string FitLine(std::string_view text, int width) {
  if (width <= 0) return {};
  std::u32string s = DecodeUtf8(text);
  for (char32_t& c : s) c = VisibleChar(c);
  const auto w = static_cast<std::size_t>(width);
  if (s.size() > w) {
    // The end of a path (the file name) says more than its middle: it gets the odd character.
    const std::size_t head = (w - 1) / 2;
    const std::size_t tail = w - 1 - head;
    s = s.substr(0, head) + U"…" + s.substr(s.size() - tail);
  }
  return EncodeUtf8(s);
}

std::string FileErrorText(std::string_view headline, std::string_view name,
                          std::string_view reason) {
  return FileErrorText(headline, name, {}, reason);
}

std::string FileErrorText(std::string_view headline, std::string_view name,
                          std::string_view host_path, std::string_view reason) {
  std::string text(1, kCentreMark);
  text += FitLine(headline);
  text += '\n';
  text += FitLine(name);
  if (!host_path.empty() && host_path != name) {
    text += '\n';
    text += FitLine(host_path);
  }
  text += '\n';
  text += FitLine(reason);
  return text;
}

void ShowFileError(TApplication& app, std::string_view headline, std::string_view name,
                   std::string_view reason) {
  ShowFileError(app, headline, name, {}, reason);
}

void ShowFileError(TApplication& app, std::string_view headline, std::string_view name,
                   std::string_view host_path, std::string_view reason) {
  MessageBox(app, FileErrorText(headline, name, host_path, reason), mfError | mfOKButton);
}

}  // namespace slx
