// The rules every safe write of a file follows, shared by the viewer's save and the tools' output:
// which file a name stands for, whether a new file renamed over it can be that same file to
// everyone (owner, group, mode, links, no access list), and the two ways to put the new bytes
// there: rename of a temporary file, or a copy over the old file in place after its whole new
// size was reserved.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/file_failure.h"

namespace slx {

// The system calls a save goes through. Tests replace them to imitate a full, failing or
// forbidding disk; each follows its POSIX counterpart (-1 and errno on failure).
struct FileWriteOps {
  std::function<int(const char* path, int flags, mode_t mode)> Open;
  std::function<ssize_t(int fd, const void* buf, std::size_t count)> Write;
  std::function<int(int fd)> Sync;
  std::function<int(int fd)> Close;
  std::function<int(const char* from, const char* to)> Rename;
  std::function<int(int fd, off_t offset, off_t len)> Allocate;  // fallocate with mode 0
  std::function<int(int fd, off_t len)> Truncate;                // ftruncate

  static FileWriteOps System();  // the real calls
};

// The file a save under a name writes.
struct SaveTarget {
  // Set when the name is refused (InvalidName, DanglingLink, IsDirectory, NotRegularFile);
  // otherwise None, and Errno is 0 or the system's reason the name cannot be used.
  FileFailure Refusal = FileFailure::None;
  int Errno = 0;
  std::string Path;  // the file itself: a symbolic link's file
  bool Exists = false;
  struct stat Stat {};  // valid iff Exists
  bool Ok() const { return Refusal == FileFailure::None && Errno == 0; }
  std::filesystem::path Directory() const;
};

// Refused: an empty name, '*' or '?', a directory, no regular file, a file that may not be
// written, a link that leads nowhere (neither replaced nor written through), a missing directory
// name. A link to a file stands for that file.
SaveTarget ResolveSaveTarget(const std::string& path);

// Whether a new file put in place of the existing `file` by rename can be the same file to
// everyone: one name only, an owner the new file can have, no access list.
bool RenameMayKeepIdentity(const std::string& target, const struct stat& file);

// Gives `fd` the owner, group and mode of `file`; false when any of them cannot be had.
bool TakeIdentity(int fd, const struct stat& file);

// A fresh file in `dir`, created exclusively with `mode` under a hidden name starting with
// `prefix`; -1 with errno set on failure.
int CreateTempFile(const std::filesystem::path& dir, const std::string& prefix, mode_t mode,
                   const FileWriteOps& ops, std::string& temp);

// Why a write into `fd` stored fewer bytes than asked (and no error): EFBIG when the file now
// reaches the process's file size limit (ulimit -f; the next write would fail with EFBIG, or
// raise SIGXFSZ), ENOSPC otherwise.
int ShortWriteError(int fd);
// Whether a file of `size` bytes reaches the process's file size limit.
bool ReachesFileSizeLimit(std::uint64_t size);

// Claims the disk space of a file of `new_size` bytes that now holds `old_size`: 0 or errno.
int ReserveSpace(int fd, std::uint64_t old_size, std::uint64_t new_size, const FileWriteOps& ops);

// Opens the existing `target` for writing in place (no FIFO hang, only a regular file); the fd
// and its size, or -1 with errno set (EPERM for no regular file).
int OpenInPlace(const std::string& target, const FileWriteOps& ops, std::uint64_t& old_size);

// Makes a rename durable; a failure is not reported, the file being in place already.
void SyncDirectory(const std::filesystem::path& dir);

// Replaces `target` by the finished, flushed and closed `temp`, then syncs the directory;
// 0 or errno (temp removed on failure).
int CommitByRename(const std::string& temp, const std::string& target, const FileWriteOps& ops);

// Copies the `size` bytes of `from` over the existing `target` in place: the new size reserved
// first (a full disk fails with the old bytes and size kept), then the bytes, cut, fsync.
// 0 or errno.
int CopyInPlace(int from, std::uint64_t size, const std::string& target, const FileWriteOps& ops);

}  // namespace slx
