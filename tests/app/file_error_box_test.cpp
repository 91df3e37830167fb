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

int Columns(const std::string& utf8) { return static_cast<int>(DecodeUtf8(utf8).size()); }

TEST(FitLine, KeepsBothEndsAroundAnEllipsisAndShowsNoControlCharacter) {
  const std::string exact(35, 'x');
  const struct {
    std::string in;
    int width;
    std::string want;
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
    const std::string got = FitLine(c.in, c.width);
    EXPECT_EQ(got, c.want) << c.in << " / " << c.width;
    EXPECT_LE(Columns(got), std::max(c.width, 0));
  }
  EXPECT_EQ(FitLine(exact + "y"), FitLine(exact + "y", kMessageTextWidth)) << "the box's width";
}

TEST(FileErrorText, EveryPartOnALineOfItsOwnThatFitsTheBox) {
  EXPECT_EQ(FileErrorText(kCannotSaveHeadline, "x.slx", "disk je plný"),
            "\x03Soubor nelze uložit:\nx.slx\ndisk je plný");

  const std::string long_path(120, 'x');
  const struct {
    std::string name, host_path;
    int lines;
  } cases[] = {
      {R"(D:\CATS\hip_main.dat)", "", 3},
      {R"(D:\CATS\hip_main.dat)", "/media/cd/CATS/hip_main.dat", 4},
      {R"(D:\CATS\hip_main.dat)", R"(D:\CATS\hip_main.dat)", 3},  // said once
      {R"(D:\CATS\hip_main.dat)", "/" + long_path + "/CATS/hip_main.dat", 4},
      {R"(D:\CATS\hip_main.dat)", "/media/\x1b]0;cd\x07/CATS/hip_main.dat", 4},
  };
  for (const auto& c : cases) {
    const std::string text =
        FileErrorText(kCannotOpenHeadline, c.name, c.host_path, ErrnoReason(ENOENT));
    ASSERT_EQ(text[0], kCentreMark);
    bool centred = false;
    const auto lines = TStaticText::WrapLines(DecodeUtf8(text), kMessageTextWidth, &centred);
    EXPECT_TRUE(centred);
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines) << text;
    EXPECT_LE(static_cast<int>(lines.size()), kMessageTextLines);
    EXPECT_EQ(EncodeUtf8(lines.front()), "Soubor nelze otevřít:");
    EXPECT_EQ(EncodeUtf8(lines[1]), c.name);
    EXPECT_EQ(EncodeUtf8(lines.back()), "soubor neexistuje");
    if (c.lines == 4) {
      EXPECT_EQ(EncodeUtf8(lines[2]), FitLine(c.host_path));
    }
    for (const std::u32string& line : lines)
      for (char32_t ch : line) EXPECT_EQ(VisibleChar(ch), ch) << text;
  }
}

TEST(ErrnoReason, CzechReasonsForTheUsualFailures) {
  const std::pair<int, const char*> cases[] = {
      {ENOENT, "soubor neexistuje"},  {EACCES, "přístup odepřen"},
      {EPERM, "přístup odepřen"},     {EISDIR, "je to adresář"},
      {EIO, "chyba vstupu/výstupu"},  {EINVAL, "není to obyčejný soubor"},
      {ENOSPC, "disk je plný"},       {EROFS, "disk je chráněn proti zápisu"},
      {EXDEV, "chyba systému č. 18"},
  };
  for (const auto& [err, want] : cases) EXPECT_EQ(ErrnoReason(err), want) << err;
  for (int err = 1; err < 134; ++err)
    EXPECT_LE(Columns(ErrnoReason(err)), kMessageTextWidth) << err;
}

TEST(FailureReason, NamesWhyAStarFileFailed) {
  const std::pair<int, const char*> reasons[] = {
      {ENOENT, "soubor neexistuje"},      {ENOTDIR, "adresář neexistuje"},
      {EISDIR, "je to adresář"},          {EACCES, "přístup odepřen"},
      {ENOSPC, "disk je plný"},           {EROFS, "disk je chráněn proti zápisu"},
      {EINVAL, "neplatné jméno souboru"}, {EIO, "chyba vstupu/výstupu"},
      {ELOOP, "chyba vstupu/výstupu"}};
  for (const auto& [err, reason] : reasons)
    EXPECT_EQ(FailureReason(FailureFromErrno(err)), reason) << err;
  EXPECT_EQ(FailureReason(FileFailure::None), "");
  EXPECT_EQ(FailureReason(FileFailure::NotRegularFile), "není to obyčejný soubor");
}

TEST(ResolveReason, EveryFailureHasItsWords) {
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
