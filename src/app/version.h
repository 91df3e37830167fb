#pragma once

namespace slx {
// The program's name and version as shown by --version.
const char* ProgramVersion();
}  // namespace slx
