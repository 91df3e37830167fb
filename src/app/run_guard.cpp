/*
 * Turns whatever leaves the program's body into an exit status. The handlers sort the exceptions
 * by type, and the run-time errors go through Report, which writes the line and hands its code
 * back as the status.
 */
#include "app/run_guard.h"

#include <new>

#include "tui/backend.h"
#include "tui/ncurses_backend.h"

namespace slx {

std::string FormatRuntimeError(int code, std::uint16_t segment, std::uint16_t offset) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", code, segment, offset);
  return line;
}

namespace {
int Report(std::FILE* out, int code) {
  std::fprintf(out, "%s\n", FormatRuntimeError(code).c_str());
  // Flushed here, so the line is out before the status is returned.
  std::fflush(out);
  return code;
}
}  // namespace

int GuardedRun(const std::function<void()>& body, std::FILE* out) {
  try {
    body();
    return 0;
  } catch (const TTerminateRequest& request) {
    // Signal 15 gives 143, as shells report it.
    return 128 + request.Signal;
  } catch (const TTerminalUnavailable& e) {
    std::fprintf(stderr, "sideralux: %s\n", e.what());
    return 1;
  } catch (const RunTimeFailure& failure) {
    return Report(out, failure.Code);
  } catch (const std::bad_alloc&) {
    return Report(out, kRuntimeErrorOutOfMemory);
  } catch (...) {
    return Report(out, kRuntimeErrorUnexpected);
  }
}

}  // namespace slx
