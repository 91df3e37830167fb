// Hostile inputs through the real commands: catalogues and star data files of junk, of absurd
// lengths and of every short length, names that carry control characters and escape sequences,
// and disks that cannot take a save. Each ends in a clear message or a clean result; nothing held
// in memory or on disk is lost, and no control character ever reaches the screen.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "app/catalog/catalog_commands.h"
#include "app/catalog/catalog_test_util.h"
#include "app/commands.h"
#include "app/datafile/datafile_commands.h"
#include "app/datafile/datafile_test_util.h"
#include "core/float48.h"
#include "core/star_file_format.h"
#include "core/star_file_save.h"
#include "tui/input_events.h"

namespace slx::testing {
namespace {

namespace fs = std::filesystem;
using datafile::Bytes;
using datafile::ReadBytes;
using datafile::Trim;
using datafile::WorkDir;
using datafile::WriteBytes;

constexpr std::uint64_t kPlenty = std::uint64_t{1} << 30;

// ---- helpers ----------------------------------------------------------------------------------

std::string RandomText(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

Bytes RandomBytes(std::size_t n, std::uint64_t seed) {
  const std::string text = RandomText(n, seed);
  return Bytes(text.begin(), text.end());
}

// Text shaped like a catalogue, but noise: lines of random length (many shorter than the
// columns the scan reads) made of digits, signs, points, blanks and bars, ended by CR LF, LF or
// CR at random; about one line in four is a well-formed star line inside the default field,
// of a magnitude from -2 to 12.
std::string CatalogueNoise(std::size_t bytes, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  static constexpr char kAlphabet[] = "0123456789  +-.|E";
  static constexpr const char* kEnds[] = {"\r\n", "\n", "\r"};
  std::string out;
  out.reserve(bytes + 1024);
  while (out.size() < bytes) {
    if (random() % 4 == 0) {
      LineFields f;
      char ra[16], dec[16], vt[8];
      std::snprintf(ra, sizeof ra, "%012.8f", 0.5 + static_cast<double>(random() % 35900) / 100);
      std::snprintf(dec, sizeof dec, "%+012.8f",
                    static_cast<double>(random() % 17900) / 100 - 89.5);
      std::snprintf(vt, sizeof vt, "%6.3f", static_cast<double>(random() % 1400) / 100 - 2);
      f.ra = ra;
      f.dec = dec;
      f.vt = vt;
      f.length = 200 + random() % 300;  // some lines end before the magnitude columns
      out += MakeLine(f);
    } else {
      const std::size_t len = random() % 500;
      for (std::size_t i = 0; i < len; ++i)
        out.push_back(kAlphabet[random() % (sizeof kAlphabet - 1)]);
    }
    out += kEnds[random() % 3];
  }
  return out;
}

// A catalogue line holding a star that the default field keeps.
std::string KeptLine(const char* ra) {
  LineFields f;
  f.ra = ra;
  f.length = 450;
  return MakeLine(f);
}

// The number in "Data byla načtena, nalezeno N vyhovujících položek" on the screen, or -1.
std::int64_t CountShown(const AppHarness& h) {
  for (const std::string& row : h.Rows()) {
    const auto at = row.find("nalezeno ");
    if (at == std::string::npos) continue;
    std::size_t end = at + 9;
    while (end < row.size() && row[end] >= '0' && row[end] <= '9') ++end;
    if (end > at + 9) return std::stoll(row.substr(at + 9, end - at - 9));
  }
  return -1;
}

// No cell holds a C0 or C1 control character or DEL: nothing can reach the terminal raw.
void ExpectNoControlCells(AppHarness& h) {
  const TScreen& s = h.Backend().Screen();
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      const char32_t ch = s.At(x, y).Ch;
      ASSERT_FALSE(ch < 0x20 || (ch >= 0x7F && ch < 0xA0))
          << "control character " << static_cast<unsigned>(ch) << " at " << x << "," << y << "\n"
          << h.Dump();
    }
}

struct StarValues {
  double Ra, Dec, Parallax, Magnitude;
  friend bool operator==(const StarValues&, const StarValues&) = default;
};

std::vector<StarValues> Values(const TStarList& list) {
  std::vector<StarValues> out;
  list.ForEach([&](const TStar& s) { out.push_back({s.RA, s.Dec, s.Parallax, s.Magnitude}); });
  return out;
}

// ---- catalogues -------------------------------------------------------------------------------

struct CatalogCase {
  const char* Name;
  std::function<void(const CatalogDrive&)> Make;  // what stands at CATS/hip_main.dat
  const char* OpenError = "";  // the reason the open is refused with, or "" when it opens
  std::int64_t Count = -1;     // the stars the scan keeps; -1: not known beforehand
  friend void PrintTo(const CatalogCase& c, std::ostream* os) { *os << c.Name; }
};

class HostileCatalogues : public ::testing::TestWithParam<CatalogCase> {};

TEST_P(HostileCatalogues, OpenOrScanEndsCleanly) {
  const CatalogCase& c = GetParam();
  AppHarness h;
  CatalogDrive d;
  c.Make(d);
  d.MapTo(h, 'D', /*cdrom=*/true);
  h.State().CatalogName = "earlier";
  h.State().View = FieldOfView{1, 2, 3, 4, 5};
  std::int64_t shown = -1;

  OpenWithDefaults(h);
  if (*c.OpenError) {
    h.Check([&] {
       EXPECT_TRUE(h.Shows("Soubor nelze otevřít:")) << h.Dump();
       EXPECT_TRUE(h.Shows(c.OpenError)) << h.Dump();
       ExpectNoControlCells(h);
     })
        .Key(kbEnter)
        .Check([&] {
          EXPECT_FALSE(h.Shows("Error")) << h.Dump();
          EXPECT_TRUE(h.Enabled(cmOpenCatalog));
          EXPECT_TRUE(h.Enabled(cmLoadData));
        });
  } else {
    ReadWithDefaults(h)
        .Check([&] {
          EXPECT_TRUE(h.Shows("Information")) << h.Dump();
          shown = CountShown(h);
          ExpectNoControlCells(h);
        })
        .Key(kbEnter)
        .Check([&] {
          EXPECT_TRUE(h.Enabled(cmShow2D));
          EXPECT_FALSE(h.Enabled(cmReadCatalog));
        });
  }
  h.Key(kbAltX);
  h.Run();

  const SkyState& s = h.State();
  if (*c.OpenError) {
    EXPECT_FALSE(s.CatalogOpen);
    EXPECT_EQ(s.CatalogFile, nullptr);
    EXPECT_EQ(s.CatalogName, "earlier");
    EXPECT_EQ(s.StarList.State(), ListState::Empty);
    EXPECT_FALSE(s.DataLoaded);
    EXPECT_EQ(s.View.RAMin, 1);
    return;
  }
  EXPECT_TRUE(s.CatalogOpen);
  EXPECT_TRUE(s.DataLoaded);
  EXPECT_EQ(s.StarList.State(), ListState::Stars);
  EXPECT_EQ(shown, static_cast<std::int64_t>(s.StarList.Size()));
  EXPECT_EQ(s.StarCount, static_cast<std::int64_t>(s.StarList.Size()));
  if (c.Count >= 0) {
    EXPECT_EQ(shown, c.Count);
  }
  // Whatever the junk held, only stars strictly inside the default field were kept.
  s.StarList.ForEach([&](const TStar& star) {
    EXPECT_TRUE(star.RA > 0 && star.RA < 360) << star.RA;
    EXPECT_TRUE(star.Dec > -90 && star.Dec < 90) << star.Dec;
    EXPECT_TRUE(star.Magnitude < 10 && star.Magnitude != 0) << star.Magnitude;
  });
}

std::string TenMegabytesOfLine(std::uint64_t seed) {
  std::string filler = RandomText(10u << 20, seed);
  for (char& ch : filler)
    if (ch == '\r' || ch == '\n' || ch == 26) ch = 'x';
  return filler;
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileCatalogues,
    ::testing::Values(
        CatalogCase{"Empty", [](const CatalogDrive& d) { d.Put("hip_main.dat", ""); }, "", 0},
        CatalogCase{"RandomBytes",  // ends at the first Ctrl-Z, as a catalogue does
                    [](const CatalogDrive& d) { d.Put("hip_main.dat", RandomText(1u << 20, 1)); }},
        CatalogCase{"OneLineOfTenMegabytes",
                    [](const CatalogDrive& d) {
                      d.Put("hip_main.dat", KeptLine("123.00000000") + TenMegabytesOfLine(3));
                    },
                    "", 1},
        CatalogCase{"TenMegabyteLineAmongShortOnes",  // the scan's pieces meet inside it
                    [](const CatalogDrive& d) {
                      const std::string many = ManyKeptText(6000);
                      d.Put("hip_main.dat", many + KeptLine("123.00000000") +
                                                TenMegabytesOfLine(4) + "\r\n" + many);
                    },
                    "", 12001},
        CatalogCase{"ADirectory",
                    [](const CatalogDrive& d) {
                      fs::create_directories(d.Cats() / "hip_main.dat" / "inside");
                    },
                    "je to adresář"},
        CatalogCase{"ALinkToADevice",
                    [](const CatalogDrive& d) {
                      fs::create_directories(d.Cats());
                      fs::create_symlink("/dev/zero", d.Cats() / "hip_main.dat");
                    },
                    "není to obyčejný soubor"},
        CatalogCase{"ASocket",  // which no open takes: refused as what it is
                    [](const CatalogDrive& d) {
                      fs::create_directories(d.Cats());
                      ::close(BindSocket(d.Cats() / "hip_main.dat"));
                    },
                    "není to obyčejný soubor"},
        CatalogCase{"ADanglingLink",
                    [](const CatalogDrive& d) {
                      fs::create_directories(d.Cats());
                      fs::create_symlink("gone", d.Cats() / "hip_main.dat");
                    },
                    "soubor neexistuje"}),
    [](const auto& p) { return std::string(p.param.Name); });

// Random bytes with no Ctrl-Z among them: read to their end.
std::string RandomTextWithoutCtrlZ(std::size_t n, std::uint64_t seed) {
  std::string text = RandomText(n, seed);
  for (char& ch : text)
    if (ch == 26) ch = 27;
  return text;
}

// The plain file is cut into pieces scanned in parallel; the compressed copy is read as one
// stream. Both must keep the same stars in the same order, whatever the noise, and only stars
// inside the field.
TEST(HostileCatalogues, NoiseKeepsTheSameStarsPlainAndCompressed) {
  for (const auto& [name, text] :
       {std::pair{"CatalogueNoise", CatalogueNoise(20u << 20, 5)},
        std::pair{"RandomBytes", RandomTextWithoutCtrlZ(20u << 20, 6)}}) {
    SCOPED_TRACE(name);
    std::vector<std::vector<StarValues>> kept;
    for (const bool gzip : {false, true}) {
      AppHarness h;
      CatalogDrive d;
      if (gzip) {
        d.Put("hip_main.dat.gz", Gzip(text, 1));
      } else {
        d.Put("hip_main.dat", text);
      }
      d.MapTo(h, 'D', true);
      OpenWithDefaults(h);
      ReadWithDefaults(h).Key(kbEnter).Key(kbAltX);
      h.Run();
      ASSERT_TRUE(h.State().DataLoaded);
      ASSERT_EQ(h.State().CatalogFile->IsGzip(), gzip);
      kept.push_back(Values(h.State().StarList));
    }
    if (std::string(name) == "CatalogueNoise") {
      EXPECT_GT(kept[0].size(), 1000u);
    }
    EXPECT_EQ(kept[0].size(), kept[1].size());
    EXPECT_TRUE(kept[0] == kept[1]);
    for (const StarValues& star : kept[0]) {
      EXPECT_TRUE(star.Ra > 0 && star.Ra < 360) << star.Ra;
      EXPECT_TRUE(star.Dec > -90 && star.Dec < 90) << star.Dec;
      EXPECT_TRUE(star.Magnitude < 10 && star.Magnitude != 0) << star.Magnitude;
    }
  }
}

// ---- star data files --------------------------------------------------------------------------

const FieldOfView kBefore{1, 2, 3, 4, 5};  // exactly representable in Float48

// What a record made from `block` (1..280 bytes) holds: the values and Reserved bytes it covers,
// zero beyond.
struct ExpectedRecord {
  StarValues Values;
  std::array<std::uint8_t, 256> Reserved{};
};

ExpectedRecord RecordOf(std::span<const std::uint8_t> block) {
  std::array<std::uint8_t, kBlockSize> full{};
  std::copy(block.begin(), block.end(), full.begin());
  ExpectedRecord r;
  r.Values = {DecodeFloat48(full.data()), DecodeFloat48(full.data() + 6),
              DecodeFloat48(full.data() + 12), DecodeFloat48(full.data() + 18)};
  std::copy(full.begin() + kReservedOffset, full.end(), r.Reserved.begin());
  return r;
}

void ExpectRecord(const TStar& star, const ExpectedRecord& want) {
  EXPECT_EQ((StarValues{star.RA, star.Dec, star.Parallax, star.Magnitude}), want.Values);
  const bool all_zero = std::all_of(want.Reserved.begin(), want.Reserved.end(),
                                    [](std::uint8_t b) { return b == 0; });
  if (all_zero) {
    EXPECT_EQ(star.Reserved, nullptr);
  } else {
    ASSERT_NE(star.Reserved, nullptr);
    EXPECT_TRUE(*star.Reserved == want.Reserved);
  }
}

// The field after loading a header of `bytes` (0..30) over `before`: each value the bytes reach
// in full comes from the file; one they reach in part keeps its own bytes beyond them.
FieldOfView FieldAfter(const FieldOfView& before, std::span<const std::uint8_t> bytes) {
  double values[5] = {before.RAMin, before.RAMax, before.DecMin, before.DecMax, before.LimitMag};
  for (std::size_t i = 0; i < 5; ++i) {
    const std::size_t at = 6 * i;
    if (bytes.size() <= at) break;
    Float48Bytes b = EncodeFloat48(values[i]);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                std::min<std::size_t>(6, bytes.size() - at), b.begin());
    values[i] = DecodeFloat48(b);
  }
  return {values[0], values[1], values[2], values[3], values[4]};
}

void ExpectField(const FieldOfView& got, const FieldOfView& want) {
  EXPECT_EQ(got.RAMin, want.RAMin);
  EXPECT_EQ(got.RAMax, want.RAMax);
  EXPECT_EQ(got.DecMin, want.DecMin);
  EXPECT_EQ(got.DecMax, want.DecMax);
  EXPECT_EQ(got.LimitMag, want.LimitMag);
}

// Loads `typed` through the file dialog of a fresh harness (a catalogue opened and closed left a
// header; the field is kBefore); gives the count the closing box showed, -1 when none did.
struct Loaded {
  std::int64_t Shown = -1;
  std::string Error;  // the error box's rows, when one came instead
};

Loaded LoadThroughTheDialog(AppHarness& h, const std::string& typed) {
  Loaded out;
  h.State().StarList.BeginStarList();
  h.State().View = kBefore;
  h.Invoke([](AppContext& c) { LoadData(c); })
      .Type(typed)
      .Key(kbEnter)
      .Check([&] {
        out.Shown = CountShown(h);
        if (h.Shows("Error")) out.Error = h.Dump();
        ExpectNoControlCells(h);
      })
      .Key(kbEnter)
      .Key(kbAltX);
  h.Run();
  return out;
}

TEST(HostileStarFiles, EveryHeaderLengthLoadsAnEmptyListAndTheBytesItHolds) {
  WorkDir dir;
  const Bytes random = RandomBytes(kHeaderSize, 7);
  for (std::size_t n = 0; n <= kHeaderSize; ++n) {
    SCOPED_TRACE(n);
    const Bytes file(random.begin(), random.begin() + static_cast<std::ptrdiff_t>(n));
    WriteBytes(dir.Path("short.slx"), file);
    AppHarness h;
    const Loaded l = LoadThroughTheDialog(h, "short.slx");
    EXPECT_EQ(l.Shown, 0) << l.Error;
    EXPECT_TRUE(h.State().DataLoaded);
    EXPECT_EQ(h.State().StarList.State(), ListState::Stars);
    EXPECT_EQ(h.State().StarList.Size(), 0u);
    ExpectField(h.State().View, FieldAfter(kBefore, file));
    EXPECT_EQ(ReadBytes(dir.Path("short.slx")), file) << "a load never writes";
  }
}

TEST(HostileStarFiles, EveryLengthOfAFinalBlockMakesOneMoreRecord) {
  WorkDir dir;
  const Bytes random = RandomBytes(kHeaderSize + kBlockSize, 8);
  for (std::size_t k = 1; k < kBlockSize; ++k) {
    SCOPED_TRACE(k);
    const Bytes file(random.begin(), random.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + k));
    WriteBytes(dir.Path("piece.slx"), file);
    AppHarness h;
    const Loaded l = LoadThroughTheDialog(h, "piece.slx");
    EXPECT_EQ(l.Shown, 1) << l.Error;
    ASSERT_EQ(h.State().StarList.Size(), 1u);
    ExpectField(h.State().View, FieldAfter(kBefore, std::span(file).first(kHeaderSize)));
    h.State().StarList.ForEach(
        [&](const TStar& s) { ExpectRecord(s, RecordOf(std::span(file).subspan(kHeaderSize))); });
    EXPECT_EQ(ReadBytes(dir.Path("piece.slx")), file);
  }
}

// Random files: every block read in file order, values as the bytes encode them; a save and a
// second load give the very same list, so nothing is lost on the way.
TEST(HostileStarFiles, RandomBytesLoadBlockByBlockAndSurviveASave) {
  struct Case {
    const char* Name;
    std::size_t Size;
  };
  for (const Case& c :
       {Case{"ThreeBlocks", 30 + 3 * 280}, Case{"ThreeAndAPiece", 30 + 3 * 280 + 123},
        Case{"EightMegabytes", (8u << 20) + 7}}) {
    SCOPED_TRACE(c.Name);
    WorkDir dir;
    const Bytes file = RandomBytes(c.Size, 9);
    WriteBytes(dir.Path("noise.slx"), file);
    const std::size_t records = (c.Size - kHeaderSize + kBlockSize - 1) / kBlockSize;

    AppHarness h;
    const Loaded l = LoadThroughTheDialog(h, "noise.slx");
    EXPECT_EQ(l.Shown, static_cast<std::int64_t>(records)) << l.Error;
    ASSERT_EQ(h.State().StarList.Size(), records);
    ExpectField(h.State().View, FieldAfter(kBefore, std::span(file).first(kHeaderSize)));
    std::size_t i = 0;
    h.State().StarList.ForEach([&](const TStar& s) {
      const std::size_t at = kHeaderSize + i * kBlockSize;
      const std::size_t len = std::min(kBlockSize, file.size() - at);
      ExpectRecord(s, RecordOf(std::span(file).subspan(at, len)));
      ++i;
    });
    const std::vector<StarValues> first = Values(h.State().StarList);

    // Saved and loaded again by the program itself.
    AppHarness again;
    again.State().StarList = std::move(h.State().StarList);
    again.State().View = h.State().View;
    again.State().DataLoaded = true;
    again.Invoke([](AppContext& ctx) { SaveData(ctx); }).Type("copy.slx").Key(kbEnter).Key(kbAltX);
    again.Run();
    ASSERT_EQ(fs::file_size(dir.Path("copy.slx")), kHeaderSize + records * kBlockSize);
    AppHarness third;
    EXPECT_EQ(LoadThroughTheDialog(third, "copy.slx").Shown, static_cast<std::int64_t>(records));
    EXPECT_TRUE(Values(third.State().StarList) == first);
    EXPECT_EQ(ReadBytes(dir.Path("noise.slx")), file);
  }
}

// An endless device, a FIFO with bytes waiting and a socket: each refused before anything is
// read from it, the state as it was.
TEST(HostileStarFiles, WhatIsNoRegularFileIsRefusedBeforeItIsRead) {
  WorkDir dir;
  fs::create_symlink("/dev/zero", dir.Path("zero.slx"));
  ASSERT_EQ(::mkfifo(dir.Path("pipe.slx").c_str(), 0600), 0);
  const int writer = ::open(dir.Path("pipe.slx").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const Bytes waiting = RandomBytes(kHeaderSize + kBlockSize, 12);
  ASSERT_EQ(::write(writer, waiting.data(), waiting.size()), static_cast<ssize_t>(waiting.size()));
  ::close(BindSocket(dir.Path("socket.slx")));
  for (const char* name : {"zero.slx", "pipe.slx", "socket.slx"}) {
    SCOPED_TRACE(name);
    AppHarness h;
    const Loaded l = LoadThroughTheDialog(h, name);
    EXPECT_NE(l.Error.find("Soubor nelze otevřít:"), std::string::npos) << l.Error;
    EXPECT_NE(l.Error.find("není to obyčejný soubor"), std::string::npos) << l.Error;
    EXPECT_FALSE(h.State().DataLoaded);
    EXPECT_EQ(h.State().StarList.State(), ListState::HeaderOnly);
    ExpectField(h.State().View, kBefore);
  }
  Bytes left(2 * waiting.size());
  EXPECT_EQ(::read(writer, left.data(), left.size()), static_cast<ssize_t>(waiting.size()))
      << "the load took bytes out of the FIFO";
  ::close(writer);
}

// ---- names with control characters and escape sequences ---------------------------------------

// A star data file of `n` records (RA 10, 11, ...).
void PutStarFile(const fs::path& path, int n) {
  TStarList list;
  list.BeginStarList();
  for (int i = 0; i < n; ++i) list.AppendStar(TStar(10 + i, 5, 1, 3));
  list.DropListHeader();
  ASSERT_TRUE(WriteStarFile(path.string(), {0, 360, -90, 90, 10}, list).Ok());
}

TEST(HostileNames, TheFileDialogAndItsBoxesShowSubstitutesAndLoadTheRightFile) {
  WorkDir root;
  // The directory the dialog shows carries an escape sequence itself.
  const fs::path here = root.Path("dir\x1b[7m");
  fs::create_directory(here);
  fs::current_path(here);
  PutStarFile(here / "a\x1b[2J.slx", 2);
  PutStarFile(here / "b\x1b]0;pwned\x07.slx", 3);
  PutStarFile(here / "c\nline\r.slx", 4);
  const std::string del_and_csi = std::string("d\x7f") + "\u009b" + "31m.slx";  // C1 control
  PutStarFile(here / del_and_csi, 5);
  fs::create_directory(here / "sub\x1b[31m");
  fs::create_symlink("nowhere", here / "e\x1b[5mgone.slx");

  AppHarness h;
  h.State().StarList.BeginStarList();
  std::vector<std::int64_t> counts;
  const auto load_entry = [&](int downs) {
    h.Invoke([](AppContext& c) {
       c.State.DataLoaded = false;
       LoadData(c);
     }).Key(kbTab);  // into the list: "../", "sub…/", then the files
    for (int i = 0; i < downs; ++i) h.Key(kbDown);
    h.Key(kbEnter).Check([&] {
      counts.push_back(CountShown(h));
      ExpectNoControlCells(h);
    });
    h.Key(kbEnter);
  };
  h.Invoke([](AppContext& c) { LoadData(c); })
      .Check([&] {
        ExpectNoControlCells(h);
        EXPECT_TRUE(h.Shows("a\uFFFD[2J.slx")) << h.Dump();
        EXPECT_TRUE(h.Shows("b\uFFFD]0;pwned\uFFFD.slx"));
        EXPECT_TRUE(h.Shows("c\uFFFDline\uFFFD.slx"));
        EXPECT_TRUE(h.Shows("d\uFFFD\uFFFD31m.slx"));
        EXPECT_TRUE(h.Shows("sub\uFFFD[31m/"));
        EXPECT_TRUE(h.Shows("dir\uFFFD[7m/*.SLX")) << "the directory line";
      })
      .Key(kbEsc);
  load_entry(2);  // a…
  load_entry(3);  // b…
  load_entry(4);  // c…
  load_entry(5);  // d…
  // The dangling link: an error box whose name line shows substitutes too.
  h.Invoke([](AppContext& c) {
     c.State.DataLoaded = false;
     LoadData(c);
   }).Key(kbTab);
  for (int i = 0; i < 6; ++i) h.Key(kbDown);
  h.Key(kbEnter)
      .Check([&] {
        ExpectNoControlCells(h);
        EXPECT_TRUE(h.Shows("Soubor nelze otevřít:")) << h.Dump();
        EXPECT_TRUE(h.Shows("\uFFFD[5mgone.slx")) << h.Dump();
        EXPECT_TRUE(h.Shows("soubor neexistuje"));
      })
      .Key(kbEnter)
      .Key(kbAltX);
  h.Run();
  fs::current_path(root.Path());
  EXPECT_EQ(counts, (std::vector<std::int64_t>{2, 3, 4, 5}));
  // The failed load kept the last list.
  EXPECT_EQ(h.State().StarList.Size(), 5u);
}

TEST(HostileNames, TheCatalogueErrorBoxShowsADriveDirectoryWithSubstitutes) {
  struct Case {
    const char* Name;
    const char* Directory;  // below a scratch directory
  };
  for (const Case& c : {Case{"Escape", "cd\x1b[2J\x1b]0;x\x07"}, Case{"LineBreaks", "cd\nrom\r"}}) {
    SCOPED_TRACE(c.Name);
    ScratchDir scratch;
    const fs::path drive = scratch.Path() / c.Directory;
    fs::create_directories(drive / "CATS");  // holds no catalogue
    AppHarness h;
    h.Context().Drives.Set('D', drive.string(), true);
    OpenWithDefaults(h)
        .Check([&] {
          ExpectNoControlCells(h);
          // Every line of the box is there: heading, DOS path, the whole Linux path, reason.
          const std::vector<std::string> lines = h.MessageBoxLines();
          ASSERT_GE(lines.size(), 4u) << h.Dump();
          EXPECT_EQ(lines.front(), "Soubor nelze otevřít:");
          EXPECT_EQ(lines[1], "D:\\CATS\\hip_main.dat");
          std::string path;
          for (std::size_t i = 2; i + 1 < lines.size(); ++i) path += lines[i];
          std::u32string visible = DecodeUtf8((drive / "CATS" / "hip_main.dat").string());
          for (char32_t& ch : visible) ch = VisibleChar(ch);
          EXPECT_EQ(path, EncodeUtf8(visible));
          EXPECT_EQ(lines.back(), "soubor neexistuje") << h.Dump();
        })
        .Key(kbEnter)
        .Key(kbAltX);
    h.Run();
    EXPECT_FALSE(h.State().CatalogOpen);
  }
}

// ---- disks that cannot take a save ------------------------------------------------------------

constexpr int kSavedStars = 4000;  // 1.1 MB

void PrepareSave(AppHarness& h) {
  datafile::PutStars(h.State(), kSavedStars);
  h.State().View = FieldOfView{0, 360, -90, 90, 10};
}

struct SaveRun {
  SaveOutcome Outcome{};
  std::string Reason;  // the last text line of the error box
};

SaveRun SaveAs(AppHarness& h, const std::string& name) {
  SaveRun run;
  h.Invoke([&](AppContext& c) { run.Outcome = SaveData(c); })
      .Type(name)
      .Key(kbEnter)
      .Check([&] {
        EXPECT_TRUE(h.Shows("Soubor nelze uložit:")) << h.Dump();
        run.Reason =
            Trim(h.Text(datafile::kBoxText.x, datafile::kBoxText.y + 2, datafile::kBoxTextWidth));
      })
      .Key(kbEnter)
      .Check([&] { EXPECT_FALSE(h.Shows("Error")); })
      .Key(kbAltX);
  h.Run();
  return run;
}

void ExpectDataKept(AppHarness& h) {
  EXPECT_TRUE(h.State().DataLoaded);
  EXPECT_EQ(h.State().StarList.Size(), static_cast<std::size_t>(kSavedStars));
}

std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HostileSaves, ALinkToTheFullDeviceIsRefusedAndStaysALink) {
  struct stat before {};
  if (::stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode))
    GTEST_SKIP() << "no /dev/full here";
  WorkDir dir;
  fs::create_symlink("/dev/full", dir.Path("full.slx"));
  for (const std::string name : {"full.slx", "/dev/full"}) {
    SCOPED_TRACE(name);
    AppHarness h;
    PrepareSave(h);
    const SaveRun run = SaveAs(h, name);
    EXPECT_EQ(run.Outcome, SaveOutcome::Failed);
    // A device is never replaced by a file: the save does not write to it at all.
    EXPECT_EQ(run.Reason, "není to obyčejný soubor");
    ExpectDataKept(h);
    EXPECT_TRUE(fs::is_symlink(dir.Path("full.slx")));
    EXPECT_EQ(fs::read_symlink(dir.Path("full.slx")), "/dev/full");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"full.slx"});
    struct stat after {};
    ASSERT_EQ(::stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
  }
}

// A link that leads nowhere is not replaced by a file, and no file appears where it points.
TEST(HostileSaves, ADanglingLinkIsRefusedAndStaysALink) {
  WorkDir dir;
  fs::create_symlink("nowhere.slx", dir.Path("gone.slx"));
  AppHarness h;
  PrepareSave(h);
  const SaveRun run = SaveAs(h, "gone.slx");
  EXPECT_EQ(run.Outcome, SaveOutcome::Failed);
  EXPECT_EQ(run.Reason, "odkaz nikam nevede");
  ExpectDataKept(h);
  EXPECT_TRUE(fs::is_symlink(dir.Path("gone.slx")));
  EXPECT_EQ(fs::read_symlink(dir.Path("gone.slx")), "nowhere.slx");
  EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"gone.slx"});
}

// The file size limit (ulimit -f) met in the middle of the save: the write that crosses it stores
// only what fits, the next one fails with EFBIG. Told as its own reason, not as a full disk.
TEST(HostileSaves, AFileSizeLimitDuringTheSaveKeepsTheOldFile) {
  WorkDir dir;
  const Bytes old = RandomBytes(1000, 10);
  WriteBytes(dir.Path("old.slx"), old);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = rlim_t{100} * 1024;
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < small.rlim_cur)
    GTEST_SKIP() << "the file size limit is already lower";
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  struct Restore {
    rlimit Limit;
    void (*Handler)(int);
    ~Restore() {
      ::setrlimit(RLIMIT_FSIZE, &Limit);
      std::signal(SIGXFSZ, Handler);
    }
  } restore{saved, old_handler};

  AppHarness h;
  PrepareSave(h);
  const SaveRun run = SaveAs(h, "old.slx");
  EXPECT_EQ(run.Outcome, SaveOutcome::Failed);
  EXPECT_EQ(run.Reason, "soubor je příliš velký");
  ExpectDataKept(h);
  EXPECT_EQ(ReadBytes(dir.Path("old.slx")), old);
  EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"old.slx"}) << "no temporary file left";
}

// ---- permissions --------------------------------------------------------------------------------

constexpr uid_t kNobody = 65534;

// Runs `body` as the unprivileged user 65534 (group 65534, and the supplementary `groups`) in a
// child process when the tests run as root, so that permissions bite here as they do for a
// user; run as anyone else, calls it directly.
void AsUnprivileged(const std::function<void()>& body, const std::vector<gid_t>& groups = {}) {
  if (::geteuid() != 0) {
    body();
    return;
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(kNobody) != 0 ||
            ::setuid(kNobody) != 0)
          std::_Exit(2);
        body();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

void OpenToAll(const fs::path& p, fs::perms perms = fs::perms(0755)) { fs::permissions(p, perms); }

TEST(HostilePermissions, AnUnreadableCatalogueOrCatalogueFolderIsRefused) {
  struct Case {
    const char* Name;
    fs::perms File, Folder;  // of CATS/hip_main.dat and of CATS
  };
  for (const Case& c : {Case{"File", fs::perms::none, fs::perms(0755)},
                        Case{"Folder", fs::perms(0644), fs::perms::none}}) {
    SCOPED_TRACE(c.Name);
    CatalogDrive d;
    const std::string file = d.Put("hip_main.dat", CatalogText(kSky));
    OpenToAll(d.Root());
    fs::permissions(file, c.File);
    fs::permissions(d.Cats(), c.Folder);
    AsUnprivileged([&] {
      AppHarness h;
      d.MapTo(h, 'D', true);
      h.State().CatalogName = "earlier";
      OpenWithDefaults(h)
          .Check([&] {
            EXPECT_TRUE(h.Shows("Soubor nelze otevřít:")) << h.Dump();
            EXPECT_TRUE(h.Shows("přístup odepřen")) << h.Dump();
          })
          .Key(kbEnter)
          .Key(kbAltX);
      h.Run();
      EXPECT_FALSE(h.State().CatalogOpen);
      EXPECT_EQ(h.State().CatalogName, "earlier");
      EXPECT_EQ(h.State().StarList.State(), ListState::Empty);
    });
    fs::permissions(d.Cats(), fs::perms(0755));
  }
}

TEST(HostilePermissions, AnUnreadableStarFileIsRefusedAndNothingChanges) {
  WorkDir dir;
  OpenToAll(dir.Path());
  PutStarFile(dir.Path("locked.slx"), 3);
  fs::permissions(dir.Path("locked.slx"), fs::perms::none);
  AsUnprivileged([&] {
    AppHarness h;
    const Loaded l = LoadThroughTheDialog(h, "locked.slx");
    EXPECT_NE(l.Error.find("Soubor nelze otevřít:"), std::string::npos) << l.Error;
    EXPECT_NE(l.Error.find("přístup odepřen"), std::string::npos) << l.Error;
    EXPECT_FALSE(h.State().DataLoaded);
    EXPECT_EQ(h.State().StarList.State(), ListState::HeaderOnly);
    ExpectField(h.State().View, kBefore);
  });
}

// A read-only file and a directory that may not be written: refused, the file and the folder as
// they were, the stars still in memory.
TEST(HostilePermissions, SavesWhereNoWriteIsAllowedAreRefused) {
  struct Case {
    const char* Name;
    const char* Typed;
    fs::perms Folder;
  };
  for (const Case& c : {Case{"ReadOnlyFile", "old.slx", fs::perms(0755)},
                        Case{"ReadOnlyFolder", "new.slx", fs::perms(0555)}}) {
    SCOPED_TRACE(c.Name);
    WorkDir dir;
    const Bytes old = RandomBytes(500, 11);
    WriteBytes(dir.Path("old.slx"), old);
    fs::permissions(dir.Path("old.slx"), fs::perms(0444));
    OpenToAll(dir.Path(), c.Folder);
    AsUnprivileged([&] {
      AppHarness h;
      PrepareSave(h);
      const SaveRun run = SaveAs(h, c.Typed);
      EXPECT_EQ(run.Outcome, SaveOutcome::Failed);
      EXPECT_EQ(run.Reason, "přístup odepřen");
      ExpectDataKept(h);
      // Here: as root, the child makes a directory of its own.
      EXPECT_EQ(ReadBytes(dir.Path("old.slx")), old);
      EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"old.slx"});
    });
    fs::permissions(dir.Path(), fs::perms(0755));
  }
}

// Files the user may write where a rename could not keep them as they are: in a directory the
// user may not write, another member's file in a group-shared directory, another user's file in
// a sticky directory. Each save goes through and the file keeps its owner, group, mode and
// inode: the owner can still read what the group saved.
TEST(HostilePermissions, SavesKeepTheFileItsOwnerAndGroupWhereARenameCouldNot) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  constexpr uid_t kOwner = 1234;
  constexpr gid_t kShared = 4343;
  struct Case {
    const char* Name;
    uid_t Owner;
    gid_t Group;
    mode_t FileMode;
    gid_t FolderGroup;  // the folder belongs to root
    mode_t FolderMode;
  };
  const Case cases[] = {{"FolderNotWritable", kNobody, kNobody, 0644, 0, 0755},
                        {"GroupSharedFolder", kOwner, kShared, 0660, kShared, 02775},
                        {"StickyFolder", kOwner, kShared, 0660, 0, 01777}};
  ScratchDir reference_dir;
  const fs::path reference = reference_dir.Path() / "reference.slx";
  {
    AppHarness r;
    PrepareSave(r);
    ASSERT_TRUE(WriteStarFile(reference.string(), r.State().View, r.State().StarList).Ok());
  }
  const Bytes expected = ReadBytes(reference);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WorkDir dir;
    WriteBytes(dir.Path("old.slx"), RandomBytes(500, 13));
    ASSERT_EQ(::chown(dir.Path("old.slx").c_str(), c.Owner, c.Group), 0);
    ASSERT_EQ(::chmod(dir.Path("old.slx").c_str(), c.FileMode), 0);
    ASSERT_EQ(::chown(dir.Path().c_str(), 0, c.FolderGroup), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), c.FolderMode), 0);
    struct stat before {};
    ASSERT_EQ(::stat(dir.Path("old.slx").c_str(), &before), 0);
    // Checked in the child, which makes the directory and the file of its own again.
    AsUnprivileged(
        [&] {
          AppHarness h;
          PrepareSave(h);
          SaveOutcome outcome{};
          h.Invoke([&](AppContext& ctx) { outcome = SaveData(ctx); })
              .Type("old.slx")
              .Key(kbEnter)
              .Check([&] { EXPECT_FALSE(h.Shows("Soubor nelze uložit:")) << h.Dump(); })
              .Key(kbAltX);
          h.Run();
          EXPECT_EQ(outcome, SaveOutcome::Written);
          struct stat after {};
          ASSERT_EQ(::stat(dir.Path("old.slx").c_str(), &after), 0);
          EXPECT_EQ(after.st_uid, c.Owner);
          EXPECT_EQ(after.st_gid, c.Group);
          EXPECT_EQ(after.st_mode & 07777, c.FileMode);
          EXPECT_EQ(after.st_ino, before.st_ino);
          EXPECT_TRUE(ReadBytes(dir.Path("old.slx")) == expected) << "not the new bytes";
          EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"old.slx"});
        },
        {kShared});
    ::chmod(dir.Path().c_str(), 0755);
  }
}

// ---- a screen smaller than 80x25 --------------------------------------------------------------

// Every dialog opens where it fits on a 60x20 screen, or, larger than the desktop, with its top
// left corner on it; and it still answers its keys.
TEST(HostileScreen, DialogsOpenOnASmallDesktop) {
  struct Case {
    const char* Name;
    std::function<void(AppHarness&)> Open;
  };
  const Case cases[] = {
      {"About", [](AppHarness& h) { h.Key(kbAltSpace).Type("o"); }},
      {"Catalogue", [](AppHarness& h) { h.Key(kbAltK).Type("o"); }},
      {"FieldOfView",
       [](AppHarness& h) { OpenWithDefaults(h).Invoke([](AppContext& c) { ReadCatalog(c); }); }},
      {"FileDialog", [](AppHarness& h) { h.Key(kbAltD).Type("n"); }},
      {"Save",
       [](AppHarness& h) {
         h.Invoke([](AppContext& c) { datafile::PutStars(c.State, 1); }).Key(kbAltD).Type("u");
       }},
      {"MessageBox", [](AppHarness& h) {
         h.Invoke([](AppContext& c) { datafile::PutStars(c.State, 1); }).Key(kbAltD).Type("v");
       }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WorkDir dir;
    AppHarness h(kPlenty, 60, 20);
    CatalogDrive d;
    d.Put("hip_main.dat", CatalogText(kSky));
    d.MapTo(h, 'D', true);
    c.Open(h);
    bool checked = false;
    h.Check([&] {
       TDeskTop* desk = h.App().Desktop();
       ASSERT_NE(desk->Current(), nullptr);
       const TRect r = desk->Current()->GetBounds();
       const TPoint size = desk->Size();
       EXPECT_GE(r.a.x, 0) << h.Dump();
       EXPECT_GE(r.a.y, 0);
       EXPECT_TRUE(r.b.x <= size.x || r.a.x == 0) << r.a.x << ".." << r.b.x;
       EXPECT_TRUE(r.b.y <= size.y || r.a.y == 0) << r.a.y << ".." << r.b.y;
       checked = true;
     })
        .Key(kbEsc)
        .Check([&] { EXPECT_EQ(h.App().Desktop()->Current(), nullptr) << h.Dump(); })
        .Key(kbAltX);
    h.Run();
    EXPECT_TRUE(checked);
  }
}

// ---- what a terminal or a user may send ---------------------------------------------------------

// Sequences with numbers far beyond any key or screen cell: no key comes of them, and the text
// after them arrives as typed.
TEST(HostileTerminalInput, OverlongNumbersInSequencesAreHarmless) {
  const std::string huge(40, '9');
  struct Case {
    const char* Name;
    std::string Bytes;
  };
  const Case cases[] = {{"Tilde", "\x1b[" + huge + "~"},
                        {"SgrMouse", "\x1b[<0;" + huge + ";" + huge + "M"},
                        {"SgrRelease", "\x1b[<0;" + huge + ";7m"},
                        {"SgrButton", "\x1b[<" + huge + ";5;5M"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TInputEvents t;
    const std::vector<TEvent> events = t.Feed(c.Bytes + "x", std::chrono::milliseconds(0));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().What, evKeyDown);
    EXPECT_EQ(events.back().CharCode, U'x');
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
      EXPECT_NE(events[i].What, evKeyDown) << "a key out of " << c.Name;
      if (events[i].What & evMouse) {
        EXPECT_GE(events[i].Where.x, -1);
        EXPECT_GE(events[i].Where.y, -1);
      }
    }
  }
}

// Clicks far outside the screen, and far more text than a line takes, while dialogs are open.
TEST(HostileTerminalInput, WildClicksAndFloodsOfTextLeaveTheDialogsWorking) {
  WorkDir dir;
  AppHarness h;
  datafile::PutStars(h.State(), 3);
  const std::string flood(20000, 'A');
  h.Click(1 << 30, 1 << 30)
      .Click(-1000, -1000)
      .Key(kbAltD)
      .Type("u")
      .Click(1 << 30, 5)
      .Click(-7, 10)
      .Type(flood)
      .Check([&] {
        EXPECT_TRUE(h.Shows("Uložit data z paměti do souboru")) << h.Dump();
        EXPECT_TRUE(h.Shows("◄AAAAAAAAAAAA")) << "the line scrolled to its end";
      })
      .Key(kbEnter)
      .Key(kbAltD)
      .Type("v")
      .Type("n")  // keep the data
      .Key(kbAltX);
  h.Run();
  // The line keeps a whole file name, 255 characters; what it could not take it never showed.
  const std::string kept(255, 'A');
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{kept});
  EXPECT_EQ(fs::file_size(dir.Path(kept)), kHeaderSize + 3 * kBlockSize);
  EXPECT_EQ(h.State().StarList.Size(), 3u);
}

}  // namespace
}  // namespace slx::testing
