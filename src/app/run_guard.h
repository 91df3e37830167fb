// The last-resort handler around the whole program: an exception that nobody handled ends the
// program with one "Runtime error NNN at XXXX:XXXX." line on standard output after the terminal
// has been restored (every object of the run is destroyed before the line is written).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

namespace slx {

inline constexpr int kRuntimeErrorOutOfMemory = 203;
inline constexpr int kRuntimeErrorUnexpected = 217;

// An operation that must end the program with a run-time error number of its own.
struct RunTimeFailure : std::runtime_error {
  explicit RunTimeFailure(int code)
      : std::runtime_error("run-time error " + std::to_string(code)), Code(code) {}
  int Code;  // 1..255
};

// "Runtime error 203 at 0000:0000."
std::string FormatRuntimeError(int code, std::uint16_t segment = 0, std::uint16_t offset = 0);

// Runs `body` and returns the exit status: 0 when it returns; 203 after std::bad_alloc; the code
// of a RunTimeFailure; 128 + signal after a termination request; 1 when no terminal could be
// set up (reason on stderr); 217 after any other exception. The run-time error line goes to `out`.
int GuardedRun(const std::function<void()>& body, std::FILE* out);

}  // namespace slx
