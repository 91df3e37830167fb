/*
 * Reads an opened catalogue into the star list through the real commands and checks the messages,
 * the enabled commands and the state afterwards. Most tests start from a Sky, which writes a
 * catalogue to a scratch drive and queues the opening; the test then queues the read, answers the
 * message box and runs the whole queue. Successful reads, empty results, memory stops and read
 * errors are told apart by DataLoaded, StarCount and the state of StarList. The last two tests
 * look at the progress box, once during a scan and once drawn by itself.
 */
#include "app/catalog/scan_catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/catalog/catalog_commands.h"
#include "app/catalog/catalog_test_util.h"
#include "app/commands.h"

namespace slx::testing {
namespace {

// The enabled commands of the four flag states, as the idle step sets them.
void ExpectCommandsFor(const AppHarness& h, bool catalog_open, bool data_loaded) {
  // About and Exit do not depend on either flag, so they are expected in all four combinations.
  EXPECT_TRUE(h.Enabled(cmAbout));
  EXPECT_TRUE(h.Enabled(cmExitApp));
  EXPECT_EQ(h.Enabled(cmCloseCatalog), catalog_open);
  // Reading needs an open catalogue and no loaded data: with data in memory, it has to be cleared
  // first.
  EXPECT_EQ(h.Enabled(cmReadCatalog), catalog_open && !data_loaded);
  for (std::uint16_t cmd : {cmShow3D, cmSaveData, cmClearData, cmShow2D})
    EXPECT_EQ(h.Enabled(cmd), data_loaded) << cmd;
  // Both commands would bring in a new source of stars, so an open catalogue or loaded data is
  // enough to disable them.
  for (std::uint16_t cmd : {cmOpenCatalog, cmLoadData})
    EXPECT_EQ(h.Enabled(cmd), !catalog_open && !data_loaded) << cmd;
}

// Returns the right ascensions in list order, so comparing the result checks which stars were kept
// and also their sequence.
std::vector<double> ListRA(const SkyState& s) {
  std::vector<double> ra;
  s.StarList.ForEach([&](const TStar& star) { ra.push_back(star.RA); });
  return ra;
}

// The message box's text rows (inside the frame, without the padding columns).
std::vector<std::string> MessageLines(const AppHarness& h) {
  // Takes the four rows from 2 to 5 of the box; unused rows come back as 35 blanks, which callers
  // have to expect.
  std::vector<std::string> lines;
  for (int y = 2; y < 6; ++y) lines.push_back(h.Text(kMessageBox.x + 3, kMessageBox.y + y, 35));
  return lines;
}

// An odd remainder goes to the right: "vyhovujících položek" has 20 characters, so 15 blanks split
// into 7 before and 8 after. The length is counted in characters, as the accented letters take
// more than one byte each. The text must not be longer than width, or the blank counts turn
// negative.
std::string Centred(const std::string& text, int width = 35) {
  const int len = static_cast<int>(DecodeUtf8(text).size());
  const int left = (width - len) / 2;
  return std::string(static_cast<std::size_t>(left), ' ') + text +
         std::string(static_cast<std::size_t>(width - len - left), ' ');
}

// Bundles the application with its drive D. The constructor writes and maps the file at once but
// only queues the opening, so a test adds its steps directly after it. The default budget of 1 GiB
// keeps the memory limit out of tests that are not about it.
struct Sky {
  AppHarness H;
  CatalogDrive D;
  explicit Sky(std::string_view catalog, std::uint64_t memory = std::uint64_t{1} << 30,
               const char* file = "hip_main.dat")
      : H(memory) {
    D.Put(file, catalog);
    D.MapTo(H, 'D');
    OpenWithDefaults(H);
  }
};

TEST(ScanCatalog, KeepsTheStarsInsideAndReportsTheirCount) {
  Sky s(CatalogText(kSky));
  AppHarness& h = s.H;
  ReadWithDefaults(h)
      .Check([&] {
        EXPECT_EQ(BoxRows(h, kMessageBox, 40, 1)[0], "╔═[■]════════ Information ═════════════╗")
            << h.Dump();
        EXPECT_TRUE(h.Shows("Data byla načtena, nalezeno 5")) << h.Dump();
        EXPECT_TRUE(h.Shows("vyhovujících položek"));
        // The progress box is gone before the message: its left edge shows the desktop again.
        EXPECT_EQ(h.Text(kProgressBox.x, kProgressBox.y, 1), "░");
        // Until the box is closed nothing is handed over.
        EXPECT_FALSE(h.State().DataLoaded);
      })
      .Key(kbEnter)
      .Check([&] { ExpectCommandsFor(h, true, true); })
      .Key(kbAltX);
  h.Run();
  const SkyState& st = h.State();
  EXPECT_TRUE(st.DataLoaded);
  EXPECT_TRUE(st.CatalogOpen);
  // StarCount and the list are separate pieces of state, so both are checked against the number in
  // the message.
  EXPECT_EQ(st.StarCount, kKeptByDefault);
  EXPECT_EQ(st.StarList.State(), ListState::Stars);
  EXPECT_EQ(ListRA(st), (std::vector<double>{10, 100, 200, 300, 359.9}));
  // The V magnitude stands in for a blank VT; a blank parallax reads as 0.
  std::vector<TStar> stars;
  st.StarList.ForEach([&](const TStar& star) { stars.push_back(star); });
  // The indexes below need these five entries; ASSERT ends the test here if they are missing.
  ASSERT_EQ(stars.size(), 5u);
  EXPECT_DOUBLE_EQ(stars[2].Magnitude, 6.53);
  EXPECT_DOUBLE_EQ(stars[0].Parallax, 4.1);  // six characters: "   4.1" of "   4.12"
  EXPECT_EQ(stars[3].Parallax, 0);
}

// Clearing CatalogOpen must not touch DataLoaded or the list. With the catalogue closed and data
// present, showing, saving and clearing stay enabled, while opening and loading remain disabled.
TEST(ScanCatalog, ClosingTheCatalogueAfterAReadKeepsTheData) {
  Sky s(CatalogText(kSky));
  AppHarness& h = s.H;
  ReadWithDefaults(h)
      .Key(kbEnter)
      .Key(kbAltK)
      .Type("z")  // Zavřít katalog
      .Check([&] { ExpectCommandsFor(h, false, true); })
      .Key(kbAltX);
  h.Run();
  EXPECT_FALSE(h.State().CatalogOpen);
  EXPECT_TRUE(h.State().DataLoaded);
  EXPECT_EQ(h.State().StarList.Size(), static_cast<std::size_t>(kKeptByDefault));
  EXPECT_EQ(h.State().CatalogName, R"(D:\CATS\hip_main.dat)");
}

TEST(ScanCatalog, AFieldWithNoStarStillLoadsTheData) {
  // The catalogue is the same as in the first test; only the field typed into the dialog excludes
  // its stars, which lie at 10, 100, 200, 300 and 359.9.
  Sky s(CatalogText(kSky));
  AppHarness& h = s.H;
  h.Invoke([](AppContext& c) { ReadCatalog(c); })
      .Type("20")
      .Key(kbTab)
      .Type("30")  // RA 20..30 holds no star
      .Key(kbEnter)
      .Check([&] {
        const std::vector<std::string> want = {Centred("Data byla načtena, nalezeno 0"),
                                               Centred("vyhovujících položek"),
                                               std::string(35, ' '), std::string(35, ' ')};
        EXPECT_EQ(MessageLines(h), want) << h.Dump();
      })
      .Key(kbEnter)
      .Check([&] { ExpectCommandsFor(h, true, true); })
      .Key(kbAltX);
  h.Run();
  EXPECT_TRUE(h.State().DataLoaded);
  EXPECT_EQ(h.State().StarCount, 0);
  // The list is in the Stars state although it has no entries. That separates a completed scan
  // that found nothing from a list that was never filled, whose state is Empty.
  EXPECT_EQ(h.State().StarList.State(), ListState::Stars);
  EXPECT_TRUE(h.State().StarList.Empty());
}

TEST(ScanCatalog, TheProgressBoxStandsBehindTheMemoryMessage) {
  // 10 records' worth: the header and 8 stars fit, the 9th kept star finds no room.
  Sky s(ManyKeptText(20), 10 * kRecordCost);
  AppHarness& h = s.H;
  ReadWithDefaults(h)
      .Check([&] {
        EXPECT_EQ(MessageLines(h)[0], Centred("Málo paměti, zmenšete zorné pole")) << h.Dump();
        EXPECT_EQ(MessageLines(h)[1], Centred("nebo snižte limitní magnitudu!"));
        EXPECT_TRUE(h.Shows("╔═[■]═══════════ Error ════════════════╗"));
        // The progress box's left and right parts show beside the message box.
        EXPECT_EQ(h.Text(kProgressBox.x, kProgressBox.y, 11), "╔══════════") << h.Dump();
        // The progress box is 59 columns wide and the 40-wide message box hides its columns 11 to
        // 50, which leaves 11 visible on the left and 8 on the right, starting at offset 51.
        EXPECT_EQ(h.Text(kProgressBox.x, kProgressBox.y + 3, 11), "║       Pro");
        EXPECT_EQ(h.Text(kProgressBox.x + 51, kProgressBox.y + 5, 8), "═══════╝");
        EXPECT_FALSE(h.State().DataLoaded);
      })
      .Key(kbEnter)
      .Check([&] {
        // Closing the message must take the progress box away too, so the desktop pattern shows
        // where its corner was.
        EXPECT_EQ(h.Text(kProgressBox.x, kProgressBox.y, 11), "░░░░░░░░░░░");
        ExpectCommandsFor(h, true, false);
      })
      .Key(kbAltX);
  h.Run();
  const SkyState& st = h.State();
  EXPECT_FALSE(st.DataLoaded);
  EXPECT_TRUE(st.CatalogOpen);
  // After a memory stop even the header is dropped, so no part of the scan still occupies the
  // budget.
  EXPECT_EQ(st.StarList.State(), ListState::Empty);
  EXPECT_EQ(st.StarList.RecordsHeld(), 0u);
}

TEST(ScanCatalog, AReadAfterAMemoryStopStartsFromTheFirstLine) {
  Sky s(ManyKeptText(20), 10 * kRecordCost);
  AppHarness& h = s.H;
  ReadWithDefaults(h).Key(kbEnter).Check([&] {
    // An ASSERT inside a lambda returns from that lambda only; the steps queued after it still
    // run.
    ASSERT_EQ(h.State().StarList.State(), ListState::Empty);
    // The budget is raised between the two reads. With the old one the second read would stop at
    // the same star again.
    h.State().Budget = MemoryBudget(std::uint64_t{1} << 30);
  });
  ReadWithDefaults(h)
      .Check([&] { EXPECT_TRUE(h.Shows("Data byla načtena, nalezeno 20")) << h.Dump(); })
      .Key(kbEnter)
      .Key(kbAltX);
  h.Run();
  EXPECT_TRUE(h.State().DataLoaded);
  EXPECT_EQ(h.State().StarCount, 20);
  // The first star has RA 1, so the second scan went back to the start of the file and did not
  // resume where the first one had stopped.
  EXPECT_EQ(ListRA(h.State()).front(), 1.0);
}

TEST(ScanCatalog, ASecondReadAfterClearingFindsTheSameStars) {
  Sky s(CatalogText(kSky));
  AppHarness& h = s.H;
  std::vector<double> first;
  ReadWithDefaults(h)
      .Key(kbEnter)
      .Check([&] { first = ListRA(h.State()); })
      .Key(kbAltD)
      .Type("v")  // Vymazat data z paměti
      .Type("y")
      .Check([&] {
        EXPECT_EQ(h.State().StarList.State(), ListState::Empty);
        ExpectCommandsFor(h, true, false);
      });
  ReadWithDefaults(h)
      .Check([&] { EXPECT_TRUE(h.Shows("Data byla načtena, nalezeno 5")) << h.Dump(); })
      .Key(kbEnter)
      .Key(kbAltX);
  h.Run();
  // Without this check two empty lists would also compare equal below.
  EXPECT_EQ(first.size(), static_cast<std::size_t>(kKeptByDefault));
  EXPECT_EQ(ListRA(h.State()), first);
  EXPECT_EQ(h.State().StarCount, kKeptByDefault);
}

TEST(ScanCatalog, ACompressedCopyReadsLikeThePlainFile) {
  CatalogDrive d;
  // Lines end in a bare line feed here, so this also covers a file with Unix line ends.
  d.Put("hip_main.dat.gz", Gzip(CatalogText(kSky, "\n")));
  AppHarness h;
  d.MapTo(h, 'D');
  OpenWithDefaults(h).Check([&] {
    // CatalogFile is dereferenced on the next line, which needs an open catalogue.
    ASSERT_TRUE(h.State().CatalogOpen) << h.Dump();
    EXPECT_TRUE(h.State().CatalogFile->IsGzip());
    EXPECT_EQ(h.State().CatalogName, R"(D:\CATS\hip_main.dat)");
  });
  ReadWithDefaults(h).Key(kbEnter).Key(kbAltX);
  h.Run();
  EXPECT_EQ(h.State().StarCount, kKeptByDefault);
  EXPECT_EQ(ListRA(h.State()), (std::vector<double>{10, 100, 200, 300, 359.9}));
}

// The first two bytes must not decide whether a file is decompressed. In the literal the blank
// after \x8b matters: a hex escape takes in every hex digit that follows, so a 'd' placed directly
// behind it would become part of the number.
TEST(ScanCatalog, APlainCatalogueThatBeginsWithTheGzipMagicIsReadAsText) {
  // Bytes 1F 8B open the first line (a damaged record); the stars after it are kept.
  Sky s("\x1f\x8b damaged line\r\n" + CatalogText(kSky));
  AppHarness& h = s.H;
  ReadWithDefaults(h)
      .Check([&] {
        EXPECT_FALSE(h.State().CatalogFile->IsGzip());
        EXPECT_TRUE(h.Shows("Data byla načtena, nalezeno 5")) << h.Dump();
      })
      .Key(kbEnter)
      .Key(kbAltX);
  h.Run();
  EXPECT_EQ(ListRA(h.State()), (std::vector<double>{10, 100, 200, 300, 359.9}));
}

TEST(ScanCatalog, AReadErrorKeepsNothingOfTheScan) {
  // A compressed catalogue damaged in the middle: it opens, and fails part-way through.
  std::string gz = Gzip(ManyKeptText(3000));
  // Inverts 64 bytes from the middle on. The gzip header at the front stays intact, which is why
  // opening still succeeds.
  for (std::size_t i = gz.size() / 2; i < gz.size() / 2 + 64; ++i)
    gz[i] = static_cast<char>(~gz[i]);
  CatalogDrive d;
  d.Put("hip_main.dat.gz", gz);
  AppHarness h;
  d.MapTo(h, 'D');
  // Recognisable values put in before the read: the dialog and the scan work with a different
  // field and count, and a failed read must leave 42 and these five numbers in place.
  h.State().View = FieldOfView{1, 2, 3, 4, 5};
  h.State().StarCount = 42;
  OpenWithDefaults(h);
  ReadWithDefaults(h)
      .Check([&] {
        const std::vector<std::string> lines = h.MessageBoxLines();
        ASSERT_GE(lines.size(), 4u) << h.Dump();
        EXPECT_EQ(lines.front(), "Chyba při čtení souboru:");
        EXPECT_EQ(lines[1], "D:\\CATS\\hip_main.dat");
        std::string path;
        // The path may be wrapped over several lines, so the ones between the DOS name and the
        // reason are joined before comparing.
        for (std::size_t i = 2; i + 1 < lines.size(); ++i) path += lines[i];
        EXPECT_EQ(path, (d.Cats() / "hip_main.dat.gz").string());
        EXPECT_EQ(lines.back(), "poškozená komprimovaná data");
        // The progress box went before the error box came: none of it shows beside it.
        EXPECT_FALSE(h.Shows("Čtení dat z katalogu")) << h.Dump();
        EXPECT_EQ(h.Text(kProgressBox.x, kProgressBox.y, 11), "░░░░░░░░░░░");
        EXPECT_EQ(h.Text(kProgressBox.x + 51, kProgressBox.y + 5, 8), "░░░░░░░░");
      })
      .Key(kbEnter)
      .Check([&] {
        EXPECT_FALSE(h.Shows("Error"));
        EXPECT_EQ(h.Text(kProgressBox.x, kProgressBox.y, 11), "░░░░░░░░░░░");
        ExpectCommandsFor(h, true, false);
      })
      .Key(kbAltX);
  h.Run();
  const SkyState& st = h.State();
  EXPECT_FALSE(st.DataLoaded);
  EXPECT_TRUE(st.CatalogOpen);
  EXPECT_EQ(st.StarList.State(), ListState::Empty);
  EXPECT_EQ(st.StarList.RecordsHeld(), 0u);
  // As before the command.
  EXPECT_EQ(st.StarCount, 42);
  EXPECT_EQ(st.View.RAMin, 1);
  EXPECT_EQ(st.View.LimitMag, 5);
}

TEST(ScanCatalog, CountsAreSixtyFourBit) {
  // More stars than a 16-bit count holds.
  Sky s(ManyKeptText(40000), std::uint64_t{1} << 30);
  AppHarness& h = s.H;
  ReadWithDefaults(h)
      .Check([&] { EXPECT_TRUE(h.Shows("nalezeno 40000")) << h.Dump(); })
      .Key(kbEnter)
      .Key(kbAltX);
  h.Run();
  // A signed 16-bit count ends at 32767, and 40000 stored in one would come out as -25536.
  EXPECT_EQ(h.State().StarCount, 40000);
}

// --- the progress box --------------------------------------------------------------------------

TEST(ProgressBox, IsEmptyUntilTheScanHasReadSomething) {
  const std::string text = ManyKeptText(20);
  const struct {
    const char* File;
    std::string Content;
  } cases[] = {{"hip_main.dat", text}, {"hip_main.dat.gz", Gzip(text)}};
  // The same text is scanned once plain and once compressed, as the bar has to start empty for
  // both kinds of file.
  for (const auto& c : cases) {
    CatalogDrive d;
    d.Put(c.File, c.Content);
    AppHarness h;
    d.MapTo(h, 'D');
    OpenWithDefaults(h);
    // The bar as each flushed frame showed it while the box was up.
    std::vector<std::string> bars;
    // The box is visible only while the scan runs, so a queued Check would come too late. The hook
    // looks at each flushed frame and keeps the bar when the caption is at its place, which skips
    // frames without the box.
    h.Backend().OnFlush([&](const TScreen& screen) {
      if (screen.Text(kProgressBox.x + 8, kProgressBox.y + 3, 8) == "Probíhá ")
        bars.push_back(screen.Text(kProgressBox.x + 8, kProgressBox.y + 4, 44));
    });
    ReadWithDefaults(h).Key(kbEnter).Key(kbAltX);
    h.Run();
    // Needed before front(), which is undefined on an empty vector; it also fails the test if the
    // box never appeared.
    ASSERT_FALSE(bars.empty()) << c.File;
    std::string empty;
    for (int i = 0; i < 44; ++i) empty += "░";
    EXPECT_EQ(bars.front(), empty) << c.File;
    EXPECT_EQ(h.State().StarCount, 20) << c.File;
  }
}

TEST(ProgressBox, LayoutAsDrawnOnTheDesktop) {
  AppHarness h;
  h.Check([&] {
     ProgressBox box = MakeProgressBox();
     // A quarter of the 44 cells is 11, the number of filled blocks in the drawing below.
     box.Bar->SetProgress(1, 4);
     // The dialog moves into the desktop here, so the returned pointer is what remains for taking
     // it out again.
     TView* shown = h.App().Desktop()->Insert(std::move(box.Dialog));
     const std::vector<std::string> want = {
         "╔═════════════════ Čtení dat z katalogu ══════════════════╗",
         "║                                                         ║",
         "║                                                         ║",
         "║       Probíhá čtení dat z katalogu, čekejte prosím      ║",
         "║       ███████████░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░      ║",
         "╚═════════════════════════════════════════════════════════╝",
     };
     EXPECT_EQ(BoxRows(h, kProgressBox, 59, 6), want) << h.Dump();
     h.App().Desktop()->Remove(shown);
   }).Key(kbAltX);
  h.Run();
}

}  // namespace
}  // namespace slx::testing
