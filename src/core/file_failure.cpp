/*
 * Sorts error numbers into the kinds of failure a caller can report, with one variant for opening,
 * where a single number has another meaning.
 */
#include "core/file_failure.h"

#include <cerrno>

namespace slx {

FileFailure FailureFromErrno(int err) {
  switch (err) {
    case 0:
      return FileFailure::None;
    case EINVAL:
    case ENAMETOOLONG:
    case EILSEQ:
      return FileFailure::InvalidName;
    case EISDIR:
      return FileFailure::IsDirectory;
    case ENOENT:
      // The number alone cannot tell a missing file from a missing directory on the way.
      return FileFailure::NoSuchFile;
    case ENOTDIR:
      return FileFailure::NoSuchDirectory;
    case EACCES:
    case EPERM:
      return FileFailure::AccessDenied;
    case ENOSPC:
    case EDQUOT:
      return FileFailure::DiskFull;
    case EFBIG:
      return FileFailure::TooLarge;
    case EROFS:
      return FileFailure::ReadOnly;
    default:
      return FileFailure::Io;
  }
}

FileFailure FailureFromOpenErrno(int err) {
  return err == EINVAL ? FileFailure::NotRegularFile : FailureFromErrno(err);
}

}  // namespace slx
