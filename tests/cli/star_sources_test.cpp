// Where the tools' stars come from: the catalogue scan with identifiers keeps exactly the viewer's
// stars (the same values, order and memory stop), and CSV and FITS tables give their rows under
// the same keep rule.
#include "cli/star_sources.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "cli/catalog_columns.h"
#include "cli/cli.h"
#include "cli/cli_error.h"
#include "cli/table_writers.h"
#include "cli_test_util.h"
#include "core/catalog_scan.h"
#include "core/core_test_util.h"
#include "core/io_error.h"
#include "core/star_file_format.h"
#include "core/star_file_save.h"

namespace slx {
namespace {

using testing::Bits;

// Compares the bits of the four values, not the values themselves, so 0 and -0 count as different
// and a NaN matches the same NaN. The identifiers are left to the caller. An ASSERT here ends only
// this function, so the calling test still runs its later checks.
void ExpectSameStars(const std::vector<TStar>& got, const std::vector<TStar>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(Bits(got[i].RA), Bits(want[i].RA)) << i;
    ASSERT_EQ(Bits(got[i].Dec), Bits(want[i].Dec)) << i;
    ASSERT_EQ(Bits(got[i].Parallax), Bits(want[i].Parallax)) << i;
    ASSERT_EQ(Bits(got[i].Magnitude), Bits(want[i].Magnitude)) << i;
  }
}

// The tool's scan (the viewer's parallel engines) beside the line-by-line scan of the same file,
// which gives each kept line's identifier as it goes.
struct BothScans {
  ScanResult Viewer, Tool;
  std::vector<TStar> ViewerStars, ToolStars;
  // The two lists are filled in different ways: ViewerIds grows by one entry for each kept line
  // while the scan runs, Ids is unpacked from the finished tool list. Equal lists therefore show
  // that no identifier was lost, repeated or moved to another star.
  std::vector<std::string> ViewerIds, Ids;
  CatalogIdKind Kind = CatalogIdKind::None;
};

// Runs both scans over one opened catalogue with the same field and the same budget, each into a
// star list of its own. The results go into b as they come. The caller compares them, so this
// helper checks nothing itself.
BothScans ScanBoth(const std::string& path, const FieldOfView& fov, const MemoryBudget& budget) {
  BothScans b;
  const auto file = OpenedCatalog::Open(path);
  TStarList viewer;
  viewer.BeginStarList();
  const std::unique_ptr<ByteSource> text = file->OpenText();
  SourceScanOptions options;
  // The callback holds b by reference, so it must not be called after ScanBoth returns; options
  // and the scan both end inside this function.
  options.Kept = [&](std::string_view line, const TStar& /*star*/) {
    b.ViewerIds.push_back(CatalogIdentifier(line).Text);
  };
  b.Viewer = ScanCatalogSource(*text, fov, viewer, budget, options);
  b.ViewerStars = testing::StarsOf(viewer);
  TStarList tool;
  tool.BeginStarList();
  b.Tool = ScanCatalogWithIds(*file, fov, tool, budget);
  b.ToolStars = testing::StarsOf(tool);
  // A star of the tool's scan carries its identifier packed in Id. Unpacking in list order keeps
  // Ids[i] beside ToolStars[i].
  for (const TStar& star : b.ToolStars) b.Ids.push_back(UnpackCatalogId(star.Id).Text);
  b.Kind = StarIdKind(tool);
  return b;
}

// Two fields for the scans: the whole sky to magnitude 10, and a box of 20 by 37 degrees to
// magnitude 6, which turns away far more lines.
const FieldOfView kWide{.RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = 10};
const FieldOfView kOrion{.RAMin = 75, .RAMax = 95, .DecMin = -12, .DecMax = 25, .LimitMag = 6};

class GeneratedCatalogs : public ::testing::Test {
 protected:
  // The file is named after its kind, so a second call with the same kind in one test writes to
  // the same path. A failed generator is reported with its command, but the path is still returned
  // and the test goes on.
  std::string Generate(const std::string& kind, int lines) {
    std::string out = (dir_.Path() / (kind + ".dat")).string();
    const std::string cmd = std::string(SIDERALUX_GEN_CATALOG) + " --catalog " + kind +
                            " --lines " + std::to_string(lines) + " --crlf --out " + out;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return out;
  }
  testing::ScratchDir dir_;
};

TEST_F(GeneratedCatalogs, TheToolKeepsTheViewersStarsWithTheirIdentifiers) {
  for (const std::string kind : {"hip", "tyc"}) {
    const std::string path = Generate(kind, 60000);
    for (const FieldOfView& fov : {kWide, kOrion}) {
      // A budget of 4 GiB keeps the memory stop out of this test, so both scans must run to the
      // end of the catalogue.
      const BothScans b = ScanBoth(path, fov, MemoryBudget(1ull << 32));
      EXPECT_EQ(b.Tool.Outcome, ScanResult::Outcome::Completed);
      EXPECT_EQ(b.Tool.Count, b.Viewer.Count);
      ExpectSameStars(b.ToolStars, b.ViewerStars);
      EXPECT_EQ(b.Ids, b.ViewerIds);
      EXPECT_EQ(b.Kind, kind == "hip" ? CatalogIdKind::Hip : CatalogIdKind::Tyc);
      // Two empty lists would also be equal, so at least one star has to be kept for the
      // comparison to mean something.
      EXPECT_GT(b.ToolStars.size(), 0u);
    }
  }
}

TEST_F(GeneratedCatalogs, TheMemoryStopFallsOnTheSameStar) {
  const std::string path = Generate("hip", 20000);
  // Room for a few hundred records: both stop at the same kept star.
  const BothScans b = ScanBoth(path, kWide, MemoryBudget(300 * kRecordCost));
  // Both outcomes are checked before the lists, since a scan that ran to its end would not test
  // the stop at all. The lists then hold what was kept up to the stop, and must agree in length,
  // values and identifiers.
  EXPECT_EQ(b.Viewer.Outcome, ScanResult::Outcome::OutOfMemory);
  EXPECT_EQ(b.Tool.Outcome, ScanResult::Outcome::OutOfMemory);
  EXPECT_EQ(b.Tool.Count, b.Viewer.Count);
  ExpectSameStars(b.ToolStars, b.ViewerStars);
  EXPECT_EQ(b.Ids, b.ViewerIds);
}

std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The second argument, {}, is the end-of-stream iterator, so the vector takes the file from its
  // start to its end. A file that can't be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(in), {}};
}

// For each field the viewer's list is scanned and saved once, then the streaming scan writes the
// same field from the plain and from the gzip catalogue. Both outputs must equal that one save, so
// compression must not change a byte.
TEST_F(GeneratedCatalogs, AStarFileWrittenAsTheScanGoesIsTheViewersSaveByteForByte) {
  const std::string plain = Generate("tyc", 60000);
  const std::string gz = (dir_.Path() / "tyc.dat.gz").string();
  ASSERT_EQ(std::system(("gzip -c " + plain + " > " + gz).c_str()), 0);
  const MemoryBudget budget(1ull << 32);
  for (const FieldOfView& fov : {kWide, kOrion}) {
    // The viewer's own scan and save of the same field.
    const auto file = OpenedCatalog::Open(plain);
    TStarList list;
    list.BeginStarList();
    ASSERT_EQ(ScanCatalogStars(*file, fov, list, budget).Outcome, ScanResult::Outcome::Completed);
    // The list is begun, filled, freed of its header and only then saved. Size() is compared with
    // the streamed count further down, after the header is gone.
    list.DropListHeader();
    const std::string saved = (dir_.Path() / "viewer.slx").string();
    ASSERT_TRUE(WriteStarFile(saved, fov, list).Ok());
    for (const std::string& input : {plain, gz}) {
      // The output names are the same in every pass, so later passes also write over an existing
      // file, and the count of directory entries at the end stays at five.
      const std::string out = (dir_.Path() / "streamed.slx").string();
      EXPECT_EQ(ScanCatalogToStarFile(input, fov, budget, out), list.Size());
      EXPECT_EQ(Bytes(out), Bytes(saved)) << input;
    }
  }
  // The memory stop: a failure, and nothing written, the old file kept.
  const std::string out = (dir_.Path() / "kept.slx").string();
  // The temporary stream is closed at the end of this statement, so "old" is on disk before the
  // scan begins.
  std::ofstream(out) << "old";
  try {
    ScanCatalogToStarFile(plain, kWide, MemoryBudget(300 * kRecordCost), out);
    ADD_FAILURE() << "written beyond the memory stop";
  } catch (const CliError& e) {
    EXPECT_NE(std::string(e.what()).find("not enough memory"), std::string::npos) << e.what();
  }
  // Finding the three old bytes shows that the failed scan neither emptied nor replaced the file
  // that was there.
  EXPECT_EQ(Bytes(out), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  // tyc.dat, tyc.dat.gz, viewer.slx, streamed.slx, kept.slx
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 5)
      << "no temporary file left";
}

TEST_F(GeneratedCatalogs, ATerminationSignalEndsAStarFileScanWithNothingWritten) {
  // The signal waits, held back, from the start: the scan ends at its first look between pieces.
  const std::string path = Generate("tyc", 60000);
  // SIGTERM is blocked before it is raised, so it stays pending instead of ending the test
  // process. The old mask is kept in old for the way back.
  sigset_t term, old;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &old), 0);
  ASSERT_EQ(raise(SIGTERM), 0);
  const std::string out = (dir_.Path() / "stopped.slx").string();
  std::string error;
  // No failure is noted here if the scan returns normally: error then stays empty, and the search
  // for "interrupted" below fails.
  try {
    ScanCatalogToStarFile(path, kWide, MemoryBudget(1ull << 32), out);
  } catch (const CliError& e) {
    error = e.what();
  }
  // A zero timeout makes sigtimedwait a poll: it takes the pending SIGTERM or returns -1 at once.
  // It must come before the old mask is restored, because a SIGTERM still pending when unblocked
  // would be delivered and would end the test run.
  const timespec none{};
  EXPECT_EQ(sigtimedwait(&term, nullptr, &none), SIGTERM) << "the signal is still there to act";
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  EXPECT_NE(error.find("interrupted"), std::string::npos) << error;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1)
      << "only the catalogue";
}

// Binary mode keeps CRLF ends as they are, so two files are compared with every byte in place.
std::string Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A HIPPARCOS catalogue of `lines` lines of 450 characters, CRLF ends with some LF among them,
// large enough for the parallel scan to cut it into several pieces of each thread's. Between 100
// and 200 degrees every fifth line has no number; the spectral types are a comma, a quote, blanks
// or a plain type in turn; every third parallax is of an odd form.
std::string MadeHipCatalog(int lines) {
  // A fixed seed gives the same catalogue on each run, so the texts the CSV cases look for do not
  // come and go.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> ra(0, 360), dec(-90, 90), mag(-1.5, 14), plx(-20, 300);
  const char* const types[] = {"K0,III", "A2\"p", "", "G2V", "B9 ,V", "M3e:"};
  std::string text;
  // 450 characters and a CRLF make 452, the longest a line can be here, so the text is never moved
  // while it grows.
  text.reserve(static_cast<std::size_t>(lines) * 452);
  char buf[32];
  for (int i = 0; i < lines; ++i) {
    testing::LineFields f;
    const double a = ra(rng);
    // The formats fill fixed columns of 12 characters with zeros: a right ascension of 5.5 becomes
    // "005.50000000", and a declination of -5.5 becomes "-05.50000000", the sign taking the first
    // place.
    std::snprintf(buf, sizeof buf, "%012.8f", a);
    f.ra = buf;
    std::snprintf(buf, sizeof buf, "%+012.8f", dec(rng));
    f.dec = buf;
    std::snprintf(buf, sizeof buf, "%7.2f", plx(rng));
    // Now and then a parallax that is blank, or not a plain decimal of two places.
    const char* const odd_parallaxes[] = {"       ", "  -0.00", "  7.635", "   12.3", "    +5."};
    f.parallax = i % 3 == 0 ? odd_parallaxes[i / 3 % std::size(odd_parallaxes)] : buf;
    std::snprintf(buf, sizeof buf, "%6.3f", mag(rng));
    f.vt = i % 11 == 0 ? "      " : buf;  // now and then the magnitude is V's
    std::snprintf(buf, sizeof buf, "%5.2f", mag(rng));
    f.v = buf;
    f.length = 450;
    std::string line = testing::MakeLine(f);
    line[0] = 'H';
    std::snprintf(buf, sizeof buf, "%6d", i + 1);
    // The gap in the numbers lies between 100 and 200 degrees so that the field decides whether it
    // is seen: kWide meets lines without a number, while kOrion (75 to 95) and the field from 350
    // to 10 do not.
    if (!(a >= 100 && a < 200 && i % 5 == 0)) testing::Place(line, 9, buf);
    testing::Place(line, 436, types[i % std::size(types)]);
    text += line + (i % 7 == 0 ? "\n" : "\r\n");
  }
  return text;
}

// Each case is read once into a table, whose CSV and ECSV texts are the expected output. The same
// selection is then streamed to a CSV file, an ECSV file and standard output, and each must give
// the table's text exactly.
TEST_F(GeneratedCatalogs, CsvWrittenAsTheScanGoesIsTheTablesFileByteForByte) {
  const std::string made = dir_.Write("made.dat", MadeHipCatalog(40000));
  const std::string made_gz = dir_.Write("made.dat.gz", testing::Gzip(Text(made), 1));
  const std::filesystem::path shared(SIDERALUX_SHARED_DATA);
  const std::string hip_gz = (shared / "hip_main_bright.dat.gz").string();
  const std::string tyc = (shared / "tyc_main_head.dat").string();
  // The cases on real data need both excerpts; if one is absent they are all passed over, and the
  // made catalogues still run.
  const bool real = std::filesystem::exists(hip_gz) && std::filesystem::exists(tyc);
  const std::string hip = (dir_.Path() / "hip_main.dat").string();
  if (real) {
    ASSERT_EQ(std::system(("gzip -dc " + hip_gz + " > " + hip).c_str()), 0);
  }
  std::vector<const CatalogColumnInfo*> all_but_sp;  // TYCHO prints no spectral type
  for (const CatalogColumnInfo* c : OptionalCatalogColumns())
    if (!c->HipOnly) all_but_sp.push_back(c);
  // Two optional columns asked for by name. V appears in the header as Vmag, after SpType.
  const std::vector<const CatalogColumnInfo*> sp_type = {FindCatalogColumn("SpType"),
                                                         FindCatalogColumn("V")};
  // RAMin is larger than RAMax, so the field runs through 0 h: from 350 to 360 degrees and on from
  // 0 to 10.
  const FieldOfView across{.RAMin = 350, .RAMax = 10, .DecMin = -90, .DecMax = 90, .LimitMag = 9};
  // The made magnitudes begin at -1.5, so a limit of -5 keeps no star.
  const FieldOfView none{.RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = -5};
  const FieldOfView widest{.RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = 20};
  struct Case {
    const char* Name;
    std::string Path;
    FieldOfView Field;
    std::vector<const CatalogColumnInfo*> Extra;
    // The expected name of the last column: HIP or TYC where the kept rows are all of that kind,
    // ID where they are not or where there are no rows.
    const char* IdColumn;
    std::vector<std::string> Shows;  // texts the CSV holds, what the case is there for
    // A case with this set must ask for sp_type and expect ID, because the header it is compared
    // with below is written out with exactly those columns.
    bool NoneKept = false;
    bool Real = false;
  };
  // The quoting cases follow the CSV rules: K0,III is put in quotes for its comma, and A2"p is put
  // in quotes with its own quote doubled. Blank parallaxes show as two commas side by side, and "
  // -0.00" keeps its sign as -0.
  const Case cases[] = {
      // Kept lines without a number: an empty cell (the last) and a column of no kind.
      // Blank and odd parallaxes read from the line as the table's column reads them.
      {"made", made, kWide, {}, "ID", {",\n", ",,", ",-0,", ",7.635,", ",12.3,", ",5,"}},
      // Those lines all lie outside the field: the rows kept are all HIP.
      {"made, across 0 h", made, across, {}, "HIP", {}},
      {"made, quoted types", made, kOrion, sp_type, "HIP", {",\"K0,III\",", ",\"A2\"\"p\","}},
      {"made, gzip", made_gz, kWide, sp_type, "ID", {",\"B9 ,V\",", ",\n"}},
      {"made, nothing kept", made, none, sp_type, "ID", {}, true},
      // No size to cut into pieces: scanned line by line.
      {"empty file", dir_.Write("empty.dat", ""), kWide, sp_type, "ID", {}, true},
      {"hip_main", hip, kWide, {}, "HIP", {}, false, true},
      {"hip_main, across 0 h", hip, across, sp_type, "HIP", {}, false, true},
      {"hip_main, gzip, all", hip_gz, kOrion, OptionalCatalogColumns(), "HIP", {}, false, true},
      {"tyc_main", tyc, widest, all_but_sp, "TYC", {}, false, true},
  };
  const MemoryBudget budget(1ull << 32);
  const std::string csv_out = (dir_.Path() / "streamed.csv").string();
  const std::string ecsv_out = (dir_.Path() / "streamed.ecsv").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Real && !real) continue;
    const StarTable table = ScanCatalogTable(c.Path, c.Field, budget, c.Extra);
    testing::StringSink csv, ecsv;
    WriteCsv(table, csv);
    WriteEcsv(table, ecsv);
    // The header line with its newline. What follows its last comma is the name of the identifier
    // column, so a header ending in ",ID" gives "ID" and the newline.
    const std::string head = csv.text.substr(0, csv.text.find('\n') + 1);
    EXPECT_EQ(head.substr(head.rfind(',') + 1), std::string(c.IdColumn) + "\n");
    EXPECT_EQ(ScanCatalogToCsv(c.Path, c.Field, budget, c.Extra, csv_out, TableFormat::Csv),
              table.Stars.Size());
    EXPECT_EQ(Text(csv_out), csv.text);
    EXPECT_EQ(ScanCatalogToCsv(c.Path, c.Field, budget, c.Extra, ecsv_out, TableFormat::Ecsv),
              table.Stars.Size());
    EXPECT_EQ(Text(ecsv_out), ecsv.text);
    ::testing::internal::CaptureStdout();
    // Standard output takes the plain CSV text, so it is compared with csv and not with ecsv.
    ScanCatalogToCsv(c.Path, c.Field, budget, c.Extra, "-", TableFormat::Stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), csv.text);
    // With no star kept the output is still a table: the header line alone, with the optional
    // columns in it.
    if (c.NoneKept) {
      EXPECT_EQ(csv.text, "RA,Dec,Parallax,Magnitude,MagBand,SpType,Vmag,ID\n");
    } else {
      EXPECT_GT(table.Stars.Size(), 0u);
    }
    for (const std::string& text : c.Shows)
      EXPECT_NE(csv.text.find(text), std::string::npos) << text;
  }
}

TEST_F(GeneratedCatalogs, ACsvScanStoppedForMemoryWritesNothing) {
  const std::string made = dir_.Write("made.dat", MadeHipCatalog(40000));
  // Room for about 3700 of the some 30000 stars of the field: the stop falls inside the scan.
  ASSERT_EQ(setenv("SIDERALUX_MEMORY_LIMIT", "1M", 1), 0);
  const std::string fresh = (dir_.Path() / "new.csv").string();
  const std::string old_csv = dir_.Write("old.csv", "old");
  const std::string old_ecsv = dir_.Write("old.ecsv", "old");
  // The four outputs are a new file, an old file of each format, and standard output. All go
  // through RunCli, so the exit status and the printed message are tested as a user would meet
  // them.
  for (const std::string& out : {fresh, old_csv, old_ecsv, std::string("-")}) {
    SCOPED_TRACE(out);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = RunCli({"scan", made, "--columns", "SpType", "-o", out});
    const std::string printed = ::testing::internal::GetCapturedStdout();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    // The text looked for stops before the amount at which the memory test failed, so the check
    // does not hang on that figure.
    EXPECT_NE(said.find(made + ": not enough memory for the stars of the field (the memory test "
                               "failed after "),
              std::string::npos)
        << said;
    // This matters most for "-": rows must not have gone out before the scan was known to fit.
    EXPECT_EQ(printed, "");
  }
  // The environment belongs to the whole process, so the limit is taken away before the test ends;
  // later tests would otherwise run with 1M.
  unsetenv("SIDERALUX_MEMORY_LIMIT");
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_EQ(Text(old_csv), "old");
  EXPECT_EQ(Text(old_ecsv), "old");
  // made.dat, old.csv, old.ecsv
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 3)
      << "no temporary file left";
}

TEST_F(GeneratedCatalogs, ACatalogueCutOrGrownDuringTheScanIsAReadError) {
  for (const bool gzip : {false, true}) {
    for (const bool grow : {false, true}) {
      // Made anew for each of the four passes, since the pass before has cut or lengthened its
      // file. For gzip, -f lets the new .gz replace the damaged one.
      std::string path = Generate("tyc", 60000);
      if (gzip) {
        ASSERT_EQ(std::system(("gzip -f " + path).c_str()), 0);
        path += ".gz";
      }
      const auto size = std::filesystem::file_size(path);
      // The catalogue is opened while the file is whole, so the change comes between the opening
      // and the end of the reading.
      const auto file = OpenedCatalog::Open(path);
      TStarList list;
      list.BeginStarList();
      bool changed = false;
      // At the first progress the file is cut to half, or grows by a line.
      const ScanProgress change = [&](std::uint64_t, std::uint64_t) {
        // Progress can be reported more than once; the flag keeps the change to a single one, so a
        // growing file gets exactly one extra line of 350 blanks.
        if (changed) return;
        changed = true;
        if (grow) {
          std::ofstream(path, std::ios::app) << std::string(350, ' ') << "\r\n";
        } else {
          std::filesystem::resize_file(path, size / 2);
        }
      };
      try {
        ScanCatalogWithIds(*file, kWide, list, MemoryBudget(1ull << 32), change);
        ADD_FAILURE() << path << (grow ? " grown" : " cut") << ": read to its end";
      } catch (const IoError& e) {
        // A changed file must come out as EIO, whether it was cut or grown, plain or compressed.
        EXPECT_EQ(e.Errno, EIO) << e.what();
      }
      EXPECT_TRUE(changed);
    }
  }
}

// The second line is refused, so counting kept stars and counting lines give different answers
// from there on. A number taken by the wrong count would put 22 where 333 belongs.
TEST(CatalogScanWithIds, EachStarGetsTheNumberOfItsOwnLine) {
  testing::ScratchDir dir;
  std::string text;
  const struct {
    const char* Number;
    const char* Ra;
    bool Kept;
  } lines[] = {{"    11", "010.00000000", true},
               {"    22", "400.00000000", false},  // outside the field
               {"   333", "020.00000000", true},
               {"  4444", "030.00000000", true}};
  for (const auto& l : lines) {
    testing::LineFields f;
    f.ra = l.Ra;
    std::string line = testing::MakeLine(f);
    line[0] = 'H';
    testing::Place(line, 9, l.Number);
    text += line + "\n";
  }
  const std::string path = dir.Write("c.dat", text);
  const StarTable t = ScanCatalogTable(path, kWide, MemoryBudget(1ull << 30));
  EXPECT_EQ(testing::IdsOf(t), (std::vector<std::string>{"11", "333", "4444"}));
  EXPECT_EQ(t.IdKind, CatalogIdKind::Hip);
  const std::vector<TStar> stars = testing::StarsOf(t.Stars);
  ASSERT_EQ(stars.size(), 3u);
  // The third kept star has the right ascension of the fourth line, as its identifier 4444 does,
  // so star and number come from the same line.
  EXPECT_EQ(stars[2].RA, 30);
}

TEST(ReadInputs, CataloguesAndTablesAsOneSelectionInTheirOrder) {
  testing::ScratchDir dir;
  std::string text;
  for (const char* number : {"    11", "   333"}) {
    testing::LineFields f;
    f.ra = "010.00000000";
    std::string line = testing::MakeLine(f);
    line[0] = 'H';
    testing::Place(line, 9, number);
    text += line + "\n";
  }
  const std::string hip = dir.Write("c.dat", text);
  const std::string gaia =
      dir.Write("g.csv", "source_id,ra,dec,parallax,phot_g_mean_mag\n7,20,5,1,5\n");
  const std::string bare = dir.Write("b.csv", "ra,dec,parallax,phot_g_mean_mag\n30,5,1,5\n");
  // Ids holds one entry for each star, with "" for a row that has no identifier, and is left empty
  // when no input has any. Kind stays Hip only if all the inputs are HIPPARCOS; a Gaia table or
  // one without identifiers makes it None.
  const struct {
    std::vector<std::string> Paths;
    std::vector<std::string> Ids;
    CatalogIdKind Kind;
  } cases[] = {
      {{hip, hip}, {"11", "333", "11", "333"}, CatalogIdKind::Hip},
      {{hip, gaia}, {"11", "333", "7"}, CatalogIdKind::None},
      {{bare, hip}, {"", "11", "333"}, CatalogIdKind::None},
      {{gaia, bare, gaia}, {"7", "", "7"}, CatalogIdKind::None},
      {{bare, bare}, {}, CatalogIdKind::None},
  };
  for (const auto& c : cases) {
    const StarTable t = ReadInputs(c.Paths, kGaiaColumns, kWide, MemoryBudget(1ull << 30));
    // The larger of the two sizes covers the last case: two bare tables give no identifiers, but
    // still one star each, so 2 are expected.
    EXPECT_EQ(t.Stars.Size(), std::max(c.Ids.size(), c.Paths.size())) << c.Paths[0];
    if (!c.Ids.empty()) {
      EXPECT_EQ(testing::IdsOf(t), c.Ids) << c.Paths[0];
    }
    EXPECT_EQ(HasIds(t), !c.Ids.empty()) << c.Paths[0];
    EXPECT_EQ(t.IdKind, c.Kind) << c.Paths[0];
  }
}

TEST(CatalogScanWithIds, TheRealExcerptAsTheViewerReadsIt) {
  const std::string path =
      (std::filesystem::path(SIDERALUX_SHARED_DATA) / "hip_main_bright.dat.gz").string();
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
  for (const FieldOfView& fov : {kWide, kOrion}) {
    const BothScans b = ScanBoth(path, fov, MemoryBudget(1ull << 32));
    ExpectSameStars(b.ToolStars, b.ViewerStars);
    EXPECT_EQ(b.Kind, CatalogIdKind::Hip);
  }
  // Betelgeuse is HIP 27989.
  const StarTable t = ScanCatalogTable(path, kOrion, MemoryBudget(1ull << 32));
  const std::vector<TStar> stars = testing::StarsOf(t.Stars);
  const std::vector<std::string> ids = testing::IdsOf(t);
  bool found = false;
  // Stars and identifiers are matched by index, so a shift between them would give 27989 the
  // position of another star and fail the check between 88.7 and 88.8 degrees.
  for (std::size_t i = 0; i < stars.size(); ++i)
    if (ids[i] == "27989") found = stars[i].RA > 88.7 && stars[i].RA < 88.8;
  EXPECT_TRUE(found);
}

TEST(ReadCsvTable, AGaiaExportWithNullsQuotesAndOtherColumns) {
  testing::ScratchDir dir;
  const std::string path =
      dir.Write("gaia.csv",
                "source_id,\"ra\",dec,parallax,phot_g_mean_mag,note\r\n"
                "1,83.8,-5.4,2.5,4.25,\"a, quoted\"\r\n"
                "2,84.0,-5.5,,5.5,\r\n"   // no parallax: 0
                "3,84.1,-5.6,1.0,,x\r\n"  // no magnitude: 0, which the keep rule refuses
                "4,200,-5.6,1.0,3,x\r\n"  // outside the field
                "\r\n"
                "5,  84.2 ,-5.7,1e-1,9.99,x\r\n");  // blanks around a number
  const FieldOfView fov{.RAMin = 80, .RAMax = 90, .DecMin = -10, .DecMax = 0, .LimitMag = 10};
  const StarTable t = ReadCsvTable(path, kGaiaColumns, fov, MemoryBudget(1ull << 30));
  const std::vector<TStar> stars = testing::StarsOf(t.Stars);
  // Of the five rows with data only 1, 2 and 5 are kept, so stars[2] is the row with the blanks
  // around its number. The empty line in between is neither a row nor an error.
  ASSERT_EQ(stars.size(), 3u);
  EXPECT_EQ(stars[0].Magnitude, 4.25);
  EXPECT_EQ(stars[1].Parallax, 0);
  EXPECT_EQ(stars[2].RA, 84.2);
  EXPECT_EQ(stars[2].Parallax, 0.1);
  EXPECT_TRUE(t.Ids == (std::vector<std::string>{"1", "2", "5"}));  // source_id
  // The table's view is the field that was asked for, not the extent of the stars found.
  EXPECT_EQ(t.View.RAMin, 80);
}

TEST(ReadCsvTable, SaysWhatIsWrongAndWhere) {
  testing::ScratchDir dir;
  const struct {
    const char* Text;
    const char* Says;
  } cases[] = {
      {"ra,dec,parallax\n1,2,3\n", "no column \"phot_g_mean_mag\""},
      {"ra,dec,parallax,phot_g_mean_mag\n1,2,3,4\n1,2,three,4\n",
       "line 3, column \"parallax\": \"three\" is no number"},
      {"ra,dec,parallax,phot_g_mean_mag\n1,2\n", "line 2 has no column \"parallax\""},
      {"", "no header line"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Write("bad.csv", c.Text);
    try {
      ReadCsvTable(path, kGaiaColumns, kWide, MemoryBudget(1ull << 30));
      ADD_FAILURE() << "accepted: " << c.Text;
    } catch (const CliError& e) {
      EXPECT_EQ(e.Status, kExitFailed);
      // Each message must name the file as well as the fault, so that a failure among several
      // inputs can be traced.
      EXPECT_NE(std::string(e.what()).find(path + ": "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
    }
  }
}

TEST(ReadFitsTable, TheRowsOfTheFirstTableByColumnName) {
  testing::ScratchDir dir;
  StarTable written;
  written.Stars.BeginStarList();
  // The values stay inside kWide: right ascension from 0.5 to 359.5, declination from -45 to
  // -22.75, magnitude from 1 to 8. All 100000 rows are therefore kept, and the result can be
  // compared with the whole of what was written.
  for (int i = 0; i < 100000; ++i)  // more rows than one read
    written.Stars.AppendStar(TStar(i % 360 + 0.5, -45 + i % 90 * 0.25, i * 0.001, 1 + i % 8));
  written.Stars.DropListHeader();
  const std::vector<std::uint8_t> bytes = FitsBytes(written);
  // The length is passed with the pointer because FITS bytes contain zeros, at which a plain C
  // string would end.
  const std::string path = dir.Write(
      "t.fits", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Column names are matched without regard to case, as FITS readers do.
  const StarTable t =
      ReadFitsTable(path, {"ra", "DEC", "Parallax", "magnitude"}, kWide, MemoryBudget(1ull << 32));
  ExpectSameStars(testing::StarsOf(t.Stars), testing::StarsOf(written.Stars));
  EXPECT_THROW(
      ReadFitsTable(path, {"ra", "dec", "plx", "magnitude"}, kWide, MemoryBudget(1ull << 32)),
      CliError);
  // The name gives no hint here, so the kind has to be found from the content.
  EXPECT_EQ(InputKindOf(dir.Write(
                "no_extension",
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))),
            InputKind::FitsTable);
}

TEST(ReadFitsTable, ACompressedFileLargerThanTheMemoryIsRefusedBeforeItIsInflated) {
  testing::ScratchDir dir;
  StarTable written;
  written.Stars.BeginStarList();
  for (int i = 0; i < 20000; ++i) written.Stars.AppendStar(TStar(10 + i % 300, 5, 1, 4));
  written.Stars.DropListHeader();
  const std::vector<std::uint8_t> bytes = FitsBytes(written);
  const std::string fits = dir.Write(
      "t.fits", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // The compressed file is moved back to its .fits name, so the name does not show that it is
  // gzip.
  ASSERT_EQ(std::system(("gzip -S .gz -f " + fits + " && mv " + fits + ".gz " + fits).c_str()), 0);
  // Under the limit cfitsio reads it as it is; over it the file is refused, naming the limit.
  EXPECT_EQ(
      ReadFitsTable(fits, {"RA", "Dec", "Parallax", "Magnitude"}, kWide, MemoryBudget(1ull << 30))
          .Stars.Size(),
      20000u);
  try {
    // The limit is one byte less than the inflated size, the closest case that must be refused.
    // The Gaia column names are not those of this file, so the expected message also shows that
    // memory is checked before the columns are looked up.
    ReadFitsTable(fits, kGaiaColumns, kWide, MemoryBudget(bytes.size() - 1));
    ADD_FAILURE() << "inflated";
  } catch (const CliError& e) {
    EXPECT_EQ(std::string(e.what()),
              fits + ": the compressed file holds more than the memory allows (over " +
                  std::to_string(bytes.size() - 1) + " bytes; see SIDERALUX_MEMORY_LIMIT)");
  }
}

TEST(ReadInput, AMissingFileIsAFailureNamingIt) {
  // One path for each kind of input: catalogue, CSV, FITS and star file. Each reader must give the
  // same wording, with the path in front.
  for (const std::string path : {"/nonexistent/cat.dat", "/nonexistent/t.csv",
                                 "/nonexistent/t.fits", "/nonexistent/s.slx"}) {
    try {
      ReadInput(path, kGaiaColumns, kWide, MemoryBudget(1ull << 30));
      ADD_FAILURE() << path;
    } catch (const CliError& e) {
      EXPECT_EQ(e.Status, kExitFailed);
      EXPECT_EQ(std::string(e.what()), path + ": No such file or directory");
    }
  }
}

TEST(StarFileRows, ThePiecesHoldTheLoadedStarsAndAFileCutMeanwhileFails) {
  testing::ScratchDir dir;
  // Two pieces, the second ending in a short block of 100 bytes; any bytes at all.
  std::mt19937 random(11);
  // After the header come kPieceRows + 5 whole blocks and 100 bytes more. The first piece takes
  // kPieceRows rows, and the second takes the rest.
  std::string bytes(kHeaderSize + (RowSource::kPieceRows + 5) * kBlockSize + 100, '\0');
  // Random bytes can form any double, NaN among them, which is why the values are compared by
  // their bits below.
  for (char& b : bytes) b = static_cast<char>(random());
  const std::string path = dir.Write("s.slx", bytes);
  const StarTable loaded = LoadStarFileTable(path, MemoryBudget(1ull << 32));
  const std::vector<TStar> want = testing::StarsOf(loaded.Stars);
  const StarFileRows rows(path);
  EXPECT_EQ(testing::Bits(rows.View().RAMin), testing::Bits(loaded.View.RAMin));
  EXPECT_EQ(testing::Bits(rows.View().LimitMag), testing::Bits(loaded.View.LimitMag));
  ASSERT_EQ(rows.Rows(), want.size());
  ASSERT_EQ(rows.Pieces(), 2u);
  RowScratch scratch;
  std::size_t n = 0;
  for (std::size_t i = 0; i < rows.Pieces(); ++i) {
    const RowPiece piece = rows.Piece(i, scratch);
    // A piece's Index is the row number of its first star, so it must equal the rows counted so
    // far, with no gap or overlap between pieces.
    ASSERT_EQ(piece.Index, n);
    for (std::size_t k = 0; k < piece.Count; ++k, ++n) {
      const TStar& got = piece.First[k];
      const TStar& w = want[n];
      ASSERT_EQ(testing::Bits(got.RA), testing::Bits(w.RA)) << n;
      ASSERT_EQ(testing::Bits(got.Dec), testing::Bits(w.Dec)) << n;
      ASSERT_EQ(testing::Bits(got.Parallax), testing::Bits(w.Parallax)) << n;
      ASSERT_EQ(testing::Bits(got.Magnitude), testing::Bits(w.Magnitude)) << n;
    }
  }
  EXPECT_EQ(n, want.size());
  // The file is cut to ten blocks while rows is still in use, so the second piece now lies past
  // its end. Reading it must fail with a message, not return old or partial rows.
  std::filesystem::resize_file(path, kHeaderSize + 10 * kBlockSize);
  try {
    rows.Piece(1, scratch);
    ADD_FAILURE() << "a piece beyond the file's new end was read";
  } catch (const CliError& e) {
    EXPECT_EQ(std::string(e.what()), path + ": the file changed size while it was read");
  }
}

}  // namespace
}  // namespace slx
