// cfitsio is opened when the first FITS file is read or written, not at the start of the program.
#pragma once

#include <string>

namespace slx {

// Opens the library of that name; null, with the message for the user in `error`, when it cannot.
void* OpenCfitsio(const char* soname, std::string& error);

}  // namespace slx
