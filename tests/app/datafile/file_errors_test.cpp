/*
 * Checks the two texts that make up a data file's error box: the file name shortened to one line
 * of at most 35 characters, and the reason chosen from an errno value.
 */
#include "app/datafile/file_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tui/text.h"

namespace slx {
namespace {

TEST(DataFileErrorBox, NamesFitOneLineAndCannotBreakIt) {
  struct Case {
    std::string name;
    std::string shown;
  };
  // 35 characters still pass whole. One more keeps 17 in front and 17 behind the ellipsis, 17 + 1
  // + 17 = 35; control characters and broken UTF-8 become U+FFFD.
  const std::string exact(35, 'x');
  const Case cases[] = {
      {"STARS.SLX", "STARS.SLX"},
      {exact, exact},
      {exact + "y", std::string(17, 'x') + "…" + std::string(16, 'x') + "y"},
      {"/home/user/hvězdy/podzimní/obloha/nad/městem.slx", "/home/user/hvězdy…ha/nad/městem.slx"},
      {"a\nb\x1b[2J.slx", "a\uFFFDb\uFFFD[2J.slx"},
      {"caf\xE9", "caf\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitFileName(c.name), c.shown) << c.name;
    // Decoded first, because the limit counts characters and not bytes.
    EXPECT_LE(DecodeUtf8(FitFileName(c.name)).size(), 35u);
  }
}

TEST(DataFileErrorBox, TextAndReasons) {
  EXPECT_EQ(DataFileErrorText("Soubor nelze uložit:", "x.slx", "disk je plný"),
            "\x03Soubor nelze uložit:\nx.slx\ndisk je plný");
  const std::pair<int, const char*> reasons[] = {
      {ENOENT, "soubor neexistuje"},      {ENOTDIR, "adresář neexistuje"},
      {EISDIR, "je to adresář"},          {EACCES, "přístup odepřen"},
      {ENOSPC, "disk je plný"},           {EROFS, "disk je chráněn proti zápisu"},
      {EINVAL, "neplatné jméno souboru"}, {EIO, "chyba vstupu/výstupu"},
      {ELOOP, "chyba vstupu/výstupu"}};
  for (const auto& [err, reason] : reasons)
    EXPECT_EQ(FailureReason(FailureFromErrno(err)), reason) << err;
}

}  // namespace
}  // namespace slx
