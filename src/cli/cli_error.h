// How a command-line tool fails: a message for standard error and the exit status.
#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/io_error.h"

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

// Why a read failed, in words: damaged compressed data, a file changed while it was read (in
// its size, or a gzip file's time or size against its access points), a FIFO, socket or device
// refused at the open, else the error number's own words.
inline std::string IoFailureText(const IoError& e) {
  const std::string_view what = e.what();
  if (e.Damaged) return kDamagedText;
  if (e.Changed)
    return what.find("changed size") != std::string_view::npos
               ? "the file changed size while it was read"
               : "the file changed while it was read";
  if (e.Errno == EINVAL && what.find("not a regular file") != std::string_view::npos)
    return "not a regular file";
  return std::strerror(e.Errno);
}

// "FILE: REASON" for a read of `path` that failed (FILE: the file the error names, if any).
[[noreturn]] inline void FailOnIo(const IoError& e, const std::string& path) {
  FailOn(e.Path.empty() ? path : e.Path, IoFailureText(e));
}

}  // namespace slx
