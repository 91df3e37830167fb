// The one error type of the core's file access: a failed open, read or decompression.
#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace slx {

// Thrown by byte sources, catalogue files and scans. `Errno` is the system's error number (EIO
// for a corrupt compressed stream, which also sets `Damaged`, and for a file that changed size
// while it was read, which sets `Changed`); the message is technical and
// language-neutral, for logs: the user-facing text is built by the caller from `Errno`,
// `Damaged` and `Path`.
struct IoError : std::runtime_error {
  IoError(int err, std::string path, const std::string& what)
      : std::runtime_error(what), Errno(err), Path(std::move(path)) {}

  int Errno;
  std::string Path;      // the file concerned; empty when unknown
  bool Damaged = false;  // compressed data that do not inflate: cut short, altered, no gzip
  bool Changed = false;  // the file was changed (its size, its time) while it was read (EIO)
};

// Throws IoError(EIO, path, what) for compressed data that cannot be inflated.
[[noreturn]] inline void ThrowDamaged(const std::string& path, const std::string& what) {
  IoError e(EIO, path, what);
  e.Damaged = true;
  throw e;
}

// Throws IoError(err, path) with the message "<what> <path>: <the system's text for err>" (the
// path left out when empty).
[[noreturn]] inline void ThrowIoError(int err, const std::string& path, std::string_view what) {
  std::string message(what);
  if (!path.empty()) message += " " + path;
  throw IoError(err, path, message + ": " + std::strerror(err));
}

}  // namespace slx
