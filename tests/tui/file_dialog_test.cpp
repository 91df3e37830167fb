// The file dialog: listing and filtering, directories, the name rules of GetFileName, the
// history list, invalid names, cancelling, and names that must not reach the terminal raw.
#include "tui/file_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tui/text.h"
#include "tui_rig.h"

namespace slx {
namespace {

namespace fs = std::filesystem;

// A scratch directory with a few star files, another file, hidden ones and subdirectories.
class Tree {
 public:
  // Creates the directory on disk at once, so each test works on its own files and parallel runs
  // do not meet.
  Tree() {
    // mkdtemp overwrites the six X in place with a unique suffix, so the template has to sit in a
    // writable buffer; afterwards tmpl holds the real name.
    std::string tmpl = (fs::temp_directory_path() / "slx_fd_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    // Tests compare paths as text with what the dialog reports, so the root is kept in normal
    // form. This works on the text alone and resolves no symbolic links.
    root_ = fs::path(tmpl).lexically_normal();
  }
  ~Tree() {
    std::error_code ec;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root_, ec);
  }
  // A copy would own the same directory, and the first of the two destroyed would delete it under
  // the other.
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // The parent directory has to exist already: an ofstream that cannot open its file fails
  // silently, and the test would then miss a file without being told.
  Tree& File(const std::string& name) {
    std::ofstream(root_ / name) << "x";
    return *this;
  }
  // Makes missing parents too and accepts a directory that is already there, so a nested name such
  // as "a/b" needs one call.
  Tree& Dir(const std::string& name) {
    fs::create_directories(root_ / name);
    return *this;
  }
  // The empty name is handled apart because root_ / "" would append a separator, and "dir/" does
  // not compare equal to "dir".
  std::string Path(const std::string& name = {}) const {
    return name.empty() ? root_.string() : (root_ / name).string();
  }

 private:
  fs::path root_;
};

// The names mix upper and lower case on purpose, so that both the filter and the sort order must
// ignore case to pass. "sub" has to be made before "sub/inner.slx" is written into it.
Tree& Standard(Tree& t) {
  return t.File("b.slx")
      .File("A.SLX")
      .File("c.Slx")
      .File("notes.txt")
      .File(".hidden.slx")
      .Dir("sub")
      .Dir("Zeta")
      .Dir(".git")
      .File("sub/inner.slx");
}

// Marks directories with a trailing slash, so one comparison of string lists checks name, kind and
// order together.
std::vector<std::string> Names(const std::vector<TFileEntry>& entries) {
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const TFileEntry& e : entries) out.push_back(e.IsDirectory ? e.Name + "/" : e.Name);
  return out;
}

// The dialog as LoadData builds it, on the 80x25 rig: centred on the desktop, its origin is
// screen (14, 2); the name line starts at screen (17, 5), the list's rows are screen rows 8..18
// with the text from column 18, the directory line is screen row 20.
struct DialogRig {
  // Members are initialised in declaration order and destroyed in reverse: Raw is taken from D and
  // must follow it, and the rig outlives the dialog.
  testing::TuiRig Rig;
  std::unique_ptr<TFileDialog> D;
  // For the checkpoints, which look at the dialog while Exec is running it. D remains the owner.
  TFileDialog* Raw;

  explicit DialogRig(const std::string& dir, std::string wildcard = "*.SLX")
      : D(std::make_unique<TFileDialog>(std::move(wildcard), "Otevři soubor", "~J~méno", fdOKButton,
                                        100, dir)),
        Raw(D.get()) {}
  THeadlessBackend& B() { return Rig.Backend(); }
  // Returns the command that ended the dialog. Input and checkpoints have to be queued on B()
  // before this call, and the last key queued must close the dialog. D still holds the dialog
  // afterwards, so GetFileName can be asked then.
  std::uint16_t Exec() { return Rig.Exec(D); }
  // Entry 0 is on screen row 8, so entry 3 is read from row 11. The result is padded with blanks
  // to 20 columns, which is why callers trim it.
  std::string Row(int entry) const { return Rig.Text(18, 8 + entry, 20); }
  // Starts one column right of the name line's edge at 17, since the first cell is kept for the
  // scroll arrow.
  std::string NameShown() const { return Rig.Text(18, 5, 30); }
  // Column 20 lies inside the entry text, which begins at 18. Adding n to y gives entry n as long
  // as the list has not scrolled.
  static constexpr TPoint kEntry0{20, 8};
  static constexpr TPoint kCancel{56, 8};
  static constexpr TPoint kCloseIcon{17, 2};
  static constexpr TPoint kHistoryButton{50, 5};
};

// Strips blanks at the end only, so text that is drawn too far to the right still fails a
// comparison.
std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(FileDialogNames, WildcardsMatchWholeNamesIgnoringCase) {
  struct Case {
    const char* Pattern;
    const char* Name;
    bool Match;
  };
  // A star may match nothing, so "*.SLX" takes ".SLX", but the dot is literal and "aslx" fails. A
  // question mark stands for one character and not one byte: "ž" is two bytes in UTF-8 and still
  // matches "?". The pattern must use up the whole name, so "a*b*c" refuses "aXXbYY" for want of a
  // final "c".
  for (const Case& c :
       {Case{"*.SLX", "a.slx", true}, Case{"*.SLX", "A.SLX", true},
        Case{"*.SLX", "a.slx.bak", false}, Case{"*.SLX", ".SLX", true},
        Case{"*.SLX", "aslx", false}, Case{"?.slx", "ab.slx", false}, Case{"?.slx", "ž.SLX", true},
        Case{"*", "anything", true}, Case{"a*b*c", "aXXbYYc", true}, Case{"a*b*c", "aXXbYY", false},
        Case{"HVĚZDY.*", "hvězdy.dat", true}, Case{"ŘÍŠE*", "říše1", true},
        Case{"*.txt", "notes.TXT", true}, Case{"", "", true}, Case{"", "x", false}}) {
    EXPECT_EQ(MatchesWildcard(c.Pattern, c.Name), c.Match) << c.Pattern << " / " << c.Name;
  }
  // Folding works on code points, hence the decoding before and the encoding after. Letters
  // outside ASCII must fold as well, and the blanks stay as they are.
  EXPECT_EQ(EncodeUtf8(FoldCase(DecodeUtf8("ŽLUŤOUČKÝ Kůň ÀÉ"))), "žluťoučký kůň àé");
}

TEST(FileDialogNames, ListingHasParentDirectoriesThenMatchingFiles) {
  Tree t;
  Standard(t);
  // The wildcard filters files only; directories are listed whatever it says. Sorting ignores case
  // within each group: by bytes "Zeta" (Z is 0x5A) would come before "sub" (s is 0x73).
  EXPECT_EQ(Names(ReadFileEntries(t.Path(), "*.SLX")),
            (std::vector<std::string>{"../", "sub/", "Zeta/", "A.SLX", "b.slx", "c.Slx"}));
  EXPECT_EQ(Names(ReadFileEntries(t.Path(), "*.txt")),
            (std::vector<std::string>{"../", "sub/", "Zeta/", "notes.txt"}));
  // Here both hidden entries appear, ".git" among the directories and ".hidden.slx" as the only
  // file that matches.
  EXPECT_EQ(Names(ReadFileEntries(t.Path(), ".*")),
            (std::vector<std::string>{"../", ".git/", "sub/", "Zeta/", ".hidden.slx"}))
      << "a wildcard beginning with '.' shows hidden entries";
  const auto root = ReadFileEntries("/", "*");
  // Has to stop the test when it fails, because front() on an empty vector is undefined.
  ASSERT_FALSE(root.empty());
  EXPECT_NE(root.front().Name, "..") << "the root has no parent";
  // A directory that cannot be read gives no exception but a list with the parent alone, so there
  // is still a way out of it.
  EXPECT_EQ(Names(ReadFileEntries(t.Path("no such dir"), "*")), std::vector<std::string>{"../"});
}

TEST(FileDialog, ShowsTheNameLineTheListAndTheDirectory) {
  Tree t;
  Standard(t);
  DialogRig r(t.Path());
  EXPECT_EQ(r.Raw->Directory(), t.Path());
  r.B()
      .Checkpoint([&] {
        // The title is centred in the frame, so it is searched for in the row instead of being
        // expected at a fixed column.
        EXPECT_NE(r.Rig.Text(14, 2, 52).find(" Otevři soubor "), std::string::npos) << r.Rig.Dump();
        EXPECT_EQ(r.Rig.Text(16, 4, 6), " Jméno");
        EXPECT_EQ(Trim(r.NameShown()), "*.SLX");
        EXPECT_EQ(r.Rig.Text(49, 5, 3), "▐↓▌");
        EXPECT_NE(r.Rig.Text(53, 5, 10).find("OK"), std::string::npos);
        EXPECT_NE(r.Rig.Text(53, 8, 10).find("Cancel"), std::string::npos);
        const std::vector<std::string> want = {"../", "sub/", "Zeta/", "A.SLX", "b.slx", "c.Slx"};
        for (std::size_t i = 0; i < want.size(); ++i)
          EXPECT_EQ(Trim(r.Row(static_cast<int>(i))), want[i]) << i;
        // The row after the last of the six entries must be blank.
        EXPECT_EQ(Trim(r.Row(6)), "");
        EXPECT_EQ(Trim(r.Rig.Text(17, 20, 47)), t.Path() + "/*.SLX");
      })
      .Key(kbEsc);
  EXPECT_EQ(r.Exec(), cmCancel);

  // A directory too long for the line loses its beginning.
  const std::string deep = "a-rather-long-directory-name/and-another-one-below-it";
  // The directory has to exist before the second dialog is opened on it. Its name alone has 53
  // characters.
  t.Dir(deep);
  DialogRig long_dir(t.Path(deep));
  long_dir.B()
      .Checkpoint([&] {
        const std::string full = t.Path(deep) + "/*.SLX";  // ASCII: one column per byte
        ASSERT_GT(full.size(), 47u);
        EXPECT_EQ(long_dir.Rig.Text(17, 20, 47), "…" + full.substr(full.size() - 46))
            << long_dir.Rig.Dump();
      })
      .Key(kbEsc);
  // The return value is of no interest here; the run is needed for the checkpoint to be called.
  long_dir.Exec();
}

TEST(FileDialog, CancelLeavesWithCmCancel) {
  struct Case {
    const char* Name;
    std::function<void(THeadlessBackend&)> Act;
  };
  // Each case ends the dialog in another way. The three tabs go from the name line over the list
  // and the OK button to Cancel, where a space presses the focused button.
  for (const Case& c :
       {Case{"Esc", [](THeadlessBackend& b) { b.Key(kbEsc); }},
        Case{"CancelButton", [](THeadlessBackend& b) { b.Click(DialogRig::kCancel); }},
        Case{"CloseIcon", [](THeadlessBackend& b) { b.Click(DialogRig::kCloseIcon); }},
        Case{"TabToCancelAndSpace",
             [](THeadlessBackend& b) { b.Key(kbTab).Key(kbTab).Key(kbTab).Type(" "); }}}) {
    SCOPED_TRACE(c.Name);
    Tree t;
    Standard(t);
    DialogRig r(t.Path());
    // A name is typed first so that there is something that could wrongly end up in the history.
    r.B().Type("a.slx");
    c.Act(r.B());
    EXPECT_EQ(r.Exec(), cmCancel);
    EXPECT_TRUE(r.Rig.app.History().Entries(100).empty()) << "a cancelled name is not kept";
  }
}

TEST(FileDialog, AWildcardReReadsTheListAndKeepsTheDialogOpen) {
  Tree t;
  Standard(t);
  DialogRig r(t.Path());
  r.B()
      .Type("*.TXT")
      .Key(kbEnter)
      .Checkpoint([&] {
        EXPECT_EQ(Names(r.Raw->Entries()),
                  (std::vector<std::string>{"../", "sub/", "Zeta/", "notes.txt"}));
        EXPECT_EQ(r.Raw->Wildcard(), "*.TXT");
        EXPECT_EQ(Trim(r.Row(3)), "notes.txt");
        EXPECT_EQ(Trim(r.NameShown()), "*.TXT");
        EXPECT_EQ(r.Raw->Directory(), t.Path());
      })
      .Type("sub/*.s?x")
      .Key(kbEnter)
      .Checkpoint([&] {
        EXPECT_EQ(r.Raw->Directory(), t.Path("sub"));
        EXPECT_EQ(Names(r.Raw->Entries()), (std::vector<std::string>{"../", "inner.slx"}));
      })
      .Key(kbEsc);
  EXPECT_EQ(r.Exec(), cmCancel);
}

TEST(FileDialog, DirectoryNamesChangeIntoThemWithoutTouchingTheProcess) {
  Tree t;
  Standard(t);
  // Taken before the dialog exists, to be compared with the value after it has walked through
  // several directories.
  const fs::path cwd = fs::current_path();
  DialogRig r(t.Path());
  std::vector<std::string> seen;
  const auto note = [&] { seen.push_back(r.Raw->Directory()); };
  // Each name is resolved against the directory reached by the one before it, and an absolute path
  // replaces that directory. From "sub", the text "../Zeta/../sub/." goes up, into Zeta, up again
  // and back into "sub", so the last two entries in seen are equal. A slash or dot at the end must
  // not remain in the directory's name.
  r.B()
      .Type("sub")
      .Key(kbEnter)
      .Checkpoint(note)
      .Type("..")
      .Key(kbEnter)
      .Checkpoint(note)
      .Type("Zeta/")
      .Key(kbEnter)
      .Checkpoint(note)
      .Type(t.Path("sub"))
      .Key(kbEnter)
      .Checkpoint(note)
      .Type("../Zeta/../sub/.")
      .Key(kbEnter)
      .Checkpoint(note)
      .Checkpoint([&] { EXPECT_EQ(Trim(r.NameShown()), "*.SLX") << "the wildcard comes back"; })
      .Key(kbEsc);
  EXPECT_EQ(r.Exec(), cmCancel);
  EXPECT_EQ(seen, (std::vector<std::string>{t.Path("sub"), t.Path(), t.Path("Zeta"), t.Path("sub"),
                                            t.Path("sub")}));
  EXPECT_EQ(fs::current_path(), cwd);
}

TEST(FileDialog, TheListIsDrivenByKeysAndCopiesTheFocusedEntry) {
  Tree t;
  Standard(t);
  DialogRig r(t.Path());
  std::vector<std::string> names;
  const auto note = [&] { names.push_back(r.Raw->NameLine()->Text()); };
  // The list holds "../", "sub/", "Zeta/" and three files, entries 0 to 5. PgDn would move further
  // than that, since the list has 11 rows, and stops at entry 5; four times Up then leads to entry
  // 1, "sub/". Entering it starts a new list with the focus on "../", which is copied to the name
  // line at once, and Down reaches "inner.slx".
  r.B()
      .Key(kbTab)  // to the list: its focused entry is copied at once
      .Checkpoint([&] { EXPECT_EQ(r.Raw->Current(), r.Raw->FileList()); })
      .Checkpoint(note)
      .Key(kbDown)
      .Checkpoint(note)
      .Key(kbEnd)
      .Checkpoint(note)
      .Key(kbHome)
      .Checkpoint(note)
      .Key(kbPgDn)
      .Checkpoint(note)
      .Key(kbUp)
      .Key(kbUp)
      .Key(kbUp)
      .Key(kbUp)
      .Checkpoint(note)
      .Key(kbEnter)  // "sub/": changes into it, the list keeps the focus
      .Checkpoint([&] {
        EXPECT_EQ(r.Raw->Directory(), t.Path("sub"));
        EXPECT_EQ(r.Raw->Current(), r.Raw->FileList());
      })
      .Checkpoint(note)
      .Key(kbDown)
      .Checkpoint(note)
      .Key(kbEnter);  // a file: the dialog ends
  EXPECT_EQ(r.Exec(), cmFileOpen);
  EXPECT_EQ(names, (std::vector<std::string>{"../", "sub/", "c.Slx", "../", "c.Slx", "sub/", "../",
                                             "inner.slx"}));
  // The name is joined to the directory the dialog ended in, not the one it was opened with.
  EXPECT_EQ(r.D->GetFileName(), t.Path("sub/inner.slx"));
}

TEST(FileDialog, TabRunsThroughNameListAndButtons) {
  Tree t;
  DialogRig r(t.Path());
  std::vector<std::string> seen;
  const auto note = [&] {
    TView* v = r.Raw->Current();
    // OK and Cancel are not told apart, so only the number and place of the buttons in the tab
    // order are checked.
    seen.push_back(v == r.Raw->NameLine() ? "name" : v == r.Raw->FileList() ? "list" : "button");
  };
  r.B().Checkpoint(note);
  // Four tabs from the name line pass the list and two buttons and wrap round to the name line,
  // which gives five notes with the one before the loop.
  for (int i = 0; i < 4; ++i) r.B().Key(kbTab).Checkpoint(note);
  r.B().Key(kbEsc);
  r.Exec();
  EXPECT_EQ(seen, (std::vector<std::string>{"name", "list", "button", "button", "name"}));
}

TEST(FileDialog, MouseClickPicksAndDoubleClickOpens) {
  Tree t;
  Standard(t);
  {
    DialogRig r(t.Path());
    // A single click only copies the entry into the name line. The first double click changes into
    // "sub", where the list is "../" and "inner.slx", so the second one at the same place meets a
    // file and ends the dialog.
    r.B()
        .Click({DialogRig::kEntry0.x, DialogRig::kEntry0.y + 4})  // b.slx
        .Checkpoint([&] {
          EXPECT_EQ(r.Raw->NameLine()->Text(), "b.slx");
          EXPECT_EQ(Trim(r.NameShown()), "b.slx");
        })
        .DoubleClick({DialogRig::kEntry0.x, DialogRig::kEntry0.y + 1})  // sub/
        .Checkpoint([&] { EXPECT_EQ(r.Raw->Directory(), t.Path("sub")); })
        .DoubleClick({DialogRig::kEntry0.x, DialogRig::kEntry0.y + 1});  // inner.slx
    EXPECT_EQ(r.Exec(), cmFileOpen);
    EXPECT_EQ(r.D->GetFileName(), t.Path("sub/inner.slx"));
  }
}

TEST(FileDialog, AnEntryPickedFromTheListIsTakenAsItStands) {
  // "STARS" saved without an extension, beside a "STARS.SLX" that must not be taken instead.
  Tree t;
  t.File("STARS").File("STARS.SLX");
  // Both ways of picking are tried, since a double click and Enter on the focused entry are
  // different input and must give the same file.
  for (const bool by_mouse : {false, true}) {
    DialogRig r(t.Path());
    // Under the initial "*.SLX" the file without an extension would not be listed at all.
    r.B().Type("*").Key(kbEnter);  // lists every file: "../", "STARS", "STARS.SLX"
    if (by_mouse) {
      r.B().DoubleClick({DialogRig::kEntry0.x, DialogRig::kEntry0.y + 1});
    } else {
      // Down goes from "../" to entry 1, the same entry that the double click hits. The checkpoint
      // makes sure of it before Enter accepts it.
      r.B().Key(kbTab).Key(kbDown).Checkpoint(
          [&] { EXPECT_EQ(r.Raw->NameLine()->Text(), "STARS"); });
      r.B().Key(kbEnter);
    }
    ASSERT_EQ(r.Exec(), cmFileOpen) << r.Rig.Dump();
    EXPECT_EQ(r.D->GetFileName(), t.Path("STARS")) << (by_mouse ? "mouse" : "keys");
  }
}

// What GetFileName makes of a typed name: relative to the dialog's directory, the wildcard's
// extension for a name without one (none for a name ending in a dot), and a unique match
// ignoring case when the exact file is not there.
struct NameCase {
  // Becomes part of the test's name, where GoogleTest allows letters, digits and underscores only.
  const char* Name;
  std::vector<std::string> Files;  // present in the directory
  std::string Typed;
  std::string Expected;  // relative to the directory, or absolute when it starts with '/'
};

class GetFileNameRules : public ::testing::TestWithParam<NameCase> {};

TEST_P(GetFileNameRules, GiveTheFullPath) {
  const NameCase& c = GetParam();
  Tree t;
  // Needed by the cases with files or names under "sub/", because File does not make parent
  // directories. It exists in every case, so no typed name may be "sub" itself, or the dialog
  // would change into it.
  t.Dir("sub");
  for (const std::string& f : c.Files) t.File(f);
  DialogRig r(t.Path());
  // Typing replaces the initial "*.SLX", which is selected when the dialog opens, so the name is
  // not appended to it.
  r.B().Type(c.Typed).Key(kbEnter);
  ASSERT_EQ(r.Exec(), cmFileOpen) << r.Rig.Dump();
  // front() requires that Expected is not empty, which holds for every entry of the table.
  const std::string want = c.Expected.front() == '/' ? c.Expected : t.Path(c.Expected);
  EXPECT_EQ(r.D->GetFileName(), want);
}

// The steps can be followed in the cases: "stars" becomes "stars.SLX"; if that exact file is
// missing, a single match ignoring case such as "STARS.slx" is taken, and only then the bare
// "stars". Two matches, "x.slx" and "X.Slx", decide nothing and "x.SLX" stays. "stars." first
// looks for a file of exactly that name, then drops one dot. Cases whose files differ only in case
// need a file system that distinguishes them.
INSTANTIATE_TEST_SUITE_P(
    Names, GetFileNameRules,
    ::testing::Values(
        NameCase{"ExtensionAdded", {}, "stars", "stars.SLX"},
        NameCase{"ExtensionKept", {}, "stars.dat", "stars.dat"},
        NameCase{"TrailingDotMeansNoExtension", {}, "stars.", "stars"},
        NameCase{"TrailingDotFindsTheBareName", {"STARS", "stars.SLX"}, "stars.", "STARS"},
        NameCase{"TrailingDotOfAFileSoNamed", {"stars."}, "stars.", "stars."},
        NameCase{"TwoTrailingDotsLoseOne", {}, "stars..", "stars."},
        NameCase{"LeadingDotIsNoExtension", {}, ".stars", ".stars.SLX"},
        NameCase{"ExactFileWins", {"stars.SLX", "STARS.SLX"}, "stars", "stars.SLX"},
        NameCase{"BareNameWhereNoneHasTheExtension", {"stars"}, "stars", "stars"},
        NameCase{"TheExtensionWinsOverTheBareName", {"stars", "STARS.slx"}, "stars", "STARS.slx"},
        NameCase{"UniqueCaseInsensitiveMatch", {"STARS.slx"}, "Stars", "STARS.slx"},
        NameCase{"UniqueMatchWithExtensionTyped", {"Hvězdy.SLX"}, "HVĚZDY.slx", "Hvězdy.SLX"},
        NameCase{"AmbiguousMatchKeepsTheName", {"x.slx", "X.Slx"}, "x", "x.SLX"},
        NameCase{"InASubdirectory", {"sub/inner.SLX"}, "sub/INNER", "sub/inner.SLX"},
        NameCase{"ParentOfASubdirectory", {}, "sub/../up", "up.SLX"},
        NameCase{"Absolute", {}, "/tmp/elsewhere.dat", "/tmp/elsewhere.dat"},
        NameCase{"NotExistingIsFine", {}, "new.slx", "new.slx"}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(FileDialog, AnInvalidNameIsToldAndTheDialogStays) {
  struct Case {
    const char* Name;
    std::string Text;  // put into the name line before the dialog runs
  };
  for (const Case& c :
       {Case{"Empty", ""}, Case{"MissingDirectory", "nodir/x.slx"},
        Case{"FileAsDirectory", "a.slx/x.slx"}, Case{"WildcardInDirectory", "s*/x.slx"},
        Case{"ControlCharacter",
             "a\x01"
             "b.slx"},
        Case{"Escape", "\x1b[2J.slx"}, Case{"NoUtf8", "caf\xE9.slx"}}) {
    SCOPED_TRACE(c.Name);
    Tree t;
    t.File("a.slx").Dir("sub");
    DialogRig r(t.Path());
    // Typing nothing would leave the initial "*.SLX" in place, and a lone byte such as 0xE9 is no
    // character to type, so the text is set directly.
    r.Raw->NameLine()->SetText(c.Text);
    // The first Enter opens the message box and the second one goes to that box. Only after it is
    // closed does Esc reach the file dialog, which is why the focus and the directory are checked
    // in between.
    r.B()
        .Key(kbEnter)
        .Checkpoint([&] {
          EXPECT_TRUE(r.Rig.Shows("Invalid file name.")) << r.Rig.Dump();
          EXPECT_TRUE(r.Rig.Shows("Error"));
        })
        .Key(kbEnter)  // closes the box
        .Checkpoint([&] {
          EXPECT_FALSE(r.Rig.Shows("Invalid file name."));
          EXPECT_EQ(r.Raw->Current(), r.Raw->NameLine());
          EXPECT_EQ(r.Raw->Directory(), t.Path());
        })
        .Key(kbEsc);
    EXPECT_EQ(r.Exec(), cmCancel);
  }
}

TEST(FileDialog, NamesFromTheListingNeverReachTheScreenRaw) {
  Tree t;
  // Carries an escape sequence for a colour and a bell character, both of which a terminal would
  // carry out if they were written to it as they are.
  const std::string evil = "evil\x1b[31mred\x07.slx";
  // Two names that are no UTF-8 and look alike on the screen: picking one must give that one.
  const std::string latin1 = "caf\xE9.slx";
  const std::string latin1_twin = "caf\xE8.slx";
  // Needs a file system that accepts names with arbitrary bytes. The twin sorts first, as 0xE8 is
  // less than 0xE9, so the list is "../", the twin, latin1 and the evil name.
  t.File(evil).File(latin1).File(latin1_twin);
  DialogRig r(t.Path());
  // Looks at every cell of the screen, so a control character is found wherever the name is shown.
  // A failed ASSERT leaves only this lambda and not the test.
  const auto no_control_cells = [&] {
    const TScreen& s = r.Rig.backend.Screen();
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) ASSERT_GE(s.At(x, y).Ch, 0x20u) << x << "," << y;
  };
  // Only the two control characters of the evil name are replaced; "[31m" is printable and remains
  // as plain text. The name line must show the same replacement as the list.
  r.B()
      .Checkpoint([&] {
        EXPECT_EQ(Trim(r.Row(1)), "caf\uFFFD.slx");
        EXPECT_EQ(Trim(r.Row(2)), "caf\uFFFD.slx");
        EXPECT_EQ(Trim(r.Row(3)), "evil\uFFFD[31mred\uFFFD.slx");
        no_control_cells();
      })
      .Key(kbTab)
      .Key(kbDown)
      .Key(kbDown)
      .Key(kbDown)  // the evil name into the name line
      .Checkpoint([&] {
        EXPECT_EQ(Trim(r.NameShown()), "evil\uFFFD[31mred\uFFFD.slx");
        no_control_cells();
      })
      .Key(kbEnter);
  ASSERT_EQ(r.Exec(), cmFileOpen);
  EXPECT_EQ(r.D->GetFileName(), t.Path(evil)) << "a picked entry opens under its own bytes";

  DialogRig again(t.Path());
  // Two steps down from "../" reach latin1, entry 2. Its twin looks the same on the screen, so the
  // displayed text alone could not tell which of them was picked.
  again.B().Key(kbTab).Key(kbDown).Key(kbDown).Key(kbEnter);
  ASSERT_EQ(again.Exec(), cmFileOpen);
  EXPECT_EQ(again.D->GetFileName(), t.Path(latin1));
  // Confirms that the returned bytes name a real file, which a path with replacement characters
  // would not.
  EXPECT_TRUE(fs::exists(again.D->GetFileName()));
}

TEST(FileDialog, HistoryOffersTheNamesOfEarlierRuns) {
  Tree t;
  t.File("first.slx").File("second.slx");
  DialogRig r(t.Path());
  // An earlier dialog with the same history id: its accepted name joins the list.
  {
    auto earlier = std::make_unique<TFileDialog>("*.SLX", "Otevři soubor", "~J~méno", fdOKButton,
                                                 100, t.Path());
    // All dialogs in this test run on the one rig, so they share its application and history. The
    // keys queued here are used up by the next Exec, before those for r are queued.
    r.B().Type("first.slx").Key(kbEnter);
    ASSERT_EQ(r.Rig.Exec(earlier), cmFileOpen);
    // Same setup with history id 7, so that its accepted name must stay out of the list for id
    // 100. The file need not exist to be accepted.
    auto other_id = std::make_unique<TFileDialog>("*.SLX", "x", "~J~méno", fdOKButton, 7, t.Path());
    r.B().Type("other.slx").Key(kbEnter);
    ASSERT_EQ(r.Rig.Exec(other_id), cmFileOpen);
  }
  // The newest name comes first, so the list now reads "second.slx", "first.slx".
  r.Rig.app.History().Add(100, "second.slx");
  // The first Down opens the history list, the second moves from "second.slx" to "first.slx", and
  // Enter copies that without ending the dialog. Later, Esc closes just the reopened list, and the
  // last Enter accepts the name.
  r.B()
      .Key(kbDown)  // opens the list below the name line
      .Checkpoint([&] {
        EXPECT_EQ(Trim(r.Rig.Text(18, 7, 30)), "second.slx") << r.Rig.Dump();
        EXPECT_EQ(Trim(r.Rig.Text(18, 8, 30)), "first.slx");
        EXPECT_FALSE(r.Rig.Shows("other.slx")) << "another history id";
      })
      .Key(kbDown)
      .Key(kbEnter)
      .Checkpoint([&] {
        EXPECT_EQ(r.Raw->NameLine()->Text(), "first.slx");
        EXPECT_EQ(r.Raw->Current(), r.Raw->NameLine());
      })
      .Click(DialogRig::kHistoryButton)
      .Key(kbEsc)  // leaves the list; the line keeps its text
      .Checkpoint([&] { EXPECT_EQ(r.Raw->NameLine()->Text(), "first.slx"); })
      .Key(kbEnter);
  ASSERT_EQ(r.Exec(), cmFileOpen);
  EXPECT_EQ(r.D->GetFileName(), t.Path("first.slx"));
  // Accepting "first.slx" again moves it to the front instead of adding it twice.
  EXPECT_EQ(r.Rig.app.History().Entries(100),
            (std::vector<std::string>{"first.slx", "second.slx"}));
}

}  // namespace
}  // namespace slx
