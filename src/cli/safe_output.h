// Output files written the way the viewer saves: into a fresh temporary file beside the target,
// renamed over it only once every byte is written and flushed, so a failure or an interruption
// never leaves half a file behind and an existing target survives.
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
  // For a library that creates its files itself (cfitsio): the temporary name, given up so the
  // caller can create the file there at once. Commit and the destructor then act on that file.
  std::string HandOver();
  // fsync, close, rename over the target. Throws CliError (the temporary file removed).
  void Commit();

 private:
  void KeepIdentity(int fd) const;

  SignalHold hold_;
  std::string path_;    // as given, for messages
  std::string target_;  // where the rename goes (a symbolic link's file)
  std::string temp_;
  int fd_ = -1;
  bool target_exists_ = false;
  struct stat target_stat_ {};  // valid iff target_exists_
  bool committed_ = false;
  std::uint64_t written_ = 0;  // bytes written through Write
  std::uint64_t flushed_ = 0;  // of those, handed to the disk early
};

class StdoutSink final : public OutputSink {
 public:
  void Write(const void* data, std::size_t size) override;
};

}  // namespace slx
