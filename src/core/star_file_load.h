// Loading a star data file. A load reads into whatever the caller hands over, so a caller that
// passes temporaries keeps its own state untouched when the load fails or is stopped.
#pragma once

#include <cstdint>
#include <string>

#include "core/byte_source.h"
#include "core/file_failure.h"
#include "core/memory_budget.h"
#include "core/sky_state.h"
#include "core/star_list.h"
#include "core/stop_check.h"

namespace slx {

// Opens an existing star data file read-only, only a regular file (see OpenRegularFile): throws
// IoError with the open's errno, EISDIR for a directory, EINVAL for a FIFO, a socket or a device,
// which are refused before they are opened or read.
UniqueFd OpenStarFile(const std::string& path);

enum class ReadOutcome {
  Completed,    // the whole file was read
  OutOfMemory,  // the memory test failed before a record; the list holds what was read so far
                // (nothing, and Records 0, when an allocation was refused)
  Stopped,      // the stop check said yes; `fov` and the list may hold part of the file
};

struct ReadResult {
  ReadOutcome Outcome = ReadOutcome::Completed;
  std::uint64_t Records = 0;  // records appended to the list
};

// Reads a star data file from `source`: its header is applied to `fov` (a header shorter than
// 30 bytes replaces only the bytes it holds, see ApplyHeaderBytes; an empty file leaves `fov` as
// it is), then every block becomes a record appended to `list`, a final block of 1..279 bytes
// too. `list` must hold a header (BeginStarList). Before each record the memory test of
// RoomForStar is made against `budget` with the records `list` holds, the budget lowered under
// ulimit -v or -d to what may still be mapped (MemoryBudget::Within, MappableBytes); when it fails
// the read stops with OutOfMemory, the records before it appended. Memory that runs out all the
// same is OutOfMemory too, with nothing appended. A read error throws IoError; `fov`
// and `list` may then hold part of the file. `stop` is asked before every read of the source
// (and a source that waits, see FileSource, asks it while it waits).
//
// The calling thread reads the source in blocks of about half a MiB; the blocks are decoded on
// worker threads while the next ones are read, and appended in file order.
ReadResult ReadStarFile(ByteSource& source, FieldOfView& fov, TStarList& list,
                        const MemoryBudget& budget, const StopCheck& stop = {});
// Reads the file opened by OpenStarFile (`path` names it in errors) as above. A regular file of
// a few MiB or more is read by several threads at once, each reading and decoding whole pieces
// of it with pread; anything else (a pipe, a small file, a file of /proc whose size says 0) is
// read as a stream, and a source that is no regular file is waited for in short steps, so that
// `stop` is heard while nothing arrives.
ReadResult ReadStarFile(const UniqueFd& file, const std::string& path, FieldOfView& fov,
                        TStarList& list, const MemoryBudget& budget, const StopCheck& stop = {});
// OpenStarFile, then the above.
ReadResult ReadStarFile(const std::string& path, FieldOfView& fov, TStarList& list,
                        const MemoryBudget& budget, const StopCheck& stop = {});

}  // namespace slx
