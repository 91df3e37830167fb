// cfitsio is opened when the first FITS file is read or written, not at the start of the program.
#pragma once

#include <string>

namespace slx {

// The library's name as the build found it (libcfitsio.so.N).
extern const char* const kCfitsioLibrary;
// The Debian package that holds it (libcfitsioN), named when it cannot be opened.
extern const char* const kCfitsioPackage;

// Opens the library of that name; null, with the message for the user in `error`, when it cannot.
void* OpenCfitsio(const char* soname, std::string& error);

}  // namespace slx
