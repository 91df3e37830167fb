/*
 * Drives the catalogue-opening dialog with keys and clicks and checks what it draws, where the
 * focus goes, which path it builds and what state it leaves behind. Each test queues its steps on
 * an AppHarness, and h.Run() plays them in order, so a Check lambda sees the screen and state
 * exactly between two inputs, while the assertions after Run see the end result. The queue
 * therefore has to end with Alt-X, which leaves the application. CatalogDrive objects supply
 * scratch directories that stand for DOS drives. One parameterised test covers the successful,
 * failed and cancelled opens with a shared body.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "app/catalog/catalog_commands.h"
#include "app/catalog/catalog_dialog.h"
#include "app/catalog/catalog_test_util.h"
#include "app/commands.h"

namespace slx::testing {
namespace {

// C has the earlier letter but is not a CD, so the E in the drive line shows that the proposal
// looks for a CD first and does not just take the first mapped drive.
TEST(CatalogDialog, RowsAsDrawnWithTheProposedDrive) {
  AppHarness h;
  CatalogDrive cd;
  h.Context().Drives.Set('C', "/somewhere");  // first letter, but not a CD
  cd.MapTo(h, 'E', /*cdrom=*/true);
  h.Key(kbAltK)
      .Type("o")
      .Check([&] {
        const std::vector<std::string> want = {
            "╔═[■]═══════════ Volba katalogu ═══════════════╗",
            "║                                              ║",
            "║     Zvolte katalog, který chcete používat    ║",
            "║               (•) HIPPARCOS                  ║",
            "║               ( ) TYCHO                      ║",
            "║                                              ║",
            "║            Zdrojový disk   E                 ║",
            "║                                              ║",
            "║            OK     ▄        Zrušit   ▄        ║",
            "║         ▀▀▀▀▀▀▀▀▀▀▀       ▀▀▀▀▀▀▀▀▀▀▀        ║",
            "╚══════════════════════════════════════════════╝",
        };
        EXPECT_EQ(BoxRows(h, kCatalogDialog, 48, 11), want) << h.Dump();
        // Nothing of the dialog outside its bounds (15, 6)-(63, 17) but its shadow.
        std::string shade;
        // The shade character takes several bytes in UTF-8, so the string is built by appending;
        // std::string(50, c) repeats a single char only.
        for (int i = 0; i < 50; ++i) shade += "░";
        // The bounds are counted on the desktop, which begins on screen row 1, so screen row 6 is
        // the line just above the frame. The 50 cells run from column 14 to 63, one column beyond
        // each side of the 48-wide box.
        EXPECT_EQ(h.Text(14, 6, 50), shade);
        EXPECT_EQ(h.Text(14, 8, 1), "░");
      })
      .Key(kbEsc)
      .Key(kbAltX);
  h.Run();
}

TEST(CatalogDialog, FocusStartsOnTheRadioButtonsAndTabRunsTheControlsInOrder) {
  AppHarness h;
  // The rectangles are relative to the dialog, not to the screen: the drive line at (28, 6) is the
  // cell group three columns wide in row 6 of the box drawn above.
  const std::vector<TRect> order = {
      TRect(15, 3, 30, 5),   // radio buttons
      TRect(28, 6, 31, 7),   // drive line
      TRect(9, 8, 21, 10),   // OK
      TRect(27, 8, 39, 10),  // Zrušit
      TRect(15, 3, 30, 5),   // and round again
  };
  std::vector<TRect> seen;
  h.Invoke([](AppContext& c) { OpenCatalog(c); });
  // The focus is recorded before each Tab, giving five entries from four Tabs. There is no Tab
  // after the last entry, so the focus is back on the radio buttons when Shift-Tab follows, and
  // that step has to wrap round to Zrušit.
  for (std::size_t i = 0; i < order.size(); ++i) {
    h.Check([&] { seen.push_back(FocusedBounds(h)); });
    if (i + 1 < order.size()) h.Key(kbTab);
  }
  // Backwards, and the labels hand the focus to their controls when clicked.
  h.Key(kbShiftTab).Check([&] { seen.push_back(FocusedBounds(h)); });
  h.Click(kCatalogDialog.x + 14, kCatalogDialog.y + 6)  // "Zdrojový disk"
      .Check([&] { seen.push_back(FocusedBounds(h)); });
  h.Click(kCatalogDialog.x + 10, kCatalogDialog.y + 2)  // "Zvolte katalog, ..."
      .Check([&] { seen.push_back(FocusedBounds(h)); });
  h.Key(kbEsc).Key(kbAltX);
  h.Run();
  // The five forward stops are followed by the Shift-Tab stop and the two label clicks. Comparing
  // the whole vectors also catches a step that recorded nothing.
  std::vector<TRect> want = order;
  want.push_back(TRect(27, 8, 39, 10));
  want.push_back(TRect(28, 6, 31, 7));
  want.push_back(TRect(15, 3, 30, 5));
  EXPECT_EQ(seen, want);
}

TEST(CatalogDialog, ShowsTheDefaultsEveryTime) {
  AppHarness h;
  CatalogDrive cd;
  cd.MapTo(h, 'D');
  // Both fields are changed and the dialog is left with Esc; the second opening must show
  // HIPPARCOS and D again, so nothing typed earlier is remembered. Typing Q replaces the proposed
  // D instead of being added to it.
  h.Invoke([](AppContext& c) { OpenCatalog(c); })
      .Key(kbDown)  // TYCHO
      .Key(kbTab)
      .Type("Q")
      .Check([&] {
        EXPECT_TRUE(h.Shows("(•) TYCHO"));
        EXPECT_TRUE(h.Shows("Zdrojový disk   Q"));
      })
      .Key(kbEsc)
      .Invoke([](AppContext& c) { OpenCatalog(c); })
      .Check([&] {
        EXPECT_TRUE(h.Shows("(•) HIPPARCOS")) << h.Dump();
        EXPECT_TRUE(h.Shows("Zdrojový disk   D"));
      })
      .Key(kbEsc)
      .Key(kbAltX);
  h.Run();
}

// CatalogPath only joins text: the drive as typed, a colon, and the tail for the choice. It
// neither changes case nor rejects an empty drive, so {0, ""} gives a path that starts with the
// colon; refusing such input is left to the opening step, as the EmptyDriveText case below shows.
TEST(CatalogPath, DriveTextUnchangedAndTheTailByCatalogue) {
  const struct {
    CatalogChoice Choice;
    const char* Want;
  } cases[] = {
      {{0, "D"}, R"(D:\CATS\hip_main.dat)"}, {{1, "E"}, R"(E:\CATS\tyc_main.dat)"},
      {{7, "E"}, R"(E:\CATS\tyc_main.dat)"},  // any value but 0 is TYCHO
      {{0, "d"}, R"(d:\CATS\hip_main.dat)"}, {{0, ""}, R"(:\CATS\hip_main.dat)"},
      {{1, "č"}, "č:\\CATS\\tyc_main.dat"},
  };
  for (const auto& c : cases) EXPECT_EQ(CatalogPath(c.Choice), c.Want) << c.Want;
}

// --- outcomes ----------------------------------------------------------------------------------

struct OpenCase {
  // Becomes the last part of the generated test name, so it may hold only letters, digits and
  // underscores and must be unique within the suite.
  const char* Name;
  std::function<void(AppHarness&)> Answer;  // keys given to the dialog
  const char* CatalogName;                  // CatalogName afterwards ("" when it fails)
  const char* LinuxTail;  // the opened file below the directory of CatalogName's drive, or ""
  const char* Error;      // the reason shown in the error box, or ""
  bool Cancelled = false;
  // GoogleTest finds this by argument-dependent lookup and prints the case name in failure
  // messages; without it the struct would be dumped as raw bytes.
  friend void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.Name; }
};

class OpenCatalogOutcomes : public ::testing::TestWithParam<OpenCase> {};

// The body is the same for each case: the expectations are derived from Cancelled and Error, so a
// new case needs a table row and, if it uses a new kind of file, another drive.
TEST_P(OpenCatalogOutcomes, OpensOrLeavesEverythingAsItWas) {
  const OpenCase& c = GetParam();
  AppHarness h;
  CatalogDrive d, e, gz, dir_drive, fifo_drive;
  d.Put("hip_main.dat", CatalogText(kSky));
  d.Put("tyc_main.dat", CatalogText(kSky));
  e.Put("tyc_main.dat", CatalogText(kSky));  // E holds no HIPPARCOS catalogue
  gz.Put("hip_main.dat.gz", Gzip(CatalogText(kSky)));
  // A directory carrying the catalogue's name: the path exists, yet the open must fail with its
  // own reason and not as a missing file.
  std::filesystem::create_directories(dir_drive.Cats() / "hip_main.dat");
  std::filesystem::create_directories(fifo_drive.Cats());
  // Opening a FIFO for reading normally blocks until a writer appears. The file type has to be
  // tested before such an open, or this case would hang instead of failing.
  ASSERT_EQ(::mkfifo((fifo_drive.Cats() / "hip_main.dat").c_str(), 0600), 0);
  d.MapTo(h, 'D', true);
  e.MapTo(h, 'E');
  gz.MapTo(h, 'G');
  dir_drive.MapTo(h, 'H');
  fifo_drive.MapTo(h, 'F');
  // An earlier catalogue name and a list that must survive a failed or cancelled open.
  h.State().CatalogName = "earlier";

  h.Key(kbAltK).Type("o");
  c.Answer(h);
  // A failure adds two steps, looking at the error box and closing it with Enter. They must be
  // queued before the Alt-X below, because the box is still waiting for an answer.
  if (*c.Error) {
    h.Check([&] {
      EXPECT_TRUE(h.Shows("╔═[■]═══════════ Error ════════════════╗")) << h.Dump();
      EXPECT_TRUE(h.Shows("Soubor nelze otevřít:")) << h.Dump();
      EXPECT_TRUE(h.Shows(c.Error)) << h.Dump();
      EXPECT_FALSE(h.Shows("Volba katalogu"));  // the dialog is gone before the box
    });
    h.Key(kbEnter).Check([&] { EXPECT_FALSE(h.Shows("Error")); });
  }
  h.Check([&] {
     // The commands follow the outcome.
     EXPECT_EQ(h.Enabled(cmReadCatalog), h.State().CatalogOpen);
     EXPECT_EQ(h.Enabled(cmCloseCatalog), h.State().CatalogOpen);
     // No data is loaded in this test, so opening a catalogue and loading data depend on
     // CatalogOpen alone and are the exact opposite of reading and closing.
     EXPECT_EQ(h.Enabled(cmOpenCatalog), !h.State().CatalogOpen);
     EXPECT_EQ(h.Enabled(cmLoadData), !h.State().CatalogOpen);
   }).Key(kbAltX);
  h.Run();

  // An open counts as successful when it was neither cancelled nor given an error text; the
  // assertions below branch on this one value.
  const bool opened = !c.Cancelled && !*c.Error;
  EXPECT_EQ(h.State().CatalogOpen, opened);
  EXPECT_EQ(h.State().CatalogFile != nullptr, opened);
  EXPECT_EQ(h.State().CatalogName, opened ? c.CatalogName : "earlier");
  // A successful open has already put the header into the list, while a failed or cancelled one
  // leaves the list as empty as it began.
  EXPECT_EQ(h.State().StarList.State(), opened ? ListState::HeaderOnly : ListState::Empty);
  EXPECT_FALSE(h.State().DataLoaded);
  if (opened) {
    // CatalogName keeps the letter as typed, so for d:\CATS\hip_main.dat this looks up 'd'
    // although the drive was mapped as 'D'. The lookup has to ignore case.
    const DriveMapping* drive = h.Context().Drives.Find(c.CatalogName[0]);
    ASSERT_NE(drive, nullptr);
    // The opened file may differ from the name shown: for CompressedCopy the name ends in
    // hip_main.dat, but the path on disk ends in hip_main.dat.gz.
    EXPECT_EQ(h.State().CatalogFile->Path(),
              (std::filesystem::path(drive->Directory) / c.LinuxTail).string());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OpenCatalogOutcomes,
    ::testing::Values(
        OpenCase{"Esc", [](AppHarness& h) { h.Key(kbEsc); }, "", "", "", true},
        OpenCase{"CancelButton",
                 [](AppHarness& h) { h.Click(kCatalogDialog.x + 30, kCatalogDialog.y + 8); }, "",
                 "", "", true},
        OpenCase{"CloseIcon",
                 [](AppHarness& h) { h.Click(kCatalogDialog.x + 3, kCatalogDialog.y); }, "", "", "",
                 true},
        OpenCase{"HipparcosWithTheDefaults", [](AppHarness& h) { h.Key(kbEnter); },
                 R"(D:\CATS\hip_main.dat)", "CATS/hip_main.dat", ""},
        OpenCase{"OkButtonClicked",
                 [](AppHarness& h) { h.Click(kCatalogDialog.x + 13, kCatalogDialog.y + 8); },
                 R"(D:\CATS\hip_main.dat)", "CATS/hip_main.dat", ""},
        OpenCase{"TychoOnE", [](AppHarness& h) { h.Key(kbDown).Key(kbTab).Type("E").Key(kbEnter); },
                 R"(E:\CATS\tyc_main.dat)", "CATS/tyc_main.dat", ""},
        OpenCase{"TychoClicked",
                 [](AppHarness& h) {
                   // Row 4 of the box is the TYCHO line and column 17 lies between its brackets.
                   // The click only selects; Enter then confirms the dialog.
                   h.Click(kCatalogDialog.x + 17, kCatalogDialog.y + 4).Key(kbEnter);
                 },
                 R"(D:\CATS\tyc_main.dat)", "CATS/tyc_main.dat", ""},
        OpenCase{"LowerCaseLetterStaysInThePath",
                 [](AppHarness& h) { h.Key(kbTab).Type("d").Key(kbEnter); },
                 R"(d:\CATS\hip_main.dat)", "CATS/hip_main.dat", ""},
        OpenCase{"CompressedCopy", [](AppHarness& h) { h.Key(kbTab).Type("g").Key(kbEnter); },
                 R"(g:\CATS\hip_main.dat)", "CATS/hip_main.dat.gz", ""},
        OpenCase{"EmptyDriveText", [](AppHarness& h) { h.Key(kbTab).Key(kbBack).Key(kbEnter); }, "",
                 "", "není zadána jednotka"},
        OpenCase{"UnknownDrive", [](AppHarness& h) { h.Key(kbTab).Type("X").Key(kbEnter); }, "", "",
                 "neznámá jednotka"},
        OpenCase{"FileMissing", [](AppHarness& h) { h.Key(kbTab).Type("E").Key(kbEnter); }, "", "",
                 "soubor neexistuje"},
        OpenCase{"ADirectory", [](AppHarness& h) { h.Key(kbTab).Type("H").Key(kbEnter); }, "", "",
                 "je to adresář"},
        OpenCase{"AFifo", [](AppHarness& h) { h.Key(kbTab).Type("F").Key(kbEnter); }, "", "",
                 "není to obyčejný soubor"}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(OpenCatalog, TheErrorBoxNamesTheDosAndTheWholeLinuxPath) {
  // A drive directory five levels below the scratch directory: its path takes several lines.
  AppHarness h;
  CatalogDrive scratch;
  // The scratch drive itself is never mapped. Its root merely holds the deep directory, which is
  // entered as drive E by hand below.
  const std::filesystem::path drive =
      scratch.Root() / "home/user/archiv/real-catalogues/hipparcos-disc";
  std::filesystem::create_directories(drive / "CATS");
  h.Context().Drives.Set('E', drive.string(), true);
  const std::string linux_path = (drive / "CATS" / "hip_main.dat").string();
  // Guards the test's own premise: a path longer than 70 characters needs at least three lines of
  // 35, so the wrapping is really exercised.
  ASSERT_GT(linux_path.size(), 2u * 35u);
  h.Invoke([](AppContext& c) { OpenCatalog(c); })
      .Key(kbTab)
      .Type("e")
      .Key(kbEnter)
      .Check([&] {
        const std::vector<std::string> lines = h.MessageBoxLines();
        // Stops the lambda before the fixed indexes below are used on a box with too few lines.
        ASSERT_GE(lines.size(), 5u) << h.Dump();
        EXPECT_EQ(lines.front(), "Soubor nelze otevřít:");
        EXPECT_EQ(lines[1], "e:\\CATS\\hip_main.dat");
        std::string shown;
        // Index 0 is the heading, 1 the DOS path and the last one the reason, so the lines between
        // them are the wrapped Linux path. Joined without a separator they must equal it, which
        // shows that wrapping neither drops nor inserts a character.
        for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
          // The width is counted in decoded characters, because a byte count would be too high for
          // any name with accented letters.
          EXPECT_LE(DecodeUtf8(lines[i]).size(), 35u) << lines[i];
          shown += lines[i];
        }
        EXPECT_EQ(shown, linux_path) << h.Dump();
        EXPECT_EQ(lines.back(), "soubor neexistuje");
        EXPECT_TRUE(h.Shows("▀▀▀▀▀▀▀▀▀")) << "the OK button";
      })
      .Key(kbEnter)
      .Check([&] { EXPECT_TRUE(h.MessageBoxLines().empty()) << h.Dump(); })
      .Key(kbAltX);
  h.Run();
  EXPECT_FALSE(h.State().CatalogOpen);
}

TEST(OpenCatalog, NoPermissionIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens every file: permissions cannot fail";
  AppHarness h;
  CatalogDrive d;
  const std::string file = d.Put("hip_main.dat", CatalogText(kSky));
  // Mode 0 takes the read right even from the owner, so the file exists and is found but cannot be
  // opened.
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  d.MapTo(h, 'D');
  OpenWithDefaults(h).Check([&] { EXPECT_TRUE(h.Shows("přístup odepřen")) << h.Dump(); });
  h.Key(kbEnter).Key(kbAltX);
  h.Run();
  EXPECT_FALSE(h.State().CatalogOpen);
}

TEST(OpenCatalog, OpeningAgainAfterClosingLeavesOneFreshHeader) {
  AppHarness h;
  CatalogDrive d;
  d.Put("hip_main.dat", CatalogText(kSky));
  d.MapTo(h, 'D');
  OpenWithDefaults(h)
      .Check([&] {
        EXPECT_TRUE(h.State().CatalogOpen);
        // The one record is the header; the stars come with a later read.
        EXPECT_EQ(h.State().StarList.RecordsHeld(), 1u);
      })
      .Key(kbAltK)
      .Type("z")  // Zavřít katalog
      .Check([&] {
        EXPECT_FALSE(h.State().CatalogOpen);
        EXPECT_EQ(h.State().CatalogFile, nullptr);
        // Closing touches neither the list nor the name.
        EXPECT_EQ(h.State().StarList.State(), ListState::HeaderOnly);
        EXPECT_EQ(h.State().CatalogName, R"(D:\CATS\hip_main.dat)");
        EXPECT_TRUE(h.Enabled(cmOpenCatalog));
      });
  // The header from the first open is still in the list at this point. The second open has to
  // replace it: appending would leave two records, and the last assertion expects one.
  OpenWithDefaults(h).Key(kbAltX);
  h.Run();
  EXPECT_TRUE(h.State().CatalogOpen);
  EXPECT_EQ(h.State().StarList.State(), ListState::HeaderOnly);
  EXPECT_EQ(h.State().StarList.RecordsHeld(), 1u);
}

// With no drive mapped the three cells of the drive line stay blank. Enter still submits the
// dialog, and the error box then shows the path with no letter before its colon.
TEST(OpenCatalog, AnEmptyTableProposesNoDrive) {
  AppHarness h;
  h.Invoke([](AppContext& c) { OpenCatalog(c); })
      .Check([&] { EXPECT_EQ(h.Text(kCatalogDialog.x + 28, kCatalogDialog.y + 6, 3), "   "); })
      .Key(kbEnter)
      .Check([&] { EXPECT_TRUE(h.Shows(":\\CATS\\hip_main.dat")) << h.Dump(); })
      .Key(kbEnter)
      .Key(kbAltX);
  h.Run();
  EXPECT_FALSE(h.State().CatalogOpen);
}

}  // namespace
}  // namespace slx::testing
