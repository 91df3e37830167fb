/*
 * Checks the texts shown when a file cannot be opened: the shortening of long paths, the layout of
 * the whole message, and the Czech reasons for system and path errors. The layout test wraps the
 * message with TStaticText::WrapLines and holds the result against the box's width and line
 * limits. Lengths are counted in decoded characters, since the UTF-8 bytes of accented letters
 * would give larger numbers.
 */
#include "app/catalog/file_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tui/static_text.h"
#include "tui/text.h"

namespace slx::testing {
namespace {

// The ellipsis counts towards the width. For width 10 that leaves 9 characters, 4 from the start
// and 5 from the end; width 9 leaves 4 and 4. Text that just fits is returned unchanged.
TEST(ShortenMiddle, KeepsBothEndsAroundAnEllipsis) {
  const struct {
    const char* in;
    int width;
    const char* want;
  } cases[] = {
      {"short", 35, "short"},
      {"exactly10!", 10, "exactly10!"},
      {"abcdefghijk", 10, "abcd…ghijk"},  // the end gets the odd character
      {"abcdefghijkl", 9, "abcd…ijkl"},
      {"/home/user/archiv/hipparcos/CATS/hip_main.dat", 35, "/home/user/archiv…CATS/hip_main.dat"},
      {"čšřžýáíéúůďťňěóČŠŘŽÝÁÍÉÚŮĎŤŇĚÓ", 11, "čšřžý…ĎŤŇĚÓ"},  // counted in characters
      {"abc", 1, "…"},
      {"abc", 0, ""},
  };
  for (const auto& c : cases) {
    const std::string got = ShortenMiddle(c.in, c.width);
    EXPECT_EQ(got, c.want) << c.in << " / " << c.width;
    EXPECT_LE(static_cast<int>(DecodeUtf8(got).size()), std::max(c.width, 0));
  }
}

// A message has three lines, namely heading, DOS path and reason, with the Linux path as a fourth
// before the reason if it is neither empty nor the same as the DOS path.
TEST(FileErrorText, EveryPartOnALineOfItsOwnThatFitsTheBox) {
  // Makes a path of 139 characters, which has to be shortened to stay on one line.
  const std::string long_path(120, 'x');
  const struct {
    std::string dos, linux_path;
    int lines;
  } cases[] = {
      {R"(D:\CATS\hip_main.dat)", "", 3},
      {R"(D:\CATS\hip_main.dat)", "/media/cd/CATS/hip_main.dat", 4},
      {R"(D:\CATS\hip_main.dat)", R"(D:\CATS\hip_main.dat)", 3},  // said once
      {R"(D:\CATS\hip_main.dat)", "/" + long_path + "/CATS/hip_main.dat", 4},
  };
  for (const auto& c : cases) {
    const std::string text =
        FileErrorText("Soubor nelze otevřít:", c.dos, c.linux_path, "soubor neexistuje");
    // The mark has to come first; the wrapped lines no longer contain it, as the comparison with
    // the plain heading shows.
    ASSERT_EQ(text[0], kCentreMark);
    bool centred = false;
    const auto lines = TStaticText::WrapLines(DecodeUtf8(text), kMessageTextWidth, &centred);
    EXPECT_TRUE(centred);
    // Has to stop the test on a mismatch, because the lines are indexed below.
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines) << text;
    EXPECT_LE(static_cast<int>(lines.size()), kMessageTextLines);
    EXPECT_EQ(EncodeUtf8(lines.front()), "Soubor nelze otevřít:");
    EXPECT_EQ(EncodeUtf8(lines[1]), c.dos);
    EXPECT_EQ(EncodeUtf8(lines.back()), "soubor neexistuje");
    if (c.lines == 4) {
      EXPECT_EQ(EncodeUtf8(lines[2]), ShortenMiddle(c.linux_path, kMessageTextWidth));
    }
  }
}

TEST(ErrnoReason, CzechReasonsForTheUsualFailures) {
  // EXDEV stands for errors without words of their own: on Linux its number is 18, which the
  // fallback text quotes.
  const std::pair<int, const char*> cases[] = {
      {ENOENT, "soubor neexistuje"},  {EACCES, "přístup odepřen"},
      {EPERM, "přístup odepřen"},     {EISDIR, "je to adresář"},
      {EIO, "chyba vstupu/výstupu"},  {EINVAL, "není to obyčejný soubor"},
      {EXDEV, "chyba systému č. 18"},
  };
  for (const auto& [err, want] : cases) EXPECT_EQ(ErrnoReason(err), want) << err;
  // Linux error numbers run up to 133. Every reason must fit on one message line, or the layout
  // checked above would gain a line.
  for (int err = 1; err < 134; ++err)
    EXPECT_LE(static_cast<int>(DecodeUtf8(ErrnoReason(err)).size()), kMessageTextWidth) << err;
}

TEST(ResolveReason, EveryFailureHasItsWords) {
  // Written out by hand, so a new ResolveError value is covered only once it is added here.
  for (ResolveError e :
       {ResolveError::EmptyDrive, ResolveError::UnknownDrive, ResolveError::DriveNotReady,
        ResolveError::NotFound, ResolveError::Ambiguous, ResolveError::AccessDenied}) {
    EXPECT_FALSE(ResolveReason(e).empty());
  }
  EXPECT_EQ(ResolveReason(ResolveError::UnknownDrive), "neznámá jednotka");
  EXPECT_EQ(ResolveReason(ResolveError::NotFound), "soubor neexistuje");
}

}  // namespace
}  // namespace slx::testing
