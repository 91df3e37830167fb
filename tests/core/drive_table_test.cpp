/*
 * Checks how DOS drive letters are mapped to directories and how DOS paths are then found on disk.
 * The first tests feed text straight to the parsers of mappings and mount lists. The TableFixture
 * tests write a mount list into a scratch directory, build a table from it together with the
 * variable and the flags, and compare the result as one string. The ResolveFixture tests lay out
 * small directory trees, map letters onto them and resolve paths against real files. Each test
 * gets its own fixture and scratch directory, so no state passes from one test to the next.
 */
#include "core/drive_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/core_test_util.h"

namespace slx::testing {
namespace {

namespace fs = std::filesystem;

// --- parsing -----------------------------------------------------------------------------------

struct MappingCase {
  const char* Text;
  // Empty when the text must be refused; otherwise the letter is expected in upper case, whatever
  // its case in the text.
  std::optional<DriveMapping> Want;
};

TEST(ParseDriveMapping, TakesOneLetterEqualsAndADirectory) {
  const MappingCase cases[] = {
      {"D=/media/cdrom", DriveMapping{'D', "/media/cdrom"}},
      {"e=/srv/hipparcos", DriveMapping{'E', "/srv/hipparcos"}},
      {"D=a=b", DriveMapping{'D', "a=b"}},  // only the first '=' separates
      {"D=relative/dir", DriveMapping{'D', "relative/dir"}},
      {"D=", std::nullopt},
      {"D", std::nullopt},
      {"", std::nullopt},
      {"1=/x", std::nullopt},
      {"DD=/x", std::nullopt},
      {"D:/x", std::nullopt},
      {"=/x", std::nullopt},
  };
  // The ASSERT leaves the test when only one side holds a value. Past the `continue` both hold
  // one, so the dereferences below are valid.
  for (const MappingCase& c : cases) {
    const auto got = ParseDriveMapping(c.Text);
    ASSERT_EQ(got.has_value(), c.Want.has_value()) << c.Text;
    if (!got) continue;
    EXPECT_EQ(got->Letter, c.Want->Letter) << c.Text;
    EXPECT_EQ(got->Directory, c.Want->Directory) << c.Text;
    // A mapping given as text is not marked as a CD, even when its directory is named like one.
    EXPECT_FALSE(got->CdRom);
  }
}

// The inputs are raw strings, so the backslash and digits reach the decoder as characters. For
// example, \040 is 4 * 8 = 32, a blank, and \134 is 64 + 24 + 4 = 92, the backslash itself.
TEST(DecodeMountEscapes, ThreeOctalDigitsAreOneByte) {
  const std::pair<const char*, std::string> cases[] = {
      {R"(/media/cd\040rom)", "/media/cd rom"},
      {R"(/a\011b)", "/a\tb"},
      {R"(/a\012b)", "/a\nb"},
      {R"(/back\134slash)", "/back\\slash"},
      {R"(/plain)", "/plain"},
      {R"(/short\04)", R"(/short\04)"},  // too few digits: kept as it stands
      {R"(/not\089)", R"(/not\089)"},    // 8 is no octal digit
      {R"(\040\040)", "  "},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(DecodeMountEscapes(in), want) << in;
}

// The doubled backslash in these literals leaves the four characters \040 in the text, as the
// kernel writes a blank in a mount point. Fields may be separated by blanks or tabs.
TEST(ParseCdRomMounts, KeepsIso9660AndUdfInMountOrder) {
  const std::string mounts =
      "sysfs /sys sysfs rw,nosuid 0 0\n"
      "/dev/sda1 / ext4 rw,relatime 0 0\n"
      "/dev/sr1 /media/user/HIP\\040DISC iso9660 ro,nosuid 0 0\n"
      "/dev/sr0 /mnt/dvd udf ro 0 0\n"
      "/dev/loop3 /snap/core squashfs ro 0 0\n"
      "/dev/sr1 /media/user/HIP\\040DISC iso9660 ro,nosuid 0 0\n"  // mounted twice: once
      "/dev/sr2 /mnt/iso9660 ext4 rw 0 0\n"  // the type field counts, not the name
      "broken-line-without-fields\n"
      "/dev/sr3\t/mnt/tabbed\tiso9660\tro\t0\t0";  // no line end after the last line
  // The order is that of the lines, not of the device numbers: sr1 comes before sr0. The
  // directories are already decoded.
  const std::vector<std::string> want = {"/media/user/HIP DISC", "/mnt/dvd", "/mnt/tabbed"};
  EXPECT_EQ(ParseCdRomMounts(mounts), want);
  EXPECT_TRUE(ParseCdRomMounts("").empty());
}

// --- building the table ------------------------------------------------------------------------

struct TableFixture : ::testing::Test {
  ScratchDir Dir;
  // Returns the path of the file written. A second call in the same test replaces the first list,
  // since the name is fixed.
  std::string Mounts(std::string_view text) { return Dir.Write("mounts", text); }
  // Renders the table in its own order, so one comparison covers letters, directories, sorting and
  // CD marks. A CD drive shows as "D*=/mnt/cd;", any other as "D=/mnt/cd;".
  static std::string Letters(const DriveTable& t) {
    std::string out;
    for (const DriveMapping& m : t.Drives()) {
      out += m.Letter;
      out += m.CdRom ? "*=" : "=";
      out += m.Directory + ";";
    }
    return out;
  }
};

TEST_F(TableFixture, TheVariableSetsTheTableAndTheMountsAreNotRead) {
  DriveTableSources src;
  src.DrivesVariable = "E=/srv/hipparcos;D=/media/cdrom;;bogus;d=/media/other";
  // A valid CD line is offered on purpose: if the mounts were read, a drive marked with * would
  // turn up in the string below.
  src.MountsPath = Mounts("/dev/sr0 /mnt/cd iso9660 ro 0 0\n");
  const DriveTableResult r = BuildDriveTable(src);
  // Sorted by letter; a later entry for the same letter wins; empty entries are skipped.
  EXPECT_EQ(Letters(r.Table), "D=/media/other;E=/srv/hipparcos;");
  // One warning, for "bogus" alone: neither the empty entry nor the repeated letter D adds one.
  // ASSERT is needed because the next line indexes the list.
  ASSERT_EQ(r.Warnings.size(), 1u);
  EXPECT_NE(r.Warnings[0].find("bogus"), std::string::npos);
  // No CD counts when the table is set explicitly: the first letter is proposed.
  EXPECT_EQ(r.Table.FirstCdRomDrive(), "D");
}

TEST_F(TableFixture, FlagsOverrideTheVariableForTheirLetterAndJoinIt) {
  DriveTableSources src;
  src.DrivesVariable = "D=/media/cdrom;E=/srv/hipparcos";
  // "e" and "E" name the same drive, so the later flag wins among the flags as well. D is kept
  // from the variable, F is added.
  src.DriveArgs = {"e=/flag/e", "F=/flag/f", "E=/flag/e2", "nonsense"};
  const DriveTableResult r = BuildDriveTable(src);
  EXPECT_EQ(Letters(r.Table), "D=/media/cdrom;E=/flag/e2;F=/flag/f;");
  ASSERT_EQ(r.Warnings.size(), 1u);
  EXPECT_NE(r.Warnings[0].find("nonsense"), std::string::npos);
}

TEST_F(TableFixture, AnEmptyVariableGivesAnEmptyTableAndNoProposal) {
  DriveTableSources src;
  src.DrivesVariable = "";
  src.MountsPath = Mounts("/dev/sr0 /mnt/cd iso9660 ro 0 0\n");
  const DriveTableResult r = BuildDriveTable(src);
  EXPECT_TRUE(r.Table.Empty());
  EXPECT_EQ(r.Table.FirstCdRomDrive(), "");
}

// Letters are handed out from D upwards in the order of the mount lines, so sr1 gets D and sr0
// gets E. The flags for C and G join without shifting them.
TEST_F(TableFixture, WithoutTheVariableCdMountsTakeDEInMountOrder) {
  DriveTableSources src;
  src.MountsPath = Mounts(
      "/dev/sda1 / ext4 rw 0 0\n"
      "/dev/sr1 /media/second\\040disc udf ro 0 0\n"
      "/dev/sr0 /media/first iso9660 ro 0 0\n");
  src.DriveArgs = {"C=/flag/c", "G=/flag/g"};
  const DriveTableResult r = BuildDriveTable(src);
  EXPECT_EQ(Letters(r.Table), "C=/flag/c;D*=/media/second disc;E*=/media/first;G=/flag/g;");
  // The first CD mount, although C comes first in the table.
  EXPECT_EQ(r.Table.FirstCdRomDrive(), "D");
  EXPECT_TRUE(r.Warnings.empty());
}

// The second disc stays on E and does not move up to the letter the flag took. The replaced D
// loses its CD mark, so the proposal goes on to E.
TEST_F(TableFixture, AFlagOnACdLetterReplacesTheCd) {
  DriveTableSources src;
  src.MountsPath = Mounts(
      "/dev/sr0 /media/first iso9660 ro 0 0\n"
      "/dev/sr1 /media/second iso9660 ro 0 0\n");
  src.DriveArgs = {"D=/work/demo"};
  const DriveTable t = BuildDriveTable(src).Table;
  EXPECT_EQ(Letters(t), "D=/work/demo;E*=/media/second;");
  EXPECT_EQ(t.FirstCdRomDrive(), "E");
}

TEST_F(TableFixture, NoCdMountedProposesTheFirstLetterAndNothingWhenEmpty) {
  DriveTableSources with_flag;
  with_flag.MountsPath = Mounts("/dev/sda1 / ext4 rw 0 0\n");
  with_flag.DriveArgs = {"K=/k", "F=/f"};
  // Without a CD the first letter after sorting is proposed: F, although K was given first.
  EXPECT_EQ(BuildDriveTable(with_flag).Table.FirstCdRomDrive(), "F");

  DriveTableSources nothing;
  // A mount list that cannot be opened counts as one without CDs and must not throw.
  nothing.MountsPath = (Dir.Path() / "no-such-mounts-file").string();
  const DriveTable t = BuildDriveTable(nothing).Table;
  EXPECT_TRUE(t.Empty());
  EXPECT_EQ(t.FirstCdRomDrive(), "");
}

// D to Z are 23 letters, so of the 30 mounts /cd0 to /cd22 get one and the last seven are left
// out.
TEST_F(TableFixture, CdLettersStopAtZ) {
  std::string mounts;
  for (int i = 0; i < 30; ++i)
    mounts += "/dev/sr" + std::to_string(i) + " /cd" + std::to_string(i) + " iso9660 ro 0 0\n";
  DriveTableSources src;
  src.MountsPath = Mounts(mounts);
  const DriveTable t = BuildDriveTable(src).Table;
  ASSERT_EQ(t.Drives().size(), 23u);  // D..Z
  EXPECT_EQ(t.Drives().back().Letter, 'Z');
  EXPECT_EQ(t.Drives().back().Directory, "/cd22");
}

// --- resolving DOS paths -----------------------------------------------------------------------

class ResolveFixture : public ::testing::Test {
 protected:
  // Each tree sets up one situation for the case table below. The twins and twinfiles trees hold
  // names that differ only in case, so the scratch directory must be on a file system that tells
  // them apart.
  void SetUp() override {
    Touch("disc/CATS/hip_main.dat");
    Touch("disc/CATS/readme.txt");
    Touch("lower/cats/Hip_Main.Dat");
    Touch("gz/CATS/tyc_main.dat.gz");
    Touch("gzcase/cats/TYC_MAIN.DAT.GZ");
    Touch("both/CATS/hip_main.dat");
    Touch("both/CATS/hip_main.dat.gz");
    Touch("twins/CATS/hip_main.dat");
    Touch("twins/cats/hip_main.dat");
    Touch("twinfiles/CATS/HIP_MAIN.DAT");
    Touch("twinfiles/CATS/hip_Main.dat");
    Touch("plainfile/CATS");  // a file where a directory is expected
    table_.Set('D', Sub("disc"));
    // Set with a small letter but looked up as L: in the cases, so the table has to fold the case.
    table_.Set('l', Sub("lower"));
    table_.Set('G', Sub("gz"));
    table_.Set('H', Sub("gzcase"));
    table_.Set('B', Sub("both"));
    table_.Set('T', Sub("twins"));
    table_.Set('U', Sub("twinfiles"));
    table_.Set('P', Sub("plainfile"));
    // Deliberately not created: a mapped directory that is missing gives DriveNotReady, not
    // NotFound.
    table_.Set('N', Sub("not-there"));
    table_.Set('S', Sub("disc/"));  // a trailing slash on the directory
  }
  std::string Sub(const std::string& rel) const { return (dir_.Path() / rel).string(); }
  // The parent directories come first, because opening a file for writing does not create them.
  void Touch(const std::string& rel) const {
    fs::create_directories((dir_.Path() / rel).parent_path());
    dir_.Write(rel, "x");
  }

  ScratchDir dir_;
  DriveTable table_;
};

struct ResolveCase {
  const char* DosPath;
  ResolveError Error;
  const char* Want;  // below the scratch dir; for errors the path reported, "" for none
};

// The ".." steps cannot climb above the drive's directory: in \.\CATS\..\..\CATS the first ".."
// returns to the root, the second stays there, and CATS is entered again. On B: the plain file is
// preferred to its compressed copy.
TEST_F(ResolveFixture, PathsOntoTheTable) {
  const ResolveCase cases[] = {
      {R"(D:\CATS\hip_main.dat)", ResolveError::None, "disc/CATS/hip_main.dat"},
      {R"(d:\CATS\hip_main.dat)", ResolveError::None, "disc/CATS/hip_main.dat"},
      {R"(D:/CATS/hip_main.dat)", ResolveError::None, "disc/CATS/hip_main.dat"},
      {R"(D:CATS\hip_main.dat)", ResolveError::None, "disc/CATS/hip_main.dat"},
      {R"(D:\\CATS\\hip_main.dat)", ResolveError::None, "disc/CATS/hip_main.dat"},
      {R"(D:\cats\HIP_MAIN.DAT)", ResolveError::None, "disc/CATS/hip_main.dat"},
      {R"(D:\.\CATS\..\..\CATS\hip_main.dat)", ResolveError::None, "disc/CATS/hip_main.dat"},
      {R"(S:\CATS\hip_main.dat)", ResolveError::None, "disc/CATS/hip_main.dat"},
      {R"(L:\CATS\hip_main.dat)", ResolveError::None, "lower/cats/Hip_Main.Dat"},
      // A compressed copy stands in for a missing catalogue, found the same way.
      {R"(G:\CATS\tyc_main.dat)", ResolveError::None, "gz/CATS/tyc_main.dat.gz"},
      {R"(H:\CATS\tyc_main.dat)", ResolveError::None, "gzcase/cats/TYC_MAIN.DAT.GZ"},
      {R"(B:\CATS\hip_main.dat)", ResolveError::None, "both/CATS/hip_main.dat"},
      // An exact match wins over names that differ only in case.
      {R"(T:\CATS\hip_main.dat)", ResolveError::None, "twins/CATS/hip_main.dat"},
      {R"(T:\cats\hip_main.dat)", ResolveError::None, "twins/cats/hip_main.dat"},
      {R"(T:\Cats\hip_main.dat)", ResolveError::Ambiguous, "twins/Cats/hip_main.dat"},
      {R"(U:\CATS\hip_main.dat)", ResolveError::Ambiguous, "twinfiles/CATS/hip_main.dat"},
      {R"(D:\CATS\tyc_main.dat)", ResolveError::NotFound, "disc/CATS/tyc_main.dat"},
      {R"(D:\KATALOG\hip_main.dat)", ResolveError::NotFound, "disc/KATALOG/hip_main.dat"},
      {R"(P:\CATS\hip_main.dat)", ResolveError::NotFound, "plainfile/CATS/hip_main.dat"},
      {R"(N:\CATS\hip_main.dat)", ResolveError::DriveNotReady, "not-there"},
      {R"(:\CATS\hip_main.dat)", ResolveError::EmptyDrive, ""},
      {R"(X:\CATS\hip_main.dat)", ResolveError::UnknownDrive, ""},
      {R"(1:\CATS\hip_main.dat)", ResolveError::UnknownDrive, ""},
      {R"(DD:\CATS\hip_main.dat)", ResolveError::UnknownDrive, ""},
      {R"(CATS\hip_main.dat)", ResolveError::UnknownDrive, ""},
  };
  for (const ResolveCase& c : cases) {
    const ResolvedPath r = table_.Resolve(c.DosPath);
    EXPECT_EQ(r.Error, c.Error) << c.DosPath;
    EXPECT_EQ(r.Ok(), c.Error == ResolveError::None) << c.DosPath;
    // An empty expectation must stay empty, since Sub("") would give the scratch directory itself.
    const std::string want = *c.Want ? Sub(c.Want) : "";
    // Normalising works on the text alone, so it also serves paths that do not exist. It removes
    // differences such as a doubled slash after the directory of S:.
    EXPECT_EQ(fs::path(r.Path).lexically_normal(), fs::path(want).lexically_normal()) << c.DosPath;
  }
}

TEST_F(ResolveFixture, AnEmptyTableKnowsNoDrive) {
  EXPECT_EQ(DriveTable().Resolve(R"(D:\CATS\hip_main.dat)").Error, ResolveError::UnknownDrive);
}

TEST_F(ResolveFixture, ADirectoryThatCannotBeListedIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every directory: permissions cannot fail";
  Touch("locked/CATS/hip_main.dat");
  const std::string locked = Sub("locked/CATS");
  // Mode 0300 lets the owner enter the directory but not read its names. The checks below are
  // EXPECTs, so the test reaches the final chmod, which lets the scratch directory be listed and
  // removed.
  ASSERT_EQ(::chmod(locked.c_str(), 0300), 0);  // searchable, not listable
  table_.Set('K', Sub("locked"));
  EXPECT_TRUE(table_.Resolve(R"(K:\CATS\hip_main.dat)").Ok());  // exact names need no listing
  // The name differs in case, so finding it takes a listing; the refusal must show as AccessDenied
  // and not as NotFound.
  EXPECT_EQ(table_.Resolve(R"(K:\CATS\HIP_MAIN.DAT)").Error, ResolveError::AccessDenied);
  ::chmod(locked.c_str(), 0700);
}

}  // namespace
}  // namespace slx::testing
