// Byte sources: where a reader gets its bytes from, so that readers can be tested on memory and
// fed truncated, corrupt or failing input.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/stop_check.h"

namespace slx {

// A move-only owner of a POSIX file descriptor; closes it on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Opens `path` read-only and stores its st_mode in `mode`. The open cannot hang on a FIFO
// without writer (the descriptor blocks again afterwards, and such a FIFO reads as empty). Throws
// IoError with errno; EISDIR for a directory.
UniqueFd OpenForReading(const std::string& path, mode_t& mode);
// Opens `path` read-only only when it is a regular file (or a link to one). Anything else is
// refused before it is opened, so that no device, FIFO or socket is touched: IoError with EISDIR
// for a directory, EINVAL for the rest; otherwise with the stat's or the open's errno.
UniqueFd OpenRegularFile(const std::string& path);

// Whether the page cache holds the page of `fd` at `offset`, asked without waiting for the disk
// (a read that takes only cached pages). True also when the system cannot tell (no such read) and
// at or past the file's end.
bool PageCached(int fd, std::uint64_t offset);
// A file that shrank or grew while it was read: IoError(EIO) naming it, with Changed set.
[[noreturn]] void ThrowChangedSize(const std::string& path);
// Reads exactly `n` bytes at `offset` of a file that held at least offset + n bytes; the file
// ending before is a file that shrank while it is read (ThrowChangedSize).
void PReadExact(int fd, void* buf, std::size_t n, std::uint64_t offset, const std::string& path);

class ByteSource {
 public:
  virtual ~ByteSource();
  // Reads up to `max` bytes into `buf`; 0 means the end. May return fewer than asked before the
  // end. A read error throws IoError. Blocks on the underlying file.
  virtual std::size_t Read(std::uint8_t* buf, std::size_t max) = 0;
};

// A file read with POSIX read()/pread(). Unbuffered: callers read in large blocks.
class FileSource final : public ByteSource {
 public:
  // Opens `path` for reading; throws IoError (with errno) when it cannot be opened.
  static std::unique_ptr<FileSource> Open(const std::string& path);
  // Reads `fd`, which stays owned by the caller and must outlive the source, from `offset` on.
  // Uses pread(), so several sources may read one descriptor at once.
  FileSource(int fd, std::uint64_t offset, std::string path = {});
  explicit FileSource(UniqueFd fd, std::string path = {});

  std::size_t Read(std::uint8_t* buf, std::size_t max) override;
  std::uint64_t Offset() const { return offset_; }
  // Asked while a read of something that is no regular file (a FIFO, a device) waits for data:
  // the wait goes in steps of kStopPollMs, and a yes throws OperationStopped.
  void SetStopCheck(StopCheck stop) { stop_ = std::move(stop); }

  static constexpr int kStopPollMs = 25;

 private:
  void WaitUntilReadable();

  UniqueFd owned_;
  int fd_;
  std::uint64_t offset_;
  bool seekable_ = true;  // false once pread() told ESPIPE: then plain read()
  bool regular_ = true;   // a regular file: a read never waits for a writer
  StopCheck stop_;
  std::string path_;
};

// Which library inflates gzip. ISA-L (igzip) inflates about three times as fast as zlib; zlib is
// what remains where ISA-L was not found at build time.
enum class Inflater {
  Fast,  // ISA-L when built with it, else zlib
  Zlib,
};
// ISA-L was found at build time: Inflater::Fast is not zlib.
bool FastInflaterBuilt();

// A place in a gzip stream from which inflating can resume: the inflater's whole state there,
// its 32 KiB window included (about 54 KiB with ISA-L, 40 KiB with zlib). Made by
// GzipSource::Mark; resumes in a GzipSource made from it.
class InflatePoint {
 public:
  InflatePoint();
  ~InflatePoint();
  InflatePoint(InflatePoint&&) noexcept;
  InflatePoint& operator=(InflatePoint&&) noexcept;

  // Where the compressed bytes of the resumed stream begin in the file.
  std::uint64_t CompressedOffset() const { return compressed_offset_; }
  // Bytes of text inflated before this point.
  std::uint64_t TextOffset() const { return text_offset_; }
  // Memory the point takes.
  std::size_t Bytes() const;

 private:
  friend class GzipSource;
  struct State;
  std::unique_ptr<State> state_;
  std::uint64_t compressed_offset_ = 0;
  std::uint64_t text_offset_ = 0;
};

// Inflates a gzip stream (one member or several concatenated) read from `inner`. A corrupt or
// truncated stream (the CRC and length of each member are checked), or bytes after a member that
// do not begin another one, throw IoError(EIO).
class GzipSource final : public ByteSource {
 public:
  explicit GzipSource(std::unique_ptr<ByteSource> inner, std::string path = {},
                      Inflater kind = Inflater::Fast);
  // Resumes where `point` was marked; `inner` gives the compressed bytes from
  // point.CompressedOffset() on. The CRC of the member resumed in is checked all the same (the
  // point carries the CRC of the text before it).
  GzipSource(std::unique_ptr<ByteSource> inner, const InflatePoint& point, std::string path = {});
  ~GzipSource() override;
  GzipSource(const GzipSource&) = delete;
  GzipSource& operator=(const GzipSource&) = delete;

  // Fills `buf` with `max` bytes unless the text ends first.
  std::size_t Read(std::uint8_t* buf, std::size_t max) override;
  // Compressed bytes taken from `inner` so far, counted from the start of the file (for progress
  // against the file's size).
  std::uint64_t CompressedBytesRead() const { return compressed_read_; }
  // Bytes of text handed out, counted from the start of the text.
  std::uint64_t TextOffset() const { return text_offset_; }
  // The state now, to resume from later. Throws std::bad_alloc.
  InflatePoint Mark() const;
  Inflater Kind() const;

 private:
  struct Stream;  // the inflater's state, kept out of this header
  void Refill();
  void RestartMember();
  std::size_t InflateSome(std::uint8_t* out, std::size_t max);
  [[noreturn]] void ThrowCorrupt(const char* detail) const;

  std::unique_ptr<ByteSource> inner_;
  std::unique_ptr<Stream> stream_;
  std::vector<std::uint8_t> in_;
  std::uint64_t compressed_read_ = 0;
  std::uint64_t text_offset_ = 0;
  bool input_ended_ = false;
  bool member_ended_ = false;  // the last member's trailer was read, nothing after it yet
  bool finished_ = false;
  std::string path_;
};

// Bytes held in memory (tests). Optionally returns at most `max_read` bytes per call, and throws
// IoError(`fail_errno`) once `fail_after` bytes have been handed out, to imitate a failing disk.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::vector<std::uint8_t> bytes, std::size_t max_read = SIZE_MAX);
  explicit MemorySource(std::span<const char> text, std::size_t max_read = SIZE_MAX);
  void FailAfter(std::size_t bytes, int err) {
    fail_after_ = bytes;
    fail_errno_ = err;
  }

  std::size_t Read(std::uint8_t* buf, std::size_t max) override;

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  std::size_t max_read_;
  std::size_t fail_after_ = SIZE_MAX;
  int fail_errno_ = 0;
};

}  // namespace slx
