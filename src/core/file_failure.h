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
  NotRegularFile,   // a device, a FIFO or a socket: not loaded, not saved over
  DanglingLink,     // the target of a save is a symbolic link that leads to no file
  DiskFull,         // ENOSPC, EDQUOT, or a write that stored fewer bytes than asked
  TooLarge,         // EFBIG: beyond the file size limit (ulimit -f) or the file system's
  ReadOnly,         // EROFS
  Io,               // EIO and anything rarer
  Stopped,          // the caller's stop check said yes: nothing was replaced (no errno)
};

// The kind for an errno value seen while reading or opening an existing file.
FileFailure FailureFromErrno(int err);
// The same for an errno of OpenRegularFile, where EINVAL means the name is no regular file.
FileFailure FailureFromOpenErrno(int err);

}  // namespace slx
