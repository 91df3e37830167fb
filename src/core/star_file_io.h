// Star data files on disk: writing a field of view and a star list safely, reading them back.
//
// A save never damages what is there: the bytes go to a fresh temporary file in the target's
// directory, which replaces the target (rename) only after every byte was written and flushed.
// A load reads into whatever the caller hands over, so a caller that passes temporaries keeps its
// own state untouched when the load fails.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/byte_source.h"
#include "core/memory_budget.h"
#include "core/sky_state.h"
#include "core/star_list.h"

namespace slx {

// Why a file operation failed, derived from the system's error number.
enum class FileFailure {
  None,
  InvalidName,      // empty, wildcard characters ('*', '?'), a name too long (EINVAL, ENAMETOOLONG)
  IsDirectory,      // EISDIR, or the name is an existing directory
  NoSuchFile,       // ENOENT for the file itself (reading)
  NoSuchDirectory,  // a directory on the way is missing or is no directory (ENOTDIR; ENOENT
                    // while creating)
  AccessDenied,     // EACCES, EPERM
  NotRegularFile,   // the target of a save is a device, a FIFO or a socket
  DiskFull,         // ENOSPC, EDQUOT, EFBIG, or a write that stored fewer bytes than asked
  ReadOnly,         // EROFS
  Io,               // EIO and anything rarer
};

// The kind for an errno value seen while reading or opening an existing file.
FileFailure FailureFromErrno(int err);

struct WriteResult {
  FileFailure Failure = FileFailure::None;
  int Errno = 0;  // the system's error number; 0 iff Failure is None
  bool Ok() const { return Failure == FileFailure::None; }
};

// The system calls a save goes through. Tests replace them to imitate a full, failing or
// forbidding disk; each follows its POSIX counterpart (-1 and errno on failure).
struct FileWriteOps {
  std::function<int(const char* path, int flags, mode_t mode)> Open;
  std::function<ssize_t(int fd, const void* buf, std::size_t count)> Write;
  std::function<int(int fd)> Sync;
  std::function<int(int fd)> Close;
  std::function<int(const char* from, const char* to)> Rename;

  static FileWriteOps System();  // the real calls
};

// Writes the 30-byte header of `fov` and one 280-byte block per record of `stars`, in list
// order, nothing else, under `path` (relative names are taken from the current directory).
// Refused before anything is created: an empty name, a name holding '*' or '?', a directory,
// an existing file that may not be written, a target that is no regular file. Otherwise the
// bytes go to a temporary file (O_EXCL, same directory, unique name, the target's mode when it
// exists), every write is checked (a short one is a failure), then fsync, close and rename over
// the target. On any failure the temporary file is removed and the target is untouched.
// The blocks are encoded on a few worker threads while the calling thread writes them in list
// order; `ops` are called from the calling thread only. Blocks on the disk.
WriteResult WriteStarFile(const std::string& path, const FieldOfView& fov, const TStarList& stars,
                          const FileWriteOps& ops = FileWriteOps::System());

// Opens an existing star data file read-only. Throws IoError: with the open's errno, or EISDIR
// for a directory. Never blocks on a FIFO without writer.
UniqueFd OpenStarFile(const std::string& path);

enum class ReadOutcome {
  Complete,     // the whole file was read
  OutOfMemory,  // the memory test failed before a record; the list holds what was read so far
};

struct ReadResult {
  ReadOutcome Outcome = ReadOutcome::Complete;
  std::uint64_t Records = 0;  // records appended to the list
};

// Reads a star data file from `source`: its header is applied to `fov` (a header shorter than
// 30 bytes replaces only the bytes it holds, see ApplyHeaderBytes; an empty file leaves `fov` as
// it is), then every block becomes a record appended to `list`, a final block of 1..279 bytes
// too. `list` must hold a header (BeginStarList). Before each record the memory test of
// RoomForStar is made against `budget` with the records `list` holds; when it fails the read
// stops with OutOfMemory, the records before it appended. A read error throws IoError; `fov`
// and `list` may then hold part of the file.
//
// The calling thread reads the source in blocks of about half a MiB; the blocks are decoded on
// a few worker threads while the next ones are read, and appended in file order.
ReadResult ReadStarFile(ByteSource& source, FieldOfView& fov, TStarList& list,
                        const MemoryBudget& budget);
// Reads the file opened by OpenStarFile (`path` names it in errors) as above. A regular file of
// a few MiB or more is read by several threads at once, each reading and decoding whole pieces
// of it with pread; anything else (a pipe, a small file, a file of /proc whose size says 0) is
// read as a stream.
ReadResult ReadStarFile(const UniqueFd& file, const std::string& path, FieldOfView& fov,
                        TStarList& list, const MemoryBudget& budget);
// OpenStarFile, then the above.
ReadResult ReadStarFile(const std::string& path, FieldOfView& fov, TStarList& list,
                        const MemoryBudget& budget);

}  // namespace slx
