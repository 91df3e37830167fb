// TFileDialog: the standard dialog for picking a file to open.
//
//   ╔═[■]══════════ Title ═════════════╗
//   ║  Name                             ║   name line (starts with the wildcard) + history
//   ║  *.SLX                   ▐↓▌ OK   ║
//   ║  Files                      Cancel║
//   ║  ../  sub/  a.slx  b.SLX ...      ║   ".." (not at the root), subdirectories marked
//   ║  /current/directory/*.SLX         ║   with "/", files matching the wildcard
//   ╚═══════════════════════════════════╝
//
// OK (cmFileOpen, the default button; Enter) looks at the name line: a wildcard re-reads the list
// with that pattern, a directory (typed, "..", or picked in the list) changes into it, an invalid
// name shows "Invalid file name."; all three keep the dialog open. Any other name ends the dialog
// with cmFileOpen; whether that file exists is not tested. Cancel, Esc and the close icon give
// cmCancel. The focused list entry is copied into the name line; a double click opens it.
//
// The dialog keeps a directory of its own and never changes the process's current directory.
// Names from the listing reach the screen only through the canvas, which shows control
// characters as visible substitutes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/dialog.h"
#include "tui/input_line.h"
#include "tui/list_box.h"

namespace slx {

inline constexpr std::uint16_t fdOKButton = 0x0001;  // an "O~K~" button giving cmFileOpen

// Lower case for ASCII, Latin-1 and Latin Extended-A letters (Czech included); the comparison of
// file names ignores case through this, without the locale.
std::u32string FoldCase(std::u32string_view text);
// '*' (any run) and '?' (any one character) against a whole name, case-insensitive.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

struct TFileEntry {
  std::string Name;  // the entry's own bytes
  bool IsDirectory = false;
  friend bool operator==(const TFileEntry&, const TFileEntry&) = default;
};

// What the dialog lists for directory `dir`: ".." unless `dir` is the root, the subdirectories,
// then the files matching `wildcard` (case-insensitive); each group sorted by name ignoring case.
// Hidden entries (a leading '.') are left out unless the wildcard itself begins with '.'. An
// unreadable directory lists only "..".
std::vector<TFileEntry> ReadFileEntries(const std::string& dir, const std::string& wildcard);

class TFileDialog : public TDialog {
 public:
  // `input_name` labels the name line ("~N~ame"); `history_id` selects the earlier names the
  // history list offers. `directory`: the directory shown first; empty means the current one.
  TFileDialog(std::string wildcard, const std::string& title, const std::string& input_name,
              std::uint16_t options, std::uint8_t history_id, const std::string& directory = {});

  void HandleEvent(TEvent& event) override;
  // For cmFileOpen: acts on the name line as described above; true only for a file name, which
  // then joins the history list.
  bool Valid(std::uint16_t command) override;

  // The full path of the name in the name line. An entry picked from the list is taken as it
  // stands. A typed name is taken from the dialog's directory when relative; a name without an
  // extension gets the original wildcard's extension (".SLX" for "*.SLX"), while a name ending
  // in a dot has none ("STARS." is STARS, unless a file "STARS." exists); and when that exact file
  // does not exist but one entry of its directory matches it ignoring case, that entry is given.
  std::string GetFileName() const;

  // The directory shown: absolute, without a trailing '/' (except the root).
  const std::string& Directory() const { return dir_; }
  const std::string& Wildcard() const { return wildcard_; }
  const std::vector<TFileEntry>& Entries() const { return entries_; }
  TInputLine* NameLine() const { return name_; }
  TListBox* FileList() const { return list_; }

 private:
  void ChangeTo(std::string dir, std::string wildcard);
  void CopyFocusedEntry();
  void InvalidName();

  std::string wildcard_;
  std::string extension_;  // from the wildcard the dialog was built with; may be empty
  std::string dir_;
  std::uint8_t history_id_;
  std::vector<TFileEntry> entries_;
  std::string picked_shown_;    // what the name line shows for the entry copied from the list
  std::string picked_name_;     // that entry's own bytes ("/" after a directory)
  TInputLine* name_ = nullptr;  // owned as children
  TListBox* list_ = nullptr;
};

}  // namespace slx
