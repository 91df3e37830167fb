// SaveData: the file-name dialog, what is written under which name, and the names and disks that
// cannot take the file (an error box; nothing written or destroyed; the stars stay loaded).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "app/app_harness.h"
#include "app/commands.h"
#include "app/datafile/datafile_commands.h"
#include "app/datafile/datafile_test_util.h"
#include "core/byte_source.h"
#include "tui/palette.h"

namespace slx::testing {
namespace {

using namespace datafile;

// The save dialog at desktop (18, 7): screen (18, 8). The name line's text starts at (40, 10).
constexpr TPoint kDialog{18, 8};
// Inside the OK button on row 13, which the first test reads from column 25.
constexpr TPoint kOkButton{28, 13};
// Falls on the caption of the second button: the text read from column 25 has "Zrusit" at offset
// 18, so it covers columns 43 to 48.
constexpr TPoint kCancelButton{44, 13};
// The square between the brackets of the title row, three columns from the left edge: 18 + 3.
constexpr TPoint kCloseIcon{21, 8};

// The start of a written file is compared with kProposedHeader, which has to encode exactly these
// five values. Change the two together.
const FieldOfView kProposed{0, 360, -90, 90, 10};

void PrepareData(AppHarness& h, int stars) {
  // Gives the state a save expects: the stars in the list and DataLoaded set, which the tests
  // check again after the save.
  PutStars(h.State(), stars);
  h.State().View = kProposed;
}

// Runs SaveData (through `ops` when given) with the keys `answer` adds, then quits.
SaveOutcome RunSave(AppHarness& h, const std::function<void(AppHarness&)>& answer,
                    const FileWriteOps* ops = nullptr) {
  SaveOutcome outcome{};
  // SaveData runs its dialog inside this step and takes the keys that `answer` queues after it.
  // The references to `outcome` and `ops` stay valid because Run finishes before this function
  // returns.
  h.Invoke([&](AppContext& c) { outcome = ops ? SaveDataWith(c, *ops) : SaveData(c); });
  answer(h);
  // Checked before Alt+X, so that a dialog left open is reported here and does not simply receive
  // the quit key.
  h.Check([&] { EXPECT_FALSE(h.Shows("Uložit data z paměti")) << h.Dump(); }).Key(kbAltX);
  h.Run();
  return outcome;
}

TEST(SaveData, DialogProposesTheWildcardSelected) {
  WorkDir dir;
  AppHarness h;
  PrepareData(h, 1);
  h.Invoke([](AppContext& c) { SaveData(c); })
      .Check([&] {
        EXPECT_EQ(h.Text(kDialog.x, kDialog.y, 43), "╔═[■]═ Uložit data z paměti do souboru ═══╗")
            << h.Dump();
        EXPECT_EQ(h.Text(24, 10, 22), " Jméno souboru  *.SLX ");
        // The proposal is selected as a whole, so the "X" typed next replaces "*.SLX" instead of
        // being added to it. The other tests type their names on the strength of this.
        EXPECT_EQ(h.Attr(40, 10), palette::kInputSelected) << "typing replaces the proposal";
        EXPECT_EQ(h.Text(25, 13, 28), "    OK     ▄      Zrusit   ▄");
        EXPECT_EQ(h.Text(kDialog.x, 15, 43), "╚═════════════════════════════════════════╝");
      })
      .Type("X")
      .Check([&] { EXPECT_EQ(h.Text(39, 10, 14), " X            "); })
      .Key(kbEsc)
      .Key(kbAltX);
  h.Run();
  EXPECT_TRUE(dir.Listing().empty());
}

struct OutcomeCase {
  const char* Name;
  // Queues the whole answer, including the key or click that closes the dialog.
  std::function<void(AppHarness&)> Answer;
  SaveOutcome Outcome;
  const char* File;  // the only file afterwards; null for none
};

class SaveOutcomes : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(SaveOutcomes, WriteTheNameAsTypedOrNothing) {
  const OutcomeCase& c = GetParam();
  WorkDir dir;
  AppHarness h;
  PrepareData(h, 3);
  EXPECT_EQ(RunSave(h, c.Answer), c.Outcome);
  if (c.File) {
    // The complete listing is compared, so a temporary file left beside the result would fail the
    // test too.
    EXPECT_EQ(dir.Listing(), std::vector<std::string>{c.File});
    const Bytes bytes = ReadBytes(dir.Path(c.File));
    // Three records: 30 + 3 * 280 = 870 bytes. This must be an ASSERT, because the comparison
    // below reads as many bytes of the file as the header has.
    ASSERT_EQ(bytes.size(), 30u + 3 * 280);
    EXPECT_TRUE(std::equal(kProposedHeader.begin(), kProposedHeader.end(), bytes.begin()));
  } else {
    EXPECT_TRUE(dir.Listing().empty());
  }
  // A save changes no state.
  EXPECT_TRUE(h.State().DataLoaded);
  EXPECT_EQ(h.State().StarList.Size(), 3u);
  EXPECT_EQ(h.State().View.RAMax, 360);
}

// Three of the four cancelling cases type a usable name first, so a cancel taken for OK would
// leave a file behind. The written names cover what a save must not tidy up: a missing extension,
// outer blanks and a trailing dot.
INSTANTIATE_TEST_SUITE_P(
    Answers, SaveOutcomes,
    ::testing::Values(
        OutcomeCase{"Esc", [](AppHarness& h) { h.Type("A.SLX").Key(kbEsc); },
                    SaveOutcome::Cancelled, nullptr},
        OutcomeCase{"CancelButton",
                    [](AppHarness& h) { h.Type("A.SLX").Click(kCancelButton.x, kCancelButton.y); },
                    SaveOutcome::Cancelled, nullptr},
        OutcomeCase{"CloseIcon", [](AppHarness& h) { h.Click(kCloseIcon.x, kCloseIcon.y); },
                    SaveOutcome::Cancelled, nullptr},
        OutcomeCase{"AltZ", [](AppHarness& h) { h.Type("A.SLX").Key(kbAltZ); },
                    SaveOutcome::Cancelled, nullptr},
        OutcomeCase{"PlainName", [](AppHarness& h) { h.Type("STARS.SLX").Key(kbEnter); },
                    SaveOutcome::Written, "STARS.SLX"},
        OutcomeCase{"OkButton",
                    [](AppHarness& h) { h.Type("ok.slx").Click(kOkButton.x, kOkButton.y); },
                    SaveOutcome::Written, "ok.slx"},
        OutcomeCase{"NoExtensionAdded", [](AppHarness& h) { h.Type("STARS").Key(kbEnter); },
                    SaveOutcome::Written, "STARS"},
        OutcomeCase{"NotTrimmed", [](AppHarness& h) { h.Type(" a b ").Key(kbEnter); },
                    SaveOutcome::Written, " a b "},
        OutcomeCase{"LongerThanTheLineIsShown",
                    [](AppHarness& h) { h.Type("A-LONGER-NAME.SLX").Key(kbEnter); },
                    SaveOutcome::Written, "A-LONGER-NAME.SLX"},
        OutcomeCase{"TrailingDotKept", [](AppHarness& h) { h.Type("STARS.").Key(kbEnter); },
                    SaveOutcome::Written, "STARS."}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(SaveData, TheSameNameTwiceKeepsTheSecondFileOnly) {
  WorkDir dir;
  AppHarness h;
  PrepareData(h, 3);
  SaveOutcome first{}, second{};
  h.Invoke([&](AppContext& c) { first = SaveData(c); })
      .Type("TWICE.SLX")
      .Key(kbEnter)
      .Invoke([&](AppContext& c) {
        // The second save differs in both length and header, one star instead of three and a
        // magnitude limit of 20 instead of 10, so the file left at the end shows which save it
        // came from.
        PutStars(c.State, 1);
        c.State.View.LimitMag = 20;
        second = SaveData(c);
      })
      .Type("TWICE.SLX")
      .Key(kbEnter)  // no question is asked
      .Key(kbAltX);
  h.Run();
  EXPECT_EQ(first, SaveOutcome::Written);
  EXPECT_EQ(second, SaveOutcome::Written);
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{"TWICE.SLX"});
  const Bytes bytes = ReadBytes(dir.Path("TWICE.SLX"));
  // 310 bytes, against 870 after the first save: the file was replaced, and no tail of the longer
  // one remains.
  ASSERT_EQ(bytes.size(), 30u + 280);
  // The limit is the last of the five values in the 30-byte header and starts at byte 24.
  EXPECT_EQ(bytes[24], 0x85) << "LimitMag 20 from the second save";
}

// Names that cannot take the file: the box names the file and the reason; the old file, the
// directory and the data in memory stay as they were.
struct RefusedCase {
  const char* Name;
  // Queues only the text; the test itself adds the Enter. An empty function therefore accepts the
  // proposal as it stands.
  std::function<void(AppHarness&)> Type;
  const char* Shown;  // the name line of the box
  const char* Reason;
};

class RefusedNames : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedNames, ShowWhyAndDestroyNothing) {
  const RefusedCase& c = GetParam();
  WorkDir dir;
  // Three known bytes that no save would produce; finding them again shows that the file was not
  // opened for overwriting. The "sub" directory serves the case that types a directory's name.
  WriteBytes(dir.Path("old.slx"), {1, 2, 3});
  std::filesystem::create_directory(dir.Path("sub"));
  // Taken after the setup and compared after the save, so both a lost entry and a new one are
  // noticed.
  const auto before = dir.Listing();
  AppHarness h;
  PrepareData(h, 2);
  // `hh` and `h` are the same harness; the checks run inside RunSave, while both are alive.
  const SaveOutcome outcome = RunSave(h, [&](AppHarness& hh) {
    c.Type(hh);
    hh.Key(kbEnter).Check([&] {
      EXPECT_EQ(h.Text(20, 8, 40), "╔═[■]═══════════ Error ════════════════╗") << h.Dump();
      EXPECT_EQ(Trim(h.Text(kBoxText.x, kBoxText.y, kBoxTextWidth)), "Soubor nelze uložit:");
      EXPECT_EQ(Trim(h.Text(kBoxText.x, kBoxText.y + 1, kBoxTextWidth)), c.Shown);
      EXPECT_EQ(Trim(h.Text(kBoxText.x, kBoxText.y + 2, kBoxTextWidth)), c.Reason);
    });
    // The refusal ends the save: after the box is closed the name dialog does not come back, which
    // RunSave checks as well.
    hh.Key(kbEnter).Check([&] { EXPECT_FALSE(h.Shows("Error")); });
  });
  EXPECT_EQ(outcome, SaveOutcome::Failed);
  EXPECT_EQ(dir.Listing(), before);
  EXPECT_EQ(ReadBytes(dir.Path("old.slx")), (Bytes{1, 2, 3}));
  EXPECT_TRUE(h.State().DataLoaded);
  EXPECT_EQ(h.State().StarList.Size(), 2u);
}

// Wildcards are refused even where the text could be a legal file name on the system. In the Empty
// case Backspace deletes the selected proposal and leaves nothing. A path whose directory is
// missing names the directory in its reason, not the file.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedNames,
    ::testing::Values(
        RefusedCase{"ProposalLeftAsItIs", [](AppHarness&) {}, "*.SLX", "neplatné jméno souboru"},
        RefusedCase{"QuestionMark", [](AppHarness& h) { h.Type("old?.slx"); }, "old?.slx",
                    "neplatné jméno souboru"},
        RefusedCase{"Star", [](AppHarness& h) { h.Type("o*"); }, "o*", "neplatné jméno souboru"},
        RefusedCase{"Empty", [](AppHarness& h) { h.Key(kbBack); }, "", "neplatné jméno souboru"},
        RefusedCase{"Directory", [](AppHarness& h) { h.Type("sub"); }, "sub", "je to adresář"},
        RefusedCase{"MissingDirectory", [](AppHarness& h) { h.Type("nodir/x.slx"); }, "nodir/x.slx",
                    "adresář neexistuje"},
        RefusedCase{"FileAsDirectory", [](AppHarness& h) { h.Type("old.slx/x"); }, "old.slx/x",
                    "adresář neexistuje"}),
    [](const auto& p) { return std::string(p.param.Name); });

// Disks that fail under the save, imitated through the system calls.
struct DiskCase {
  const char* Name;
  // Replaces single operations in a set that otherwise makes the real system calls, so the rest of
  // the save works on the real directory.
  std::function<void(FileWriteOps&)> Spoil;
  const char* Reason;
};

class FailingDisks : public ::testing::TestWithParam<DiskCase> {};

TEST_P(FailingDisks, KeepTheOldFileAndTheData) {
  WorkDir dir;
  WriteBytes(dir.Path("old.slx"), {9, 9});
  AppHarness h;
  // 30 + 4000 * 280 = 1,120,030 bytes, enough for the save to need more than one write; the case
  // that fails on the second write depends on it.
  PrepareData(h, 4000);
  // RunSave gets a pointer to this object, which therefore has to outlive the call.
  FileWriteOps ops = FileWriteOps::System();
  GetParam().Spoil(ops);
  const SaveOutcome outcome = RunSave(
      h,
      [&](AppHarness& hh) {
        hh.Type("old.slx").Key(kbEnter).Check([&] {
          EXPECT_EQ(Trim(h.Text(kBoxText.x, kBoxText.y + 1, kBoxTextWidth)), "old.slx");
          EXPECT_EQ(Trim(h.Text(kBoxText.x, kBoxText.y + 2, kBoxTextWidth)), GetParam().Reason)
              << h.Dump();
        });
        hh.Key(kbEnter);
      },
      &ops);
  EXPECT_EQ(outcome, SaveOutcome::Failed);
  // Neither a half-written file nor a temporary one may remain, and the old file must still have
  // its two bytes.
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{"old.slx"});
  EXPECT_EQ(ReadBytes(dir.Path("old.slx")), (Bytes{9, 9}));
  EXPECT_EQ(h.State().StarList.Size(), 4000u);
}

// Imitates a failing open: sets errno and returns -1. The error code is captured by value, so the
// function can be stored and called after OpenFails has returned.
std::function<int(const char*, int, mode_t)> OpenFails(int err) {
  return [err](const char*, int, mode_t) {
    errno = err;
    return -1;
  };
}

INSTANTIATE_TEST_SUITE_P(
    Disks, FailingDisks,
    ::testing::Values(DiskCase{"NoPermission", [](FileWriteOps& o) { o.Open = OpenFails(EACCES); },
                               "přístup odepřen"},
                      DiskCase{"WriteProtected", [](FileWriteOps& o) { o.Open = OpenFails(EROFS); },
                               "disk je chráněn proti zápisu"},
                      DiskCase{"FullOnTheSecondWrite",
                               [](FileWriteOps& o) {
                                 // Shared, because a std::function may be copied together with its
                                 // lambda; the copies must go on counting the same calls.
                                 auto calls = std::make_shared<int>(0);
                                 o.Write = [calls](int fd, const void* buf,
                                                   std::size_t n) -> ssize_t {
                                   // Writes only a third of the block and returns that smaller
                                   // count without an error. The save must take the short count as
                                   // a full disk, although errno says nothing.
                                   if (++*calls == 2)
                                     return ::write(fd, buf, n / 3);  // short, no error
                                   return ::write(fd, buf, n);
                                 };
                               },
                               "disk je plný"},
                      DiskCase{"DevFull",
                               [](FileWriteOps& o) {
                                 // The kernel's own full disk: every write into /dev/full
                                 // fails with ENOSPC.
                                 auto full = std::make_shared<UniqueFd>(
                                     ::open("/dev/full", O_WRONLY | O_CLOEXEC));
                                 // Ignores the descriptor it is given and writes to /dev/full
                                 // instead. The shared pointer keeps that device open for as long
                                 // as a copy of the function exists.
                                 o.Write = [full](int, const void* buf, std::size_t n) {
                                   return ::write(full->Get(), buf, n);
                                 };
                               },
                               "disk je plný"},
                      DiskCase{"FlushFails",
                               [](FileWriteOps& o) {
                                 // The data has been written by now and only the flush fails. The
                                 // old file must survive this too, so it may not be replaced
                                 // before the flush has succeeded.
                                 o.Sync = [](int) {
                                   errno = EIO;
                                   return -1;
                                 };
                               },
                               "chyba vstupu/výstupu"}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(SaveData, AFullTmpfsIsReported) {
  WorkDir dir;
  std::filesystem::create_directory(dir.Path("small"));
  if (::mount("tmpfs", dir.Path("small").c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  // Declared after `dir`, so it is destroyed first and the mount is gone before the work directory
  // is cleaned up. The destructor also runs when the test ends early; MNT_DETACH lets the unmount
  // go through even if something there is still in use.
  struct Unmount {
    std::string Path;
    ~Unmount() { ::umount2(Path.c_str(), MNT_DETACH); }
  } unmount{dir.Path("small").string()};
  // Written after the mount, so that it lies on the small disk itself and not in the directory
  // hidden beneath it.
  WriteBytes(dir.Path("small/x.slx"), kProposedHeader);
  AppHarness h;
  // 30 + 1000 * 280 = 280,030 bytes cannot fit into 64 KB, whatever sizes the writes have.
  PrepareData(h, 1000);  // 280 KB
  const SaveOutcome outcome = RunSave(h, [&](AppHarness& hh) {
    hh.Type("small/x.slx").Key(kbEnter).Check([&] {
      EXPECT_EQ(Trim(h.Text(kBoxText.x, kBoxText.y + 2, kBoxTextWidth)), "disk je plný")
          << h.Dump();
    });
    hh.Key(kbEnter);
  });
  EXPECT_EQ(outcome, SaveOutcome::Failed);
  EXPECT_EQ(ReadBytes(dir.Path("small/x.slx")), kProposedHeader);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path("small")))
    left.push_back(e.path().filename().string());
  // The attempt must also clean up on the full disk: only the old file is left there, with its old
  // content.
  EXPECT_EQ(left, std::vector<std::string>{"x.slx"});
}

TEST(SaveData, AFailedSaveFromTheExitCommandKeepsTheProgramRunning) {
  WorkDir dir;
  AppHarness h;
  PrepareData(h, 2);
  bool still_running = false;
  // Goes through the exit command twice. The first time the save is refused, which must stop the
  // exit as well; the second time it succeeds, and the program ends after the question about
  // clearing. No Alt+X is queued, so Run returns only through this command.
  h.Key(kbAltSpace)
      .Type("k")  // "Konec"
      .Check([&] { EXPECT_TRUE(h.Shows("Chcete uložit data z paměti?")) << h.Dump(); })
      .Type("y")
      .Key(kbEnter)  // "*.SLX" as proposed: refused
      .Check([&] { EXPECT_TRUE(h.Shows("neplatné jméno souboru")) << h.Dump(); })
      .Key(kbEnter)
      .Check([&] {
        // Reaching this step at all shows that the event loop survived the refused save.
        still_running = true;
        EXPECT_FALSE(h.Shows("Chcete opravdu vymazat")) << "no clear after a failed save";
        EXPECT_TRUE(h.Enabled(cmSaveData));
      })
      .Key(kbAltSpace)
      .Type("k")
      .Type("y")
      .Type("DONE.SLX")
      .Key(kbEnter)
      .Check([&] { EXPECT_TRUE(h.Shows("Chcete opravdu vymazat")) << h.Dump(); })
      .Type("y");
  h.Run();
  EXPECT_TRUE(still_running);
  EXPECT_TRUE(h.Quit());
  // The refused "*.SLX" left no file; only the second save wrote one, of 30 + 2 * 280 = 590 bytes.
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{"DONE.SLX"});
  EXPECT_EQ(std::filesystem::file_size(dir.Path("DONE.SLX")), 30u + 2 * 280);
}

}  // namespace
}  // namespace slx::testing
