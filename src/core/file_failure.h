// Why a file operation of the star data files failed, derived from the system's error number.
#pragma once

namespace slx {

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
  Stopped,          // the caller's stop check said yes: nothing was replaced (no errno)
};

// The kind for an errno value seen while reading or opening an existing file.
FileFailure FailureFromErrno(int err);

}  // namespace slx
