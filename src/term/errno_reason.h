// The Czech reason for a failed system call, as the viewer's boxes show it: one table for the
// file error boxes of the text interface and the graphics views' own failures.
#pragma once

#include <string>

namespace slx {

// The reason for a failed open, read or write with this errno ("soubor neexistuje", "přístup
// odepřen", "je to adresář", "disk je plný", "chyba vstupu/výstupu", ...; "chyba systému č. N"
// for the rare ones).
std::string ErrnoReason(int err);

}  // namespace slx
