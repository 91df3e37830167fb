// Output files written the way the viewer saves (core/safe_target): into a fresh temporary file,
// renamed over the target only once every byte is written and flushed, where the new file can be
// the old one to everyone (owner, group, mode, one link, no access list); otherwise the finished
// bytes are copied over the target in place after its whole new size was reserved. A failure or
// an interruption never leaves half a file behind, and a link that leads nowhere is refused.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

namespace slx {

// Why `path` cannot be written, said before any work starts; empty when it can (as far as can be
// known before writing). The same refusals as the viewer's save: an empty name, '*' or '?', a
// directory, a device or FIFO, a file that may not be written, a dangling link, a missing
// directory.
std::string OutputRefusal(const std::string& path);

// Holds back the termination signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) of the calling thread
// and of the threads it starts while it lives, so the process cannot end between creating the
// temporary file and renaming or removing it; a signal that came meanwhile acts once it is gone.
class SignalHold {
 public:
  SignalHold();
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t old_{};
};

// Where a table's bytes go: a file through a temporary, or standard output.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Throws CliError (status 1, the file and the reason) when the bytes cannot be written.
  virtual void Write(const void* data, std::size_t size) = 0;
};

class SafeFile final : public OutputSink {
 public:
  // Creates the temporary file; throws CliError when it cannot.
  explicit SafeFile(std::string path);
  ~SafeFile() override;  // removes the temporary file unless Commit succeeded
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  void Write(const void* data, std::size_t size) override;
  // fsync, close, rename over the target, or copy in place. Throws CliError (the temporary file
  // removed).
  void Commit();
  // Whether Commit will overwrite the existing target in place (known after the constructor).
  bool InPlace() const { return in_place_; }

 private:
  SignalHold hold_;
  std::string path_;    // as given, for messages
  std::string target_;  // where the rename goes (a symbolic link's file)
  std::string temp_;
  int fd_ = -1;
  bool target_exists_ = false;
  struct stat target_stat_ {};  // valid iff target_exists_
  bool in_place_ = false;       // the temporary file holds the bytes only; the target is kept
  bool committed_ = false;
  std::uint64_t written_ = 0;  // bytes written through Write
  std::uint64_t flushed_ = 0;  // of those, handed to the disk early
};

class StdoutSink final : public OutputSink {
 public:
  void Write(const void* data, std::size_t size) override;
};

}  // namespace slx
