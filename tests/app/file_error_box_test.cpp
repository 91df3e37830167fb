// The texts of the file error boxes that the catalogue and data-file commands share.
#include "app/file_error_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "tui/static_text.h"
#include "tui/text.h"

namespace slx::testing {
namespace {

// Runs tables of inputs against the helpers that turn a failed file operation into the Czech text
// of a message box. The checks build on each other: FitLine is held to literal strings, WrapPath
// partly to FitLine, and FileErrorText partly to WrapPath, so a fault low down can show in several
// tests and is best looked for in the first one that fails. The later tests turn error numbers and
// failure codes into the reason that ends such a text. Widths are counted in decoded characters,
// because a Czech letter or the ellipsis takes several bytes in UTF-8.
int Columns(const std::string& utf8) { return static_cast<int>(DecodeUtf8(utf8).size()); }

TEST(FitLine, KeepsBothEndsAroundAnEllipsisAndShowsNoControlCharacter) {
  const std::string exact(35, 'x');
  // The ellipsis costs one column and the rest is halved, the odd character going to the end.
  // Width 10 leaves 9, split 4 and 5; width 9 leaves 8, split 4 and 4; width 35 leaves 34, split
  // 17 and 17. At width 1 only the ellipsis fits, at 0 nothing does.
  const struct {
    std::string In;
    int Width;
    std::string Want;
  } cases[] = {
      {"short", 35, "short"},
      {"exactly10!", 10, "exactly10!"},
      {"abcdefghijk", 10, "abcd…ghijk"},  // the end gets the odd character
      {"abcdefghijkl", 9, "abcd…ijkl"},
      {exact, 35, exact},
      {exact + "y", 35, std::string(17, 'x') + "…" + std::string(16, 'x') + "y"},
      {"/home/user/archiv/hipparcos/CATS/hip_main.dat", 35, "/home/user/archiv…CATS/hip_main.dat"},
      {"/home/user/hvězdy/podzimní/obloha/nad/městem.slx", 35,
       "/home/user/hvězdy…ha/nad/městem.slx"},
      {"čšřžýáíéúůďťňěóČŠŘŽÝÁÍÉÚŮĎŤŇĚÓ", 11, "čšřžý…ĎŤŇĚÓ"},  // counted in characters
      // A name cannot start a new line of the box or send escape sequences.
      {"a\nb\x1b[2J.slx", 35, "a\uFFFDb\uFFFD[2J.slx"},
      {std::string("x\x03y\x7f"), 35, "x\uFFFDy\uFFFD"},
      {"caf\xE9", 35, "caf\uFFFD"},  // no UTF-8
      {"abc", 1, "…"},
      {"abc", 0, ""},
  };
  for (const auto& c : cases) {
    const std::string got = FitLine(c.In, c.Width);
    EXPECT_EQ(got, c.Want) << c.In << " / " << c.Width;
    // Guards the table as well: an expected text typed too wide would pass the comparison above
    // but fail here.
    EXPECT_LE(Columns(got), std::max(c.Width, 0));
  }
  // The string is one character longer than the box, so it has to be cut and the cut reveals the
  // default width. A shorter one would come back unchanged and prove nothing.
  EXPECT_EQ(FitLine(exact + "y"), FitLine(exact + "y", kMessageTextWidth)) << "the box's width";
}

TEST(WrapPath, WholeOverAsManyLinesAsItNeedsBrokenAfterASeparator) {
  const std::string x35(35, 'x');
  // A line ends after the last separator that fits: "/home/user/archiv/real-catalogues/" has 34
  // characters, and the next directory would pass 35. Over the limit, the cut is FitLine's, made
  // for all the lines together: two lines hold 70, the ellipsis takes one, and the other 69 split
  // into 34 from the front and 35 from the end, which are 27 b's and the 8 of "/end.slx".
  const struct {
    std::string In;
    int MaxLines;
    std::vector<std::string> Want;
  } cases[] = {
      {"short.slx", kAnyLines, {"short.slx"}},
      {"", kAnyLines, {""}},
      {x35, kAnyLines, {x35}},
      {x35 + "y", kAnyLines, {x35, "y"}},  // no separator: broken at the width
      {"/home/user/archiv/real-catalogues/hipparcos-disc/CATS/hip_main.dat",
       kAnyLines,
       {"/home/user/archiv/real-catalogues/", "hipparcos-disc/CATS/hip_main.dat"}},
      {R"(D:\DATA\ARCHIV\HVEZDY\PODZIM\OBLOHA\NAD\MESTEM.SLX)",
       kAnyLines,
       {R"(D:\DATA\ARCHIV\HVEZDY\PODZIM\)", R"(OBLOHA\NAD\MESTEM.SLX)"}},
      // A separator in the line's first half would leave it too short: cut at the width.
      {"/a/" + x35 + x35, kAnyLines, {"/a/" + std::string(32, 'x'), x35, std::string(3, 'x')}},
      {"/home/user/hvězdy/podzimní/obloha/nad/městem/a/b.slx",  // counted in characters
       kAnyLines,
       {"/home/user/hvězdy/podzimní/obloha/", "nad/městem/a/b.slx"}},
      // More lines than allowed: the middle goes, both ends stay, the lines are full.
      {std::string(50, 'a') + "/" + std::string(50, 'b') + "/end.slx",
       2,
       {std::string(34, 'a') + "…", std::string(27, 'b') + "/end.slx"}},
      {std::string(100, 'a'), 1, {FitLine(std::string(100, 'a'))}},
      {std::string(100, 'a'), 0, {FitLine(std::string(100, 'a'))}},  // one line at least
      // A name cannot start a new line of the box or send escape sequences.
      {"a\nb\x1b[2J.slx", kAnyLines, {"a\uFFFDb\uFFFD[2J.slx"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrapPath(c.In, c.MaxLines), c.Want) << c.In << " / " << c.MaxLines;
  }
}

TEST(FileErrorText, EveryPartOnLinesOfItsOwnThePathWhole) {
  // Without a host path the text has just three parts, with a line feed between them and none at
  // the end. The leading \x03 is the centring mark; the escape stops before "S" because that is no
  // hexadecimal digit.
  EXPECT_EQ(FileErrorText(kCannotSaveHeadline, "x.slx", "disk je plný"),
            "\x03Soubor nelze uložit:\nx.slx\ndisk je plný");

  const std::string long_path = std::string("/").append(120, 'x') + "/CATS/hip_main.dat";
  // Differs from long_path in its letter only, so the two wrap alike but cannot be mistaken for
  // each other in the result.
  const std::string other_path = std::string("/").append(120, 'y') + "/CATS/hip_main.dat";
  const struct {
    std::string Name, HostPath;
    // Counts the headline and the reason too. Of 5 lines these take two and the short name one,
    // which leaves two for the path.
    int MaxLines;
    std::vector<std::string> Middle;  // the lines between the headline and the reason
  } cases[] = {
      {R"(D:\CATS\hip_main.dat)", "", kAnyLines, {R"(D:\CATS\hip_main.dat)"}},
      {R"(D:\CATS\hip_main.dat)",
       "/media/cd/CATS/hip_main.dat",
       kAnyLines,
       {R"(D:\CATS\hip_main.dat)", "/media/cd/CATS/hip_main.dat"}},
      {R"(D:\CATS\hip_main.dat)",
       R"(D:\CATS\hip_main.dat)",
       kAnyLines,
       {R"(D:\CATS\hip_main.dat)"}},  // said once
      {R"(D:\CATS\hip_main.dat)", long_path, kAnyLines,
       [&] {
         // The path has 139 characters and is expected whole, on four lines of 35, 35, 35 and 34.
         std::vector<std::string> m{R"(D:\CATS\hip_main.dat)"};
         for (const std::string& line : WrapPath(long_path)) m.push_back(line);
         return m;
       }()},
      // The rows of the screen run out: the path loses its middle.
      {R"(D:\CATS\hip_main.dat)",
       long_path,
       5,
       {R"(D:\CATS\hip_main.dat)", WrapPath(long_path, 2)[0], WrapPath(long_path, 2)[1]}},
      // Name and path both long: the name keeps half of the rows.
      {long_path, other_path, 8,
       [&] {
         // Each path alone would need four lines, but headline and reason leave only six of the
         // eight, so both are cut to three.
         std::vector<std::string> m = WrapPath(long_path, 3);
         for (const std::string& line : WrapPath(other_path, 3)) m.push_back(line);
         return m;
       }()},
      {R"(D:\CATS\hip_main.dat)",
       "/media/\x1b]0;cd\x07/CATS/hip_main.dat",
       kAnyLines,
       {R"(D:\CATS\hip_main.dat)", "/media/\uFFFD]0;cd\uFFFD/CATS/hip_main.dat"}},
  };
  for (const auto& c : cases) {
    const std::string text =
        FileErrorText(kCannotOpenHeadline, c.Name, c.HostPath, ErrnoReason(ENOENT), c.MaxLines);
    // A failed ASSERT leaves the whole test, so the rows after this one are not tried.
    ASSERT_EQ(text[0], kCentreMark);
    bool centred = false;
    // Wraps the text with the static text's own routine instead of splitting it at line feeds. A
    // line wider than the box would be broken again here and show up as an extra one in the
    // comparison.
    const auto lines = TStaticText::WrapLines(DecodeUtf8(text), kMessageTextWidth, &centred);
    EXPECT_TRUE(centred);
    std::vector<std::string> want{"Soubor nelze otevřít:"};
    want.insert(want.end(), c.Middle.begin(), c.Middle.end());
    want.push_back("soubor neexistuje");
    std::vector<std::string> got;
    got.reserve(lines.size());
    for (const std::u32string& line : lines) got.push_back(EncodeUtf8(line));
    EXPECT_EQ(got, want) << c.HostPath << " / " << c.MaxLines;
    // Holds for kAnyLines as well, so that constant has to be a large number; zero or a negative
    // marker would fail here.
    EXPECT_LE(static_cast<int>(got.size()), c.MaxLines);
  }
}

TEST(ErrnoReason, CzechReasonsForTheUsualFailures) {
  // EXDEV stands for the numbers that have no words of their own: the text then gives the number,
  // 18 on Linux.
  const std::pair<int, const char*> cases[] = {
      {ENOENT, "soubor neexistuje"},     {EACCES, "přístup odepřen"},
      {EPERM, "přístup odepřen"},        {EISDIR, "je to adresář"},
      {EIO, "chyba vstupu/výstupu"},     {EINVAL, "není to obyčejný soubor"},
      {ENOSPC, "disk je plný"},          {EROFS, "disk je chráněn proti zápisu"},
      {EFBIG, "soubor je příliš velký"}, {EXDEV, "chyba systému č. 18"},
  };
  for (const auto& [err, want] : cases) EXPECT_EQ(ErrnoReason(err), want) << err;
  // Linux numbers its errors up to 133. Going through them all catches a reason too long for one
  // line of the box, whichever error it belongs to.
  for (int err = 1; err < 134; ++err)
    EXPECT_LE(Columns(ErrnoReason(err)), kMessageTextWidth) << err;
}

TEST(FailureReason, NamesWhyAStarFileFailed) {
  // Two steps are tested together: the number is first folded into a FileFailure, then put into
  // words. Folding loses detail: ENOSPC and EDQUOT both read as a full disk, and ELOOP as a mere
  // input/output error.
  const std::pair<int, const char*> reasons[] = {
      {ENOENT, "soubor neexistuje"},      {ENOTDIR, "adresář neexistuje"},
      {EISDIR, "je to adresář"},          {EACCES, "přístup odepřen"},
      {ENOSPC, "disk je plný"},           {EROFS, "disk je chráněn proti zápisu"},
      {EINVAL, "neplatné jméno souboru"}, {EIO, "chyba vstupu/výstupu"},
      {EFBIG, "soubor je příliš velký"},  {EDQUOT, "disk je plný"},
      {ELOOP, "chyba vstupu/výstupu"}};
  for (const auto& [err, reason] : reasons)
    EXPECT_EQ(FailureReason(FailureFromErrno(err)), reason) << err;
  EXPECT_EQ(FailureReason(FileFailure::None), "");
  EXPECT_EQ(FailureReason(FileFailure::NotRegularFile), "není to obyčejný soubor");
  // EINVAL depends on where it arose: from opening it means something other than a regular file,
  // while FailureFromErrno above takes it for a bad file name. ENOENT reads the same either way.
  EXPECT_EQ(FailureReason(FailureFromOpenErrno(EINVAL)), "není to obyčejný soubor");
  EXPECT_EQ(FailureReason(FailureFromOpenErrno(ENOENT)), "soubor neexistuje");
  EXPECT_EQ(FailureReason(FileFailure::DanglingLink), "odkaz nikam nevede");
  // With the errno, only what is no more than "input/output" gets the system's own words.
  const std::pair<int, const char*> with_errno[] = {{ELOOP, "příliš mnoho odkazů"},
                                                    {EMFILE, "příliš mnoho otevřených souborů"},
                                                    {EIO, "chyba vstupu/výstupu"},
                                                    {ENOENT, "soubor neexistuje"},
                                                    {ENOTDIR, "adresář neexistuje"}};
  // The second argument brings back what folding lost: ELOOP, a plain input/output error in the
  // first table, is now told apart from EIO.
  for (const auto& [err, reason] : with_errno)
    EXPECT_EQ(FailureReason(FailureFromErrno(err), err), reason) << err;
}

TEST(IoErrorReason, TellsDamagedDataAndAChangedFileApartFromOtherReadErrors) {
  // All three errors with EIO carry the same number, so the flags alone decide the words; with
  // neither set, the number does.
  IoError damaged(EIO, "x.gz", "inflate");
  damaged.Damaged = true;
  IoError changed(EIO, "x.dat", "size");
  changed.Changed = true;
  EXPECT_EQ(IoErrorReason(damaged), "poškozená komprimovaná data");
  EXPECT_EQ(IoErrorReason(changed), "soubor se během čtení změnil");
  EXPECT_EQ(IoErrorReason(IoError(EIO, "x.dat", "read")), "chyba vstupu/výstupu");
  EXPECT_EQ(IoErrorReason(IoError(ELOOP, "x.dat", "open")), "příliš mnoho odkazů");
}

TEST(ResolveReason, EveryFailureHasItsWords) {
  // The values are listed by hand, so a new ResolveError is tested only once it is added here.
  for (ResolveError e :
       {ResolveError::EmptyDrive, ResolveError::UnknownDrive, ResolveError::DriveNotReady,
        ResolveError::NotFound, ResolveError::Ambiguous, ResolveError::AccessDenied}) {
    EXPECT_FALSE(ResolveReason(e).empty());
    EXPECT_LE(Columns(ResolveReason(e)), kMessageTextWidth);
  }
  EXPECT_EQ(ResolveReason(ResolveError::UnknownDrive), "neznámá jednotka");
  EXPECT_EQ(ResolveReason(ResolveError::NotFound), "soubor neexistuje");
}

}  // namespace
}  // namespace slx::testing
