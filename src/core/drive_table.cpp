/*
 * Builds a table of drive letters, kept sorted, and walks DOS paths through the real directories
 * below them. BuildDriveTable feeds parsed entries to Set in rising precedence, because Set
 * overwrites what a letter held before. Resolve looks the letter up, splits the rest of the path
 * and matches one component at a time against the disk, so its answer reflects the file system at
 * the moment of the call. Bad entries end as warnings, bad paths as a ResolveError.
 */
#include "core/drive_table.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/ascii_text.h"

namespace slx {

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Puts exactly one slash between the two: "/" and "a" give "/a". An empty `dir` counts as the
// root.
std::string Join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

struct Match {
  ResolveError Error = ResolveError::None;
  std::string Name;  // the entry's real name when error is None
};

// Finds `name` in `dir`: exactly, else by the one entry equal to it without regard to case.
Match MatchEntry(const std::string& dir, std::string_view name) {
  struct stat st {};
  // The exact name wins before any listing, so a sibling that differs only in case cannot make it
  // ambiguous. lstat does not follow links, so a symbolic link counts as found even when its
  // target is missing.
  if (::lstat(Join(dir, name).c_str(), &st) == 0) return {ResolveError::None, std::string(name)};
  // `dir` is itself no directory, for instance a plain file in the middle of the path, so there is
  // nothing to list.
  if (errno == ENOTDIR) return {ResolveError::NotFound, {}};
  std::unique_ptr<DIR, DirCloser> d(::opendir(dir.c_str()));
  if (!d) {
    return {errno == EACCES || errno == EPERM ? ResolveError::AccessDenied : ResolveError::NotFound,
            {}};
  }
  Match found{ResolveError::NotFound, {}};
  while (const dirent* e = ::readdir(d.get())) {
    const std::string_view entry(e->d_name);
    if (entry == "." || entry == ".." || !EqualNoCase(entry, name)) continue;
    // A second match ends the search: with "Hip.dat" and "HIP.DAT" on disk, a typed "hip.dat" fits
    // both, and readdir's order must not decide between them.
    if (found.Error == ResolveError::None) return {ResolveError::Ambiguous, {}};
    found = {ResolveError::None, std::string(entry)};
  }
  return found;
}

std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  // The views point into `path`, which must outlive them. Empty pieces are dropped, so
  // "\CATS\\hip.dat" gives "CATS" and "hip.dat". The loop ends because the last piece sets `i` to
  // size + 1.
  while (i <= path.size()) {
    std::size_t j = path.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

}  // namespace

void DriveTable::Set(char letter, std::string directory, bool cdrom) {
  if (!IsAsciiLetter(letter)) return;
  const char up = AsciiUpper(letter);
  // Inserting at the lower bound keeps the letters sorted and unique; FirstCdRomDrive relies on
  // that order.
  const auto it = std::lower_bound(drives_.begin(), drives_.end(), up,
                                   [](const DriveMapping& m, char l) { return m.Letter < l; });
  if (it != drives_.end() && it->Letter == up) {
    it->Directory = std::move(directory);
    // The flag is replaced too: a --drive entry for a CD mount's letter makes it an ordinary
    // drive, which FirstCdRomDrive then passes over while another CD letter exists.
    it->CdRom = cdrom;
  } else {
    drives_.insert(it, DriveMapping{up, std::move(directory), cdrom});
  }
}

const DriveMapping* DriveTable::Find(char letter) const {
  const char up = AsciiUpper(letter);
  for (const DriveMapping& m : drives_)
    if (m.Letter == up) return &m;
  return nullptr;
}

std::string DriveTable::FirstCdRomDrive() const {
  // Letters are handed to CD mounts in mount order, so the lowest CD letter is the first mount.
  for (const DriveMapping& m : drives_)
    if (m.CdRom) return std::string(1, m.Letter);
  if (!drives_.empty()) return std::string(1, drives_.front().Letter);
  return {};
}

ResolvedPath DriveTable::Resolve(std::string_view dos_path) const {
  const std::size_t colon = dos_path.find(':');
  if (colon == 0) return {ResolveError::EmptyDrive, {}};
  // Also taken when there is no colon at all, since npos is not 1 either; "AB:\x" fails here with
  // its colon at 2.
  if (colon != 1) return {ResolveError::UnknownDrive, {}};
  const DriveMapping* drive = Find(dos_path[0]);
  if (!drive) return {ResolveError::UnknownDrive, {}};
  struct stat st {};
  // Tested at each call rather than when the table is built, as a directory may come or go in
  // between. stat follows links, so a link to a directory will do.
  if (drive->Directory.empty() || ::stat(drive->Directory.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode)) {
    return {ResolveError::DriveNotReady, drive->Directory};
  }

  const std::vector<std::string_view> parts = SplitComponents(dos_path.substr(colon + 1));
  std::vector<std::string> matched;  // real names below the drive's directory
  const auto current = [&] {
    std::string p = drive->Directory;
    for (const std::string& m : matched) p = Join(p, m);
    return p;
  };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    if (part == ".") continue;
    // This works on the matched names, not on the disk: after a symbolic link, ".." leads back to
    // the directory that holds the link. The component before it must still have been found.
    if (part == "..") {  // never above the drive's directory, as on a DOS drive
      if (!matched.empty()) matched.pop_back();
      continue;
    }
    const std::string dir = current();
    Match m = MatchEntry(dir, part);
    // When the ".gz" name is missing too, `m` keeps its own NotFound and the message shows the
    // name as typed. An ambiguous or unreadable ".gz" match replaces it.
    if (m.Error == ResolveError::NotFound && i + 1 == parts.size()) {
      Match gz = MatchEntry(dir, std::string(part) + ".gz");
      if (gz.Error != ResolveError::NotFound) m = std::move(gz);
    }
    if (m.Error != ResolveError::None) {
      std::string rest = dir;
      // With D on /cd, "D:\cats\x\hip.dat" where only CATS exists gives "/cd/CATS/x/hip.dat".
      for (std::size_t j = i; j < parts.size(); ++j) rest = Join(rest, parts[j]);
      return {m.Error, rest};
    }
    matched.push_back(std::move(m.Name));
  }
  return {ResolveError::None, current()};
}

std::optional<DriveMapping> ParseDriveMapping(std::string_view text) {
  if (text.size() < 3 || !IsAsciiLetter(text[0]) || text[1] != '=') return std::nullopt;
  return DriveMapping{AsciiUpper(text[0]), std::string(text.substr(2)), false};
}

std::string DecodeMountEscapes(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  const auto octal = [](char c) { return c >= '0' && c <= '7'; };
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The bound lets an escape end exactly at the field's end. A backslash without three octal
    // digits after it is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
        octal(field[i + 3])) {
      // \040 gives 0*64 + 4*8 + 0 = 32, a blank. The mask keeps values above \377 within one byte.
      // Decoded bytes are not read again, so \134 followed by 040 stays a backslash and three
      // digits.
      const int v = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      out += static_cast<char>(v & 0xFF);
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<std::string> ParseCdRomMounts(std::string_view mounts_text) {
  std::vector<std::string> points;
  std::size_t pos = 0;
  while (pos < mounts_text.size()) {
    std::size_t end = mounts_text.find('\n', pos);
    if (end == std::string_view::npos) end = mounts_text.size();
    const std::string_view line = mounts_text.substr(pos, end - pos);
    pos = end + 1;
    // device mount-point type options dump pass; fields are separated by blanks (spaces inside
    // a field are written as \040).
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size() && fields.size() < 3) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      std::size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
      if (j > i) fields.push_back(line.substr(i, j - i));
      i = j;
    }
    if (fields.size() < 3 || (fields[2] != "iso9660" && fields[2] != "udf")) continue;
    std::string point = DecodeMountEscapes(fields[1]);
    // Compared after decoding; a point mounted over twice keeps its first place and takes one
    // letter.
    if (std::find(points.begin(), points.end(), point) == points.end())
      points.push_back(std::move(point));
  }
  return points;
}

DriveTableResult BuildDriveTable(const DriveTableSources& sources) {
  DriveTableResult result;
  if (sources.DrivesVariable) {
    std::string_view rest = *sources.DrivesVariable;
    while (!rest.empty()) {
      const std::size_t semi = rest.find(';');
      // Without a semicolon `semi` is npos and substr takes all that is left. Empty entries are
      // skipped silently, so "D=/a;;E=/b;" gives two drives.
      const std::string_view entry = rest.substr(0, semi);
      rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
      if (entry.empty()) continue;
      if (const auto m = ParseDriveMapping(entry)) {
        result.Table.Set(m->Letter, m->Directory);
      } else {
        result.Warnings.push_back("SIDERALUX_DRIVES: ignoring '" + std::string(entry) +
                                  "' (expected L=DIR)");
      }
    }
  } else {
    std::ifstream in(sources.MountsPath, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened leaves the text empty, which simply means no CD drives.
    if (in) text << in.rdbuf();
    char letter = 'D';
    for (std::string& point : ParseCdRomMounts(text.str())) {
      // D to Z serve 23 mounts; further ones get no letter.
      if (letter > 'Z') break;
      result.Table.Set(letter++, std::move(point), true);
    }
  }
  for (const std::string& arg : sources.DriveArgs) {
    if (const auto m = ParseDriveMapping(arg)) {
      result.Table.Set(m->Letter, m->Directory);
    } else {
      result.Warnings.push_back("--drive: ignoring '" + arg + "' (expected L=DIR)");
    }
  }
  return result;
}

DriveTableResult DriveTableFromEnvironment(const std::vector<std::string>& drive_args) {
  DriveTableSources sources;
  // The value is copied into the string, so later changes to the environment do not reach it. A
  // null result leaves the optional unset, which selects the mounts file.
  if (const char* v = std::getenv("SIDERALUX_DRIVES")) sources.DrivesVariable = v;
  sources.DriveArgs = drive_args;
  return BuildDriveTable(sources);
}

}  // namespace slx
