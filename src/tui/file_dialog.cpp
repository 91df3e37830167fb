#include "tui/file_dialog.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "tui/application.h"
#include "tui/button.h"
#include "tui/history_view.h"
#include "tui/label.h"
#include "tui/message_box.h"
#include "tui/palette.h"
#include "tui/text.h"

namespace slx {
namespace {

namespace fs = std::filesystem;

constexpr int kNameMaxLen = 255;  // a whole Linux file name (NAME_MAX) fits

char32_t FoldChar(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;  // Latin-1 capitals, not '×'
  // Latin Extended-A: capital and small letters alternate; where the pairs start changes.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
  if (c == 0x178) return 0xFF;
  return c;
}

std::u32string FoldName(std::string_view name) { return FoldCase(DecodeUtf8(name)); }

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// A control character or a byte that is no UTF-8: a name like that cannot have been typed.
bool HasUntypable(std::string_view text) {
  for (char32_t c : DecodeUtf8(text))
    if (VisibleChar(c) != c || c == kReplacementChar) return true;
  return false;
}

bool HasExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot != std::string_view::npos && dot > 0;
}

bool IsDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// Lexically normal, absolute, no trailing '/' except for the root.
std::string Normal(const fs::path& p) {
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? "/" : s;
}

std::string CurrentDirectory() {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  return ec ? std::string("/") : Normal(cwd);
}

// The entry `name` in `dir`: that very name, or else the single one that matches it ignoring
// case (copies and CD file systems differ in case); empty when there is none.
std::string FindEntry(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(dir / name, ec))) return name;
  const std::u32string want = FoldName(name);
  std::string found;
  int matches = 0;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (FoldName(entry) == want) {
      found = std::move(entry);
      ++matches;
    }
  }
  return matches == 1 ? found : std::string();
}

// The list: tells its dialog when it gains the focus, so the focused entry is copied then too.
class TFileList : public TListBox {
 public:
  using TListBox::TListBox;
  void SetState(std::uint16_t flag, bool enable) override {
    const bool was = GetState(sfSelected);
    TListBox::SetState(flag, enable);
    if (flag == sfSelected && enable && !was) Tell(cmListFocusChanged);
  }
};

// The directory shown and the wildcard, cut at the left when they do not fit.
class TDirectoryLine : public TView {
 public:
  TDirectoryLine(const TRect& bounds, const TFileDialog& dialog) : TView(bounds), dialog_(dialog) {}
  void Draw(TCanvas& c) override {
    c.Fill(GetExtent(), U' ', palette::kStaticText);
    const std::string& dir = dialog_.Directory();
    std::u32string s = DecodeUtf8((dir == "/" ? dir : dir + "/") + dialog_.Wildcard());
    const auto w = static_cast<std::size_t>(std::max(1, Size().x));
    if (s.size() > w) s = U"…" + s.substr(s.size() - (w - 1));
    c.Text(0, 0, s, palette::kStaticText);
  }

 private:
  const TFileDialog& dialog_;
};

std::vector<std::string> Shown(const std::vector<TFileEntry>& entries) {
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const TFileEntry& e : entries) out.push_back(e.IsDirectory ? e.Name + "/" : e.Name);
  return out;
}

}  // namespace

std::u32string FoldCase(std::u32string_view text) {
  std::u32string out(text);
  for (char32_t& c : out) c = FoldChar(c);
  return out;
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  const std::u32string p = FoldName(pattern);
  const std::u32string n = FoldName(name);
  std::size_t pi = 0, ni = 0;
  std::size_t star = std::u32string::npos, resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      resume = ni;
    } else if (star != std::u32string::npos) {
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

std::vector<TFileEntry> ReadFileEntries(const std::string& dir, const std::string& wildcard) {
  struct Keyed {
    std::u32string Key;
    TFileEntry Entry;
  };
  std::vector<Keyed> dirs, files;
  const bool hidden = !wildcard.empty() && wildcard.front() == '.';
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || (name.front() == '.' && !hidden)) continue;
    std::error_code type_ec;
    if (it->is_directory(type_ec)) {  // follows links: a link to a directory is one
      dirs.push_back({FoldName(name), {std::move(name), true}});
    } else if (MatchesWildcard(wildcard, name)) {
      files.push_back({FoldName(name), {std::move(name), false}});
    }
  }
  const auto by_name = [](const Keyed& a, const Keyed& b) {
    return a.Key != b.Key ? a.Key < b.Key : a.Entry.Name < b.Entry.Name;
  };
  std::sort(dirs.begin(), dirs.end(), by_name);
  std::sort(files.begin(), files.end(), by_name);
  std::vector<TFileEntry> out;
  out.reserve(dirs.size() + files.size() + 1);
  if (Normal(dir) != "/") out.push_back({"..", true});
  for (Keyed& k : dirs) out.push_back(std::move(k.Entry));
  for (Keyed& k : files) out.push_back(std::move(k.Entry));
  return out;
}

TFileDialog::TFileDialog(std::string wildcard, const std::string& title,
                         const std::string& input_name, std::uint16_t options,
                         std::uint8_t history_id, const std::string& directory)
    : TDialog(TRect(0, 0, 52, 20), title),
      wildcard_(std::move(wildcard)),
      dir_(directory.empty() ? CurrentDirectory()
                             : Normal(fs::path(CurrentDirectory()) / directory)),
      history_id_(history_id) {
  SetOptions(ofCentered, true);
  if (const auto dot = wildcard_.rfind('.'); dot != std::string::npos) {
    extension_ = wildcard_.substr(dot);
    if (HasWildcard(extension_)) extension_.clear();
  }

  name_ = Insert(std::make_unique<TInputLine>(TRect(3, 3, 35, 4), kNameMaxLen));
  Insert(std::make_unique<TLabel>(TRect(2, 2, 20, 3), input_name, name_));
  Insert(std::make_unique<THistory>(TRect(35, 3, 38, 4), name_, history_id_));
  list_ = Insert(std::make_unique<TFileList>(TRect(3, 6, 38, 17)));
  Insert(std::make_unique<TLabel>(TRect(2, 5, 20, 6), "~F~iles", list_));
  if (options & fdOKButton)
    Insert(std::make_unique<TButton>(TRect(39, 3, 50, 5), "O~K~", cmFileOpen, bfDefault));
  Insert(std::make_unique<TButton>(TRect(39, 6, 50, 8), "Cancel", cmCancel, bfNormal));
  Insert(std::make_unique<TDirectoryLine>(TRect(3, 18, 50, 19), *this));

  entries_ = ReadFileEntries(dir_, wildcard_);
  list_->SetItems(Shown(entries_));
  name_->SetText(wildcard_);
  SelectNext(false);
}

void TFileDialog::CopyFocusedEntry() {
  const int i = list_->FocusedItem();
  if (i < 0 || i >= static_cast<int>(entries_.size())) return;
  const TFileEntry& e = entries_[static_cast<std::size_t>(i)];
  picked_name_ = e.IsDirectory ? e.Name + "/" : e.Name;
  name_->SetText(picked_name_);
  // The line holds code points: bytes that are no UTF-8 come back different, so remember what
  // it shows to map it back to the entry's own bytes.
  picked_shown_ = name_->Text();
}

void TFileDialog::ChangeTo(std::string dir, std::string wildcard) {
  dir_ = std::move(dir);
  wildcard_ = std::move(wildcard);
  entries_ = ReadFileEntries(dir_, wildcard_);
  list_->SetItems(Shown(entries_));
  picked_shown_.clear();
  picked_name_.clear();
  if (list_->IsCurrent())
    CopyFocusedEntry();
  else
    name_->SetText(wildcard_);
}

void TFileDialog::InvalidName() {
  if (TApplication* app = Application())
    MessageBox(*app, "Invalid file name.", mfError | mfOKButton);
  name_->Select();
  name_->SelectAll();
}

void TFileDialog::HandleEvent(TEvent& event) {
  if (event.What == evBroadcast && event.InfoPtr == list_) {
    if (event.Command == cmListFocusChanged) {
      if (list_->IsCurrent()) CopyFocusedEntry();
      ClearEvent(event);
      return;
    }
    if (event.Command == cmListItemSelected) {
      CopyFocusedEntry();
      ClearEvent(event);
      CloseWith(cmFileOpen);
      return;
    }
  }
  TDialog::HandleEvent(event);
}

bool TFileDialog::Valid(std::uint16_t command) {
  if (command != cmFileOpen) return TDialog::Valid(command);
  const std::string typed = name_->Text();
  const bool picked = !picked_shown_.empty() && typed == picked_shown_;
  const std::string text = picked ? picked_name_ : typed;
  if (text.empty() || (!picked && HasUntypable(typed))) {
    InvalidName();
    return false;
  }
  const auto slash = text.rfind('/');
  const std::string dir_part = slash == std::string::npos ? "" : text.substr(0, slash + 1);
  const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
  const fs::path base = dir_part.empty()          ? fs::path(dir_)
                        : dir_part.front() == '/' ? fs::path(dir_part)
                                                  : fs::path(dir_) / dir_part;
  const std::string dir = Normal(base);
  if (HasWildcard(dir_part) || (!dir_part.empty() && !IsDirectory(dir)) ||
      last.size() > static_cast<std::size_t>(kNameMaxLen)) {
    InvalidName();
    return false;
  }
  if (last.empty()) {
    ChangeTo(dir, wildcard_);
    return false;
  }
  if (HasWildcard(last)) {
    ChangeTo(dir, last);
    return false;
  }
  const std::string full = Normal(fs::path(dir) / last);
  if (last == "." || last == ".." || IsDirectory(full)) {
    ChangeTo(full, wildcard_);
    return false;
  }
  if (!TDialog::Valid(command)) return false;
  if (TApplication* app = Application()) app->History().Add(history_id_, typed);
  return true;
}

std::string TFileDialog::GetFileName() const {
  const std::string typed = name_->Text();
  const bool picked = !picked_shown_.empty() && typed == picked_shown_;
  const std::string text = picked ? picked_name_ : typed;
  if (text.empty()) return dir_;
  const fs::path p =
      (text.front() == '/' ? fs::path(text) : fs::path(dir_) / text).lexically_normal();
  // An entry of the list is that very file, whatever its extension or lack of one.
  if (picked) return p.string();
  const fs::path parent = p.parent_path();
  std::string name = p.filename().string();
  if (name.empty()) return Normal(p);
  std::error_code ec;
  std::string bare;  // the name as typed, when the extension was added to it
  if (name.size() > 1 && name.back() == '.' && name != "..") {
    // "STARS." means STARS without an extension, as on DOS; a file really named with the dot
    // (a save takes names as typed) is still found.
    if (!fs::exists(fs::symlink_status(parent / name, ec))) name.pop_back();
  } else if (!HasExtension(name)) {
    bare = name;
    name += extension_;
  }
  if (std::string found = FindEntry(parent, name); !found.empty()) return (parent / found).string();
  // The save adds no extension: a file saved as "STARS" loads as "STARS" where no STARS.SLX is.
  if (!bare.empty() && fs::is_regular_file(parent / bare, ec)) return (parent / bare).string();
  return (parent / name).string();
}

}  // namespace slx
