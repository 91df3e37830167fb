#pragma once

namespace slx {
// The program's name and version as --version prints them: "sideralux (SIDERALUX 3-D) 1.0.0".
const char* ProgramVersion();
}  // namespace slx
