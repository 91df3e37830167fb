#include "app/version.h"

namespace slx {
const char* ProgramVersion() { return "SIDERALUX 3-D " SIDERALUX_VERSION; }
}  // namespace slx
