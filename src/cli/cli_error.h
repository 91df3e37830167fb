// How a command-line tool fails: a message for standard error and the exit status.
#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace slx {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a file could not be read or written, no memory, ...
inline constexpr int kExitUsage = 2;   // the command line is wrong; nothing was done

struct CliError : std::runtime_error {
  CliError(int status, const std::string& message) : std::runtime_error(message), Status(status) {}
  int Status;
};

// The system's error number in words; a size limit says which limits there are.
inline std::string ErrnoText(int err) {
  if (err == EFBIG)
    return "file too large (beyond the file size limit, ulimit -f, or the file system's largest "
           "file)";
  return std::strerror(err);
}

// The reason for compressed data that do not inflate (cut short, altered, not gzip at all).
inline constexpr const char* kDamagedText = "the compressed data are damaged";

// "FILE: REASON", the form of every message about a file.
[[noreturn]] inline void FailOn(const std::string& file, const std::string& reason) {
  throw CliError(kExitFailed, file + ": " + reason);
}
[[noreturn]] inline void UsageError(const std::string& message) {
  throw CliError(kExitUsage, message);
}

}  // namespace slx
