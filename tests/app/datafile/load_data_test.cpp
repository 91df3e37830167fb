// LoadData: the file dialog, what a load makes of files of every length, the memory stop, and
// the files that cannot be opened or read (an error box; nothing changes at all).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "app/app_harness.h"
#include "app/commands.h"
#include "app/datafile/datafile_commands.h"
#include "app/datafile/datafile_test_util.h"
#include "core/star_file_format.h"
#include "core/star_file_save.h"

namespace slx::testing {
namespace {

using namespace datafile;

// The file dialog, 52x20, centred on the 80x23 desktop: screen (14, 2). Its name line's text
// starts at (18, 5).
constexpr TPoint kFileDialog{14, 2};
// Lies inside the Cancel button, whose caption the first test finds on row 8 between columns 53
// and 62.
constexpr TPoint kCancelButton{56, 8};
// On the dialog's top border, three columns right of its left edge: 14 + 3.
constexpr TPoint kCloseIcon{17, 2};

// Differs in all five values from the field MakeStarFile writes, so a view that was taken from a
// file can be told from one left alone.
const FieldOfView kBefore{1, 2, 3, 4, 5};

// The state LoadData finds: a catalogue opened and closed without a scan left a header.
void PrepareEmpty(AppHarness& h) {
  // Leaves the list in the HeaderOnly state with no stars, which is the state ExpectUnchanged
  // compares against.
  h.State().StarList.BeginStarList();
  h.State().View = kBefore;
}

// Holds only after PrepareEmpty. A load that gave up after freeing the list would leave it Empty
// rather than HeaderOnly and fail here; the first and last values of the view stand for the whole
// field.
void ExpectUnchanged(AppHarness& h) {
  EXPECT_EQ(h.State().StarList.State(), ListState::HeaderOnly);
  EXPECT_FALSE(h.State().DataLoaded);
  EXPECT_EQ(h.State().View.RAMin, kBefore.RAMin);
  EXPECT_EQ(h.State().View.LimitMag, kBefore.LimitMag);
}

// Reads one row of the message box, counted from 0 at its first text row, and strips the blanks
// around the text. It reads the screen as it is at that moment, so it belongs inside a Check step.
std::string BoxLine(AppHarness& h, int line) {
  return Trim(h.Text(kBoxText.x, kBoxText.y + line, kBoxTextWidth));
}

// A star data file of `n` records: field {10, 20, -30, 40, 6}, RA 100 + i, Reserved of record 1
// filled with 0x5A.
void MakeStarFile(const std::filesystem::path& path, int n) {
  // Builds the list in memory and writes it with the program's own writer, so a file of n records
  // is 30 + n * 280 bytes long; the length cases below count on that.
  TStarList list;
  list.BeginStarList();
  for (int i = 0; i < n; ++i) {
    TStar s(100 + i, -5, 0.25, 3);
    // Needs n of at least 2; a one-record file has no filled Reserved block.
    if (i == 1) {
      s.Reserved = std::make_unique<ReservedBytes>();
      s.Reserved->fill(0x5A);
    }
    list.AppendStar(std::move(s));
  }
  // The header entry made by BeginStarList goes before the write, so that the list handed to the
  // writer consists of the n appended stars.
  list.DropListHeader();
  // A failed ASSERT returns from this helper only. The calling test is marked as failed but runs
  // on, without the file it asked for.
  ASSERT_TRUE(WriteStarFile(path.string(), {10, 20, -30, 40, 6}, list).Ok());
}

TEST(LoadData, DialogListsTheStarFilesOfTheCurrentDirectory) {
  WorkDir dir;
  WriteBytes(dir.Path("one.slx"), {});
  WriteBytes(dir.Path("TWO.SLX"), {});
  WriteBytes(dir.Path("three.txt"), {});
  AppHarness h;
  PrepareEmpty(h);
  // The steps are queued here and played back by Run, so the checks see the screen as it is after
  // the keys before them. Alt+D and "n" go through the menu, where other tests call LoadData
  // directly.
  h.Key(kbAltD)
      .Type("n")
      .Check([&] {
        EXPECT_NE(h.Text(kFileDialog.x, kFileDialog.y, 52).find(" Otevři soubor "),
                  std::string::npos)
            << h.Dump();
        EXPECT_EQ(h.Text(16, 4, 6), " Jméno");
        EXPECT_EQ(Trim(h.Text(18, 5, 30)), "*.SLX");
        EXPECT_EQ(Trim(h.Text(18, 8, 20)), "../");
        // The wildcard matches without regard to case, and so does the sorting: by byte value
        // "TWO.SLX" would come before "one.slx".
        EXPECT_EQ(Trim(h.Text(18, 9, 20)), "one.slx");
        EXPECT_EQ(Trim(h.Text(18, 10, 20)), "TWO.SLX");
        // The row after the last match is blank, which shows that three.txt was filtered out.
        EXPECT_EQ(Trim(h.Text(18, 11, 20)), "");
        EXPECT_NE(h.Text(53, 5, 10).find("OK"), std::string::npos);
        EXPECT_NE(h.Text(53, 8, 10).find("Cancel"), std::string::npos);
      })
      .Key(kbEsc)
      .Key(kbAltX);
  h.Run();
  ExpectUnchanged(h);
}

TEST(LoadData, CancelChangesNothing) {
  // Each way out gets a fresh directory and harness, so one round cannot leave anything behind for
  // the next.
  for (const auto& [name, cancel] :
       std::vector<std::pair<const char*, std::function<void(AppHarness&)>>>{
           {"Esc", [](AppHarness& h) { h.Key(kbEsc); }},
           {"CancelButton", [](AppHarness& h) { h.Click(kCancelButton.x, kCancelButton.y); }},
           {"CloseIcon", [](AppHarness& h) { h.Click(kCloseIcon.x, kCloseIcon.y); }}}) {
    SCOPED_TRACE(name);
    WorkDir dir;
    // The file exists and its name is typed before cancelling. If a way out were taken for OK, the
    // load would succeed and ExpectUnchanged would notice it.
    MakeStarFile(dir.Path("a.slx"), 2);
    AppHarness h;
    PrepareEmpty(h);
    h.Invoke([](AppContext& c) { LoadData(c); }).Type("a.slx");
    cancel(h);
    h.Check([&] { EXPECT_FALSE(h.Shows("Otevři soubor")) << h.Dump(); }).Key(kbAltX);
    h.Run();
    ExpectUnchanged(h);
  }
}

// Files of every length, loaded through the dialog.
struct LengthCase {
  const char* Name;
  std::size_t Size;  // of a 4-record file cut to this length
  // The number reported in the box and the size of the list afterwards. A piece of a record at the
  // end of the file counts as one more.
  std::uint64_t Count;
  // False only for the empty file, which has no header to take the field from; the view then keeps
  // kBefore.
  bool FieldFromFile;
};

class LoadedLengths : public ::testing::TestWithParam<LengthCase> {};

TEST_P(LoadedLengths, ReportTheCountAndLoadTheData) {
  const LengthCase& c = GetParam();
  WorkDir dir;
  // Starts from a complete file of 30 + 4 * 280 = 1150 bytes. Sizes in the cases must not exceed
  // that, or resize would pad the file with zeros instead of cutting it.
  MakeStarFile(dir.Path("full.slx"), 4);
  Bytes bytes = ReadBytes(dir.Path("full.slx"));
  bytes.resize(c.Size);
  WriteBytes(dir.Path("cut.slx"), bytes);
  AppHarness h;
  PrepareEmpty(h);
  h.Key(kbAltD)
      .Type("n")
      .Type("cut.slx")
      .Key(kbEnter)
      .Check([&] {
        EXPECT_TRUE(h.Shows("Information")) << h.Dump();
        // The message is broken over two rows of the box, so the rows are joined with the blank
        // that the break took away.
        EXPECT_EQ(
            BoxLine(h, 0) + " " + BoxLine(h, 1),
            "Data byla načtena, nalezeno " + std::to_string(c.Count) + " vyhovujících položek");
        // The box is still open at this step and LoadData has not returned. The flag may turn true
        // only after the Enter that follows, which the checks after Run confirm.
        EXPECT_FALSE(h.State().DataLoaded) << "set when the box has been closed";
      })
      .Key(kbEnter)
      .Check([&] {
        // The views, save and clear are on offer now; loading and opening are not.
        EXPECT_TRUE(h.Enabled(cmShow2D));
        EXPECT_TRUE(h.Enabled(cmSaveData));
        EXPECT_FALSE(h.Enabled(cmLoadData));
      })
      .Key(kbAltX);
  h.Run();
  EXPECT_TRUE(h.State().DataLoaded);
  EXPECT_EQ(h.State().StarList.State(), ListState::Stars);
  EXPECT_EQ(h.State().StarList.Size(), c.Count);
  EXPECT_EQ(h.State().View.RAMin, c.FieldFromFile ? 10 : kBefore.RAMin);
  EXPECT_EQ(h.State().View.LimitMag, c.FieldFromFile ? 6 : kBefore.LimitMag);
  std::vector<double> ra;
  h.State().StarList.ForEach([&](const TStar& s) { ra.push_back(s.RA); });
  // MakeStarFile gave record i the RA 100 + i. In the case that ends in a piece, the third record
  // has only seven bytes in the file, and its RA must still come out as 102.
  for (std::size_t i = 0; i < ra.size(); ++i) EXPECT_EQ(ra[i], 100.0 + i) << "file order";
}

// The header takes 30 bytes and a record 280. The last case is 30 + 560 + 7 = 597 bytes: two whole
// records and seven bytes of a third, reported as 3.
INSTANTIATE_TEST_SUITE_P(
    Lengths, LoadedLengths,
    ::testing::Values(LengthCase{"Empty", 0, 0, false}, LengthCase{"HeaderOnly", 30, 0, true},
                      LengthCase{"TwoBlocks", 30 + 2 * 280, 2, true},
                      LengthCase{"FourBlocks", 30 + 4 * 280, 4, true},
                      LengthCase{"TwoBlocksAndAPiece", 30 + 2 * 280 + 7, 3, true}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(LoadData, ANameWithoutExtensionGetsSlxAndCaseIsForgiven) {
  WorkDir dir;
  // The two files hold different numbers of stars, so the count in the box tells which of them was
  // opened. Neither name is typed in the case it has on disk.
  MakeStarFile(dir.Path("stars.SLX"), 2);
  MakeStarFile(dir.Path("Other.slx"), 3);
  AppHarness h;
  PrepareEmpty(h);
  h.Invoke([](AppContext& c) { LoadData(c); })
      .Type("stars")
      .Key(kbEnter)
      .Check([&] { EXPECT_EQ(BoxLine(h, 0), "Data byla načtena, nalezeno 2") << h.Dump(); })
      .Key(kbEnter)
      .Invoke([](AppContext& c) {
        // The first load has set the flag. It is cleared so that the second load begins in the
        // not-loaded state, as the first one did.
        c.State.DataLoaded = false;
        LoadData(c);
      })
      .Type("OTHER")
      .Key(kbEnter)
      .Check([&] { EXPECT_EQ(BoxLine(h, 0), "Data byla načtena, nalezeno 3") << h.Dump(); })
      .Key(kbEnter)
      .Key(kbAltX);
  h.Run();
  // Three, not 2 + 3 = 5: the second load replaces the stars of the first instead of adding to
  // them.
  EXPECT_EQ(h.State().StarList.Size(), 3u);
}

TEST(LoadData, AFileSavedWithoutAnExtensionLoadsBack) {
  // "STARS" as the save dialog allows it; then typed with the dot that means "no extension", and
  // picked from the list of every file.
  WorkDir dir;
  // Three stars here and five in STARS.SLX make a wrong choice between the two names visible in
  // the count.
  MakeStarFile(dir.Path("STARS"), 3);
  MakeStarFile(dir.Path("STARS.SLX"), 5);  // the file the name without the dot would give
  for (const bool from_list : {false, true}) {
    AppHarness h;
    PrepareEmpty(h);
    h.Invoke([](AppContext& c) { LoadData(c); });
    if (from_list) {
      // The "*" with Enter only changes the filter and keeps the dialog open. Tab then moves to
      // the list, and Down steps from "../" to the first file.
      h.Type("*").Key(kbEnter).Key(kbTab).Key(kbDown);  // "../", then "STARS"
    } else {
      h.Type("STARS.");
    }
    h.Key(kbEnter)
        .Check([&] { EXPECT_TRUE(h.Shows("nalezeno 3")) << h.Dump(); })
        .Key(kbEnter)
        .Key(kbAltX);
    h.Run();
    EXPECT_EQ(h.State().StarList.Size(), 3u) << (from_list ? "picked" : "typed");
  }
}

TEST(LoadData, TheNameASaveWasGivenLoadsWhatItWrote) {
  // Typed the same way into both dialogs; "STARS." is saved beside the "STARS" of the first
  // round, which the dot alone would mean.
  WorkDir dir;
  std::filesystem::create_directory(dir.Path("sub"));
  // Built from the work directory, so this round gives both dialogs an absolute path while the
  // others resolve against the current directory.
  const std::string absolute = dir.Path("sub").string() + "/A-LONGER-NAME.SLX";
  for (const std::string& typed :
       {std::string("STARS"), std::string("STARS."), std::string("sub/ANOTHER-NAME"), absolute}) {
    AppHarness h;
    PutStars(h.State(), 3);
    h.Invoke([](AppContext& c) { SaveData(c); })
        .Type(typed)
        .Key(kbEnter)
        .Invoke([](AppContext& c) {
          // Puts the state back to what PrepareEmpty gives: stars freed, flag cleared, then a new
          // header-only list. Without this the three stars found at the end could be the ones that
          // were saved.
          c.State.StarList.FreeStarList();
          c.State.DataLoaded = false;
          c.State.StarList.BeginStarList();
          LoadData(c);
        })
        .Type(typed)
        .Key(kbEnter)
        .Check([&] { EXPECT_TRUE(h.Shows("nalezeno 3")) << typed << "\n"
                                                        << h.Dump(); })
        .Key(kbEnter)
        .Key(kbAltX);
    h.Run();
    EXPECT_EQ(h.State().StarList.Size(), 3u) << typed;
  }
  // The saves must have used the names exactly as typed, with no extension added and the trailing
  // dot kept.
  EXPECT_TRUE(std::filesystem::exists(dir.Path("STARS")));
  EXPECT_TRUE(std::filesystem::exists(dir.Path("STARS.")));
  EXPECT_TRUE(std::filesystem::exists(dir.Path("sub/ANOTHER-NAME")));
  EXPECT_TRUE(std::filesystem::exists(absolute));
}

TEST(LoadData, KeepsReservedSoASaveGivesTheSameFile) {
  WorkDir dir;
  MakeStarFile(dir.Path("orig.slx"), 5);
  AppHarness h;
  PrepareEmpty(h);
  // The first Enter opens the file and the second closes the report; only then does SaveData run.
  // Its header is written from the view, so the field must survive the round trip as well as the
  // Reserved bytes of record 1.
  h.Invoke([](AppContext& c) { LoadData(c); })
      .Type("orig.slx")
      .Key(kbEnter)
      .Key(kbEnter)
      .Invoke([](AppContext& c) { SaveData(c); })
      .Type("copy.slx")
      .Key(kbEnter)
      .Key(kbAltX);
  h.Run();
  EXPECT_EQ(ReadBytes(dir.Path("copy.slx")), ReadBytes(dir.Path("orig.slx")));
}

// Files that cannot be loaded: the box names the file and the reason, nothing changes.
struct FailCase {
  const char* Name;
  // An empty string means that the failure cannot be produced on this system, and the test is then
  // skipped.
  std::function<std::string(WorkDir&)> Prepare;  // gives the text to type
  // Can differ from the typed text: "nothing" is looked for, and shown, as "nothing.SLX".
  const char* File;                              // the name the box shows, in the directory
  const char* Heading;
  const char* Reason;
};

class UnloadableFiles : public ::testing::TestWithParam<FailCase> {};

TEST_P(UnloadableFiles, ShowWhyAndChangeNothing) {
  const FailCase& c = GetParam();
  WorkDir dir;
  // Must run while the work directory exists and before the dialog opens, since it may create
  // links there.
  const std::string typed = c.Prepare(dir);
  if (typed.empty()) GTEST_SKIP() << "this system cannot produce the failure";
  AppHarness h;
  PrepareEmpty(h);
  h.Invoke([](AppContext& ctx) { LoadData(ctx); })
      .Type(typed)
      .Key(kbEnter)
      .Check([&] {
        EXPECT_TRUE(h.Shows("Error")) << h.Dump();
        const std::vector<std::string> lines = h.MessageBoxLines();
        // Heading, at least one line of path, and reason. The ASSERT also guards the indexing
        // below, but leaves only this lambda; the remaining steps still run and close the box.
        ASSERT_GE(lines.size(), 3u) << h.Dump();
        EXPECT_EQ(lines.front(), c.Heading);
        EXPECT_EQ(lines.back(), c.Reason);
        std::string shown;
        // The path may be broken over several rows. The pieces are joined with nothing between
        // them, because the break drops no character of the path.
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) shown += lines[i];
        // A relative name is typed, yet the box shows the full path.
        EXPECT_EQ(shown, (dir.Path() / c.File).string());
      })
      .Key(kbEnter)
      .Key(kbAltX);
  h.Run();
  ExpectUnchanged(h);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnloadableFiles,
    ::testing::Values(FailCase{"Missing", [](WorkDir&) { return std::string("missing.slx"); },
                               "missing.slx", "Soubor nelze otevřít:", "soubor neexistuje"},
                      FailCase{"MissingWithoutExtension",
                               [](WorkDir&) { return std::string("nothing"); }, "nothing.SLX",
                               "Soubor nelze otevřít:", "soubor neexistuje"},
                      FailCase{"ReadError",
                               [](WorkDir& d) {
                                 // Reading this process's memory at address 0 fails with EIO.
                                 const int fd = ::open("/proc/self/mem", O_RDONLY);
                                 char byte;
                                 // The order matters: pread is tried only on a valid descriptor,
                                 // and errno is read straight after it fails, before close can
                                 // change it.
                                 const bool eio =
                                     fd >= 0 && ::pread(fd, &byte, 1, 0) < 0 && errno == EIO;
                                 if (fd >= 0) ::close(fd);
                                 if (!eio) return std::string();
                                 // Opening the link succeeds and the first read, at offset 0,
                                 // fails. That reaches the reading error, which has a different
                                 // heading from a file that cannot be opened.
                                 std::filesystem::create_symlink("/proc/self/mem",
                                                                 d.Path("mem.slx"));
                                 return std::string("mem.slx");
                               },
                               "mem.slx", "Chyba při čtení souboru:", "chyba vstupu/výstupu"},
                      FailCase{"LinkLoop",
                               [](WorkDir& d) {
                                 // The links point at each other by relative names, which are
                                 // resolved in the directory of the link. The first may be created
                                 // before its target exists; opening either one then fails with
                                 // ELOOP.
                                 std::filesystem::create_symlink("b.slx", d.Path("a.slx"));
                                 std::filesystem::create_symlink("a.slx", d.Path("b.slx"));
                                 return std::string("a.slx");
                               },
                               "a.slx", "Soubor nelze otevřít:", "příliš mnoho odkazů"}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(LoadData, ALongPathIsShownWholeInATallerBox) {
  WorkDir dir;
  const std::string deep = "a-directory-with-a-long-name/and-one-more-below-it";
  // Only the directories are created. The file stays missing, so the load fails and its long path
  // has to be shown.
  std::filesystem::create_directories(dir.Path(deep));
  const std::string full = dir.Path(deep + "/not-there.slx").string();
  AppHarness h;
  PrepareEmpty(h);
  h.Invoke([](AppContext& c) { LoadData(c); })
      .Type(deep + "/not-there.slx")
      .Key(kbEnter)
      .Check([&] {
        const std::vector<std::string> lines = h.MessageBoxLines();
        // Heading, three or more rows of path, and reason; with fewer rows the path would not have
        // been broken often enough to test the rule below.
        ASSERT_GE(lines.size(), 5u) << h.Dump();
        EXPECT_EQ(lines.front(), "Soubor nelze otevřít:");
        EXPECT_EQ(lines.back(), "soubor neexistuje");
        // Broken after a '/' where the line allows it: each line but the last ends in one.
        std::string shown;
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
          EXPECT_LE(DecodeUtf8(lines[i]).size(), static_cast<std::size_t>(kBoxTextWidth));
          // The last row of path is at index size - 2, so this condition picks the rows before it.
          // Only those must end at a slash; the last ends with the file name.
          if (i + 2 < lines.size()) {
            EXPECT_TRUE(lines[i].ends_with("/")) << lines[i];
          }
          shown += lines[i];
        }
        EXPECT_EQ(shown, full);
        // The box grew by the extra lines and stays centred on the desktop.
        const int height = static_cast<int>(lines.size()) + 5;
        const int top = 1 + (23 - height) / 2;
        for (int y = top; y < top + height; ++y) {
          const bool edge = y == top || y == top + height - 1;
          EXPECT_EQ(h.Text(20, y, 1), y == top ? "╔" : edge ? "╚" : "║") << h.Dump();
          EXPECT_EQ(h.Text(59, y, 1), y == top ? "╗" : edge ? "╝" : "║");
        }
      })
      .Key(kbEnter)
      .Key(kbAltX);
  h.Run();
  ExpectUnchanged(h);
}

TEST(LoadData, APathLongerThanTheScreenLosesItsMiddle) {
  // 40 levels of 21 characters: more lines than an 80x25 screen has rows. The name line takes
  // 255 characters, so the dialog goes down ten levels at a time.
  WorkDir dir;
  std::string deep;
  AppHarness h;
  PrepareEmpty(h);
  h.Invoke([](AppContext& c) { LoadData(c); });
  for (int part = 0; part < 4; ++part) {
    std::string levels;
    // Sixteen characters, four digits and a slash make 21. The numbers run from 1000 to 1009, so
    // the length stays fixed and ten levels take 210 characters, which fits the name line.
    for (int i = 0; i < 10; ++i) levels += "level-of-twenty-" + std::to_string(1000 + i) + "/";
    deep += levels;
    // Text ending in a slash makes the dialog enter that directory and stay open, so the next part
    // is typed relative to it.
    h.Type(levels).Key(kbEnter);
  }
  // The keys above are only queued; the directories have to exist before Run plays them.
  std::filesystem::create_directories(dir.Path(deep));
  h.Type("not-there.slx")
      .Key(kbEnter)
      .Check([&] {
        EXPECT_EQ(h.Text(20, 1, 1), "╔") << h.Dump();  // as tall as the desktop
        EXPECT_EQ(h.Text(20, 23, 1), "╚");
        const std::vector<std::string> lines = h.MessageBoxLines();
        // A box of 23 rows has 18 for text: heading, 16 rows of path and reason. The path is over
        // 840 characters, more than 16 rows of a 40-column box can hold.
        ASSERT_EQ(lines.size(), 23u - 5u) << h.Dump();
        EXPECT_EQ(lines.front(), "Soubor nelze otevřít:");
        EXPECT_EQ(lines.back(), "soubor neexistuje");
        std::string shown;
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) shown += lines[i];
        const std::string full = dir.Path(deep + "not-there.slx").string();
        const std::size_t cut = shown.find("…");
        ASSERT_NE(cut, std::string::npos) << shown;
        EXPECT_TRUE(full.starts_with(shown.substr(0, cut)));
        // The ellipsis is several bytes in UTF-8, so its byte length is added to reach the tail.
        // Start and tail are both compared with the real path, which shows that only the middle
        // was dropped.
        EXPECT_TRUE(full.ends_with(shown.substr(cut + std::string("…").size())));
        EXPECT_TRUE(shown.ends_with("/not-there.slx"));
      })
      .Key(kbEnter)
      .Key(kbAltX);
  h.Run();
  ExpectUnchanged(h);
}

TEST(LoadData, LackOfMemoryFreesTheListAndKeepsTheFileField) {
  WorkDir dir;
  MakeStarFile(dir.Path("five.slx"), 5);
  // Room for the header and three records: the test before the fourth fails.
  AppHarness h(kRoomNeeded + 3 * kRecordCost);
  PrepareEmpty(h);
  h.Key(kbAltD)
      .Type("n")
      .Type("five.slx")
      .Key(kbEnter)
      .Check([&] {
        EXPECT_TRUE(h.Shows("Error")) << h.Dump();
        EXPECT_EQ(BoxLine(h, 0) + " " + BoxLine(h, 1),
                  "Málo paměti, uvolněte některé programy a zkuste to znovu!");
      })
      .Key(kbEnter)
      .Check([&] {
        // The stop leaves the commands as they are without data: loading and opening are offered
        // again, saving is not.
        EXPECT_TRUE(h.Enabled(cmLoadData));
        EXPECT_TRUE(h.Enabled(cmOpenCatalog));
        EXPECT_FALSE(h.Enabled(cmSaveData));
      })
      .Key(kbAltX);
  h.Run();
  // Empty, not the HeaderOnly state the load began with: the three records that fitted are freed
  // together with the header. ExpectUnchanged therefore does not apply to this failure.
  EXPECT_EQ(h.State().StarList.State(), ListState::Empty);
  EXPECT_FALSE(h.State().DataLoaded);
  EXPECT_EQ(h.State().View.RAMin, 10) << "the header was read before the records";
  EXPECT_EQ(h.State().View.LimitMag, 6);
}

TEST(LoadData, TheNameLineOffersTheNamesOfEarlierLoads) {
  WorkDir dir;
  MakeStarFile(dir.Path("first.slx"), 1);
  AppHarness h;
  PrepareEmpty(h);
  // Both dialogs open in the same harness, so the second finds the name accepted in the first.
  // Down on the name line drops the list of earlier names, which is why two Enters follow: one to
  // take the entry, one to open the file.
  h.Invoke([](AppContext& c) { LoadData(c); })
      .Type("first.slx")
      .Key(kbEnter)
      .Key(kbEnter)
      .Invoke([](AppContext& c) {
        c.State.DataLoaded = false;
        LoadData(c);
      })
      .Key(kbDown)
      .Check([&] { EXPECT_EQ(Trim(h.Text(18, 7, 30)), "first.slx") << h.Dump(); })
      .Key(kbEnter)  // takes the entry
      .Key(kbEnter)  // opens it
      .Check([&] { EXPECT_EQ(BoxLine(h, 0), "Data byla načtena, nalezeno 1") << h.Dump(); })
      .Key(kbEnter)
      .Key(kbAltX);
  h.Run();
  EXPECT_TRUE(h.State().DataLoaded);
}

}  // namespace
}  // namespace slx::testing
