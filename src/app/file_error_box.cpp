/*
 * Turns file failures into reasons and lays them out in an error box sized to the desktop. The
 * reason functions only map codes to text, and an empty string means there is nothing to tell.
 * ShowFileError works out the rows, FileErrorText shares them between the name and the host path,
 * and WrapPath and FitLine cut the text to them. Lengths are counted in decoded characters, not
 * bytes, so a cut never splits a UTF-8 sequence.
 */
#include "app/file_error_box.h"

#include <algorithm>
#include <cerrno>

#include "tui/application.h"
#include "tui/message_box.h"
#include "tui/text.h"

namespace slx {

// The two flags come before the errno, which is read only when neither is set; Damaged wins if
// both are.
std::string IoErrorReason(const IoError& error) {
  if (error.Damaged) return "poškozená komprimovaná data";
  if (error.Changed) return "soubor se během čtení změnil";
  return ErrnoReason(error.Errno);
}

std::string FailureReason(FileFailure failure) {
  switch (failure) {
    case FileFailure::None:
    case FileFailure::Stopped:  // the program is ending: nothing to tell
      return {};
    case FileFailure::InvalidName:
      return "neplatné jméno souboru";
    case FileFailure::NoSuchDirectory:
      return "adresář neexistuje";
    case FileFailure::IsDirectory:
      return ErrnoReason(EISDIR);
    case FileFailure::NoSuchFile:
      return ErrnoReason(ENOENT);
    case FileFailure::AccessDenied:
      return ErrnoReason(EACCES);
    case FileFailure::NotRegularFile:
      return "není to obyčejný soubor";
    case FileFailure::DanglingLink:
      return "odkaz nikam nevede";
    case FileFailure::DiskFull:
      return ErrnoReason(ENOSPC);
    case FileFailure::TooLarge:
      return ErrnoReason(EFBIG);
    case FileFailure::ReadOnly:
      return ErrnoReason(EROFS);
    case FileFailure::Io:
      break;
  }
  return ErrnoReason(EIO);
}

// The errno counts for Io alone, where it says more than the kind does; 0 falls back to the
// general I/O text.
std::string FailureReason(FileFailure failure, int err) {
  if (failure == FileFailure::Io && err != 0) return ErrnoReason(err);
  return FailureReason(failure);
}

std::string ResolveReason(ResolveError error) {
  switch (error) {
    case ResolveError::None:
      return {};
    case ResolveError::EmptyDrive:
      return "není zadána jednotka";
    case ResolveError::UnknownDrive:
      return "neznámá jednotka";
    case ResolveError::DriveNotReady:
      return "jednotka není připravena";
    case ResolveError::NotFound:
      return ErrnoReason(ENOENT);
    case ResolveError::Ambiguous:
      return "název není jednoznačný";
    case ResolveError::AccessDenied:
      return ErrnoReason(EACCES);
  }
  return {};
}

// VisibleChar replaces characters one for one, so the count does not change before the cut. With
// width 10 a longer text keeps its first 4 characters, "…" and its last 5; with width 1 only "…"
// is left.
std::string FitLine(std::string_view text, int width) {
  if (width <= 0) return {};
  std::u32string s = DecodeUtf8(text);
  for (char32_t& c : s) c = VisibleChar(c);
  const auto w = static_cast<std::size_t>(width);
  if (s.size() > w) {
    // The end of a path (the file name) says more than its middle: it gets the odd character.
    const std::size_t head = (w - 1) / 2;
    const std::size_t tail = w - 1 - head;
    s = s.substr(0, head) + U"…" + s.substr(s.size() - tail);
  }
  return EncodeUtf8(s);
}

namespace {

// The lines of `s` cut at the width, breaking after a directory separator in a line's second half.
std::vector<std::u32string> BreakAtSeparators(std::u32string_view s, std::size_t width) {
  std::vector<std::u32string> lines;
  while (s.size() > width) {
    std::size_t cut = width;
    const std::size_t sep = s.substr(0, width).find_last_of(U"/\\");
    // With width 10, a separator at index 5 ends the line after 6 characters, while one at index 4
    // is passed over and the line is cut at 10. The cut is at least 1 for a width above 0, so the
    // loop ends.
    if (sep != std::u32string_view::npos && sep + 1 > width / 2) cut = sep + 1;
    lines.emplace_back(s.substr(0, cut));
    s.remove_prefix(cut);
  }
  lines.emplace_back(s);
  return lines;
}

void AppendLines(std::string& text, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    text += '\n';
    text += line;
  }
}

}  // namespace

std::vector<std::string> WrapPath(std::string_view text, int max_lines, int width) {
  if (width <= 0) return {std::string()};
  const auto w = static_cast<std::size_t>(width);
  const auto most = static_cast<std::size_t>(std::max(max_lines, 1));
  std::u32string s = DecodeUtf8(text);
  for (char32_t& c : s) c = VisibleChar(c);
  std::vector<std::u32string> lines = BreakAtSeparators(s, w);
  if (lines.size() > most) {
    // Too long for the screen: both ends kept around "…", every line full.
    const std::u32string cut = DecodeUtf8(FitLine(text, static_cast<int>(most * w)));
    lines.clear();
    // A text that overflowed only through early breaks is not shortened: with 2 lines of 10, 18
    // characters broken as 6, 6 and 6 are refilled as 10 and 8.
    for (std::size_t i = 0; i < cut.size(); i += w) lines.push_back(cut.substr(i, w));
  }
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const std::u32string& line : lines) out.push_back(EncodeUtf8(line));
  return out;
}

std::string FileErrorText(std::string_view headline, std::string_view name, std::string_view reason,
                          int max_lines) {
  return FileErrorText(headline, name, {}, reason, max_lines);
}

std::string FileErrorText(std::string_view headline, std::string_view name,
                          std::string_view host_path, std::string_view reason, int max_lines) {
  // A host path equal to the name would only repeat it.
  const bool with_path = !host_path.empty() && host_path != name;
  // The headline and the reason take a line each; the name and the path share the rest.
  const int rest = std::max(max_lines - 2, with_path ? 2 : 1);
  std::vector<std::string> name_lines = WrapPath(name);
  std::vector<std::string> path_lines;
  if (with_path) {
    path_lines = WrapPath(host_path);
    if (static_cast<int>(name_lines.size() + path_lines.size()) > rest) {
      // The name gets at most half the rows, rounded up, and the path what the name leaves: with 7
      // rows, a name of 5 lines is held to 4 and a path of 6 to 3. As rest is at least 2 here,
      // both keep a line.
      const int name_rows = std::min(static_cast<int>(name_lines.size()), (rest + 1) / 2);
      name_lines = WrapPath(name, name_rows);
      path_lines = WrapPath(host_path, rest - static_cast<int>(name_lines.size()));
    }
  } else {
    name_lines = WrapPath(name, rest);
  }
  std::string text(1, kCentreMark);
  text += FitLine(headline);
  AppendLines(text, name_lines);
  AppendLines(text, path_lines);
  text += '\n';
  text += FitLine(reason);
  return text;
}

void ShowFileError(TApplication& app, std::string_view headline, std::string_view name,
                   std::string_view reason) {
  ShowFileError(app, headline, name, {}, reason);
}

void ShowFileError(TApplication& app, std::string_view headline, std::string_view name,
                   std::string_view host_path, std::string_view reason) {
  const TDeskTop* desktop = app.Desktop();
  // Without a desktop, or with one lower than kMessageBoxHeight, that height is counted on
  // instead.
  const int rows = desktop ? std::max(desktop->Size().y, kMessageBoxHeight) : kMessageBoxHeight;
  MessageBox(app, FileErrorText(headline, name, host_path, reason, rows - kMessageBoxChrome),
             mfError | mfOKButton);
}

}  // namespace slx
