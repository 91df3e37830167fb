/*
 * Joins name and version macro into one literal at compile time.
 */
#include "app/version.h"

namespace slx {
const char* ProgramVersion() { return "sideralux (SIDERALUX 3-D) " SIDERALUX_VERSION; }
}  // namespace slx
