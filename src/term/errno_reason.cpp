/*
 * Maps an errno value to a short Czech phrase through one switch, in which related codes share a
 * phrase.
 */
#include "term/errno_reason.h"

#include <cerrno>

namespace slx {

std::string ErrnoReason(int err) {
  // The code comes as an argument and errno itself is not read here, so callers should save it
  // before another call can overwrite it.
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
    case EFBIG:
      return "soubor je příliš velký";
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
      // Keeps the number, so a code without a phrase can still be looked up.
      return "chyba systému č. " + std::to_string(err);
  }
}

}  // namespace slx
