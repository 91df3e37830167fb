// Saving a field of view and a star list as a star data file, safely.
//
// A save never damages what is there and keeps the file's identity: the bytes go to a fresh
// temporary file in the target's directory, which replaces the target (rename) only after every
// byte was written and flushed, where the new file keeps the old one's owner, group, mode and
// links; otherwise the target is overwritten in place, after its whole new size was reserved.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

#include "core/file_failure.h"
#include "core/safe_target.h"
#include "core/sky_state.h"
#include "core/star_list.h"
#include "core/stop_check.h"

namespace slx {

struct WriteResult {
  FileFailure Failure = FileFailure::None;
  int Errno = 0;  // the system's error number; 0 iff Failure is None or Stopped
  bool Ok() const { return Failure == FileFailure::None; }
};

// Writes the 30-byte header of `fov` and one 280-byte block per record of `stars`, in list
// order, nothing else, under `path` (relative names are taken from the current directory).
// Refused before anything is created: an empty name, a name holding '*' or '?', a directory,
// an existing file that may not be written, a target that is no regular file, a symbolic link
// that leads to no file (DanglingLink; the link stays). A link to a file saves to that file.
// A new file, or an existing one that a new file can stand for (one link, and the temporary
// file can take its owner, group and mode, and the directory lets it be replaced): the bytes go
// to a temporary file (O_EXCL, same directory, unique name), every write is checked (a short one
// is a failure), then fsync, close and rename over the target. On any failure the temporary file
// is removed and the target is untouched. `stop` is asked before every block of writes and
// around the flush; when it says yes the save is abandoned the same way (FileFailure::Stopped).
// Any other existing file (hard links, another owner, a group or access list the user cannot
// give, a directory that may not be written, a sticky one) is overwritten in place: its whole
// new size is reserved first (Allocate; where the file system cannot, zeros are written beyond
// the old end), so that a full disk fails with the old bytes and size as they were; then the
// bytes, ftruncate to the new size, fsync. `stop` is heard until the reservation is made; once
// old bytes are overwritten the save goes through.
// The blocks are encoded on worker threads (as many as the usable CPUs allow, none if none can
// be started) while the calling thread writes them in list order; `ops` and `stop` are called
// from the calling thread only. Blocks on the disk.
WriteResult WriteStarFile(const std::string& path, const FieldOfView& fov, const TStarList& stars,
                          const FileWriteOps& ops = FileWriteOps::System(),
                          const StopCheck& stop = {});

}  // namespace slx
