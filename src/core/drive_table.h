// The drive table: which directory a DOS drive letter stands for, and the resolution of a DOS
// path such as "D:\CATS\hip_main.dat" onto it.
//
// Where the table comes from, in order of precedence (later wins for the same letter):
//   1. SIDERALUX_DRIVES="D=/media/cdrom;E=/srv/hipparcos" sets the table explicitly; or, when
//      that variable is not set, the mounted CD/DVD file systems (iso9660, udf) take D, E, ...
//      in mount order;
//   2. each `--drive L=DIR` of the command line.
// The proposed drive is the first CD mount's letter; with no CD mounted the table's first
// letter; with an empty table none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace slx {

struct DriveMapping {
  char Letter;            // 'A'..'Z', always upper case
  std::string Directory;  // as given (may be relative to the working directory)
  bool CdRom = false;     // came from a CD/DVD mount, not from the environment or a flag
};

enum class ResolveError {
  None,
  EmptyDrive,     // the path begins with ':' (an empty drive text)
  UnknownDrive,   // the letter is not in the table (or the drive part is not one letter)
  DriveNotReady,  // the letter's directory does not exist or is not a directory
  NotFound,       // a component has no match in its directory
  Ambiguous,      // no exact match, and more than one that differs only in case
  AccessDenied,   // a directory on the way cannot be listed
};

struct ResolvedPath {
  ResolveError Error = ResolveError::None;
  // The Linux path: complete iff Error is None. After a failure in a directory it is the part
  // matched so far followed by the rest as typed (for messages); empty for drive errors.
  std::string Path;
  bool Ok() const { return Error == ResolveError::None; }
};

class DriveTable {
 public:
  // Maps `letter` (either case; others are ignored) to `directory`, replacing an earlier entry.
  void Set(char letter, std::string directory, bool cdrom = false);
  // The directory of `letter` (either case), or null.
  const DriveMapping* Find(char letter) const;
  bool Empty() const { return drives_.empty(); }
  // Sorted by letter.
  const std::vector<DriveMapping>& Drives() const { return drives_; }

  // The drive letter the catalogue dialog proposes, as a one-character text, or "".
  std::string FirstCdRomDrive() const;

  // Resolves "<letter>:\dir\file" (backslashes or slashes; the leading one may be missing).
  // Each component is taken exactly when it exists, else by the one entry of its directory that
  // matches it without regard to ASCII case. When the last component is not found, the same
  // name with ".gz" appended is looked for in the same way (a compressed catalogue copy).
  ResolvedPath Resolve(std::string_view dos_path) const;

 private:
  std::vector<DriveMapping> drives_;
};

// "D=/media/cdrom" -> {'D', "/media/cdrom"}; nullopt unless it is one ASCII letter, '=' and a
// non-empty directory.
std::optional<DriveMapping> ParseDriveMapping(std::string_view text);

struct DriveTableSources {
  // The value of SIDERALUX_DRIVES; nullopt when the variable is not set (then the CD mounts
  // count). Set but empty gives an empty table from the environment.
  std::optional<std::string> DrivesVariable;
  std::string MountsPath = "/proc/self/mounts";  // read only when DrivesVariable is nullopt
  std::vector<std::string> DriveArgs;            // each --drive value, in command-line order
};

struct DriveTableResult {
  DriveTable Table;
  // One line per entry of SIDERALUX_DRIVES or --drive that was ignored, for standard error.
  std::vector<std::string> Warnings;
};

DriveTableResult BuildDriveTable(const DriveTableSources& sources);
// BuildDriveTable with SIDERALUX_DRIVES from the environment and /proc/self/mounts.
DriveTableResult DriveTableFromEnvironment(const std::vector<std::string>& drive_args);

// The mount points of CD/DVD file systems (iso9660, udf) in the text of a mounts file, in the
// order of its lines, octal escapes (\040 for a blank ...) decoded, each mount point once.
std::vector<std::string> ParseCdRomMounts(std::string_view mounts_text);
// Decodes the mounts file's escapes: a backslash and three octal digits stand for one byte.
std::string DecodeMountEscapes(std::string_view field);

}  // namespace slx
