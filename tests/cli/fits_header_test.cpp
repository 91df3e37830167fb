// A FITS file's headers are checked before cfitsio reads them: each fault says which keyword is
// wrong, and none reaches the library's allocations.
#include "cli/fits_header.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/cli_error.h"
#include "cli/star_sources.h"
#include "cli/table_writers.h"
#include "cli_test_util.h"
#include "core/core_test_util.h"

namespace slx {
namespace {

// Builds one sound FITS table in memory, damages a single 80-byte header card at a time, and
// compares the fault text with the expected words. WithCard makes the damaged copy from the bytes
// of SoundFits, and Fault hands those bytes to FitsHeaderFault through a callback, so most cases
// need no file on disk. The last test writes a damaged copy to a scratch folder to see that
// ReadFitsTable turns the same fault into a CliError.
std::string SoundFits() {
  StarTable t = testing::HardTable(100, true);
  const std::vector<std::uint8_t> bytes = FitsBytes(t);
  return std::string(bytes.begin(), bytes.end());
}

// The file with the card of `keyword` in header `unit` (1 or 2) replaced by `card`, or removed
// when `card` is empty.
std::string WithCard(std::string fits, int unit, const std::string& keyword,
                     const std::string& card) {
  // FITS headers are padded to 2880-byte blocks of 36 cards. Starting unit 2 at 2880 relies on the
  // first header filling one block with no data after it.
  std::size_t start = unit == 1 ? 0 : 2880;
  for (std::size_t at = start;; at += 80) {
    if (at + 80 > fits.size()) ADD_FAILURE() << keyword << " not found";
    // ADD_FAILURE only records the failure and goes on, so this return is what ends the otherwise
    // endless loop.
    if (at + 80 > fits.size()) return fits;
    std::string k = fits.substr(at, 8);
    // Names are padded to eight characters; trimming first lets "NAXIS" match its own card but not
    // "NAXIS2".
    k.erase(k.find_last_not_of(' ') + 1);
    if (k != keyword) continue;
    // A removed card becomes a COMMENT card instead of being cut out, so later cards and the data
    // rows keep their offsets and only the one keyword is missing.
    std::string line = card.empty() ? std::string("COMMENT") : card;
    line.resize(80, ' ');
    fits.replace(at, 80, line);
    return fits;
  }
}

std::string Fault(const std::string& fits) {
  return FitsHeaderFault(
      [&](std::uint64_t offset, std::size_t n) {
        // substr throws when the offset lies past the end, so such reads return an empty string; a
        // read that crosses the end returns just the bytes there are.
        return offset >= fits.size() ? std::string() : fits.substr(offset, n);
      },
      fits.size());
}

TEST(FitsHeader, ASoundFileHasNoFault) { EXPECT_EQ(Fault(SoundFits()), ""); }

TEST(FitsHeader, EachFaultNamesItsKeyword) {
  const std::string sound = SoundFits();
  const struct {
    int Unit;
    const char* Keyword;
    const char* Card;  // "" removes it
    const char* Says;
  } cases[] = {
      {2, "NAXIS2", "NAXIS2  =                   -5", "header 2: NAXIS2 = -5 is no row count"},
      {2, "NAXIS2", "NAXIS2  =               1.5E10", "NAXIS2 = 1.5E10 is no row count"},
      {2, "NAXIS2", "NAXIS2  = 99999999999999999999", "NAXIS2 = 99999999999999999999"},
      {2, "NAXIS2", "NAXIS2  =    99999999999999999", "makes the data too large"},
      {2, "NAXIS2", "NAXIS2  =              1000000", "end beyond the file"},
      {2, "NAXIS1", "NAXIS1  =                 -100", "NAXIS1 = -100 is no axis length"},
      {2, "NAXIS1", "", "header 2: no NAXIS1 keyword"},
      {2, "BITPIX", "BITPIX  =                    7", "BITPIX = 7 is no BITPIX"},
      {2, "NAXIS", "NAXIS   =                    3", "NAXIS = 3, a table has 2"},
      {2, "NAXIS", "NAXIS   =                 1000", "NAXIS = 1000 is no axis count"},
      {2, "PCOUNT", "PCOUNT  =                   -1", "PCOUNT = -1 is no heap size"},
      {2, "GCOUNT", "GCOUNT  =                    0", "GCOUNT = 0 is no group count"},
      {2, "TFIELDS", "TFIELDS =                 -3", "TFIELDS = -3 is no column count"},
      {2, "TFIELDS", "", "header 2: no TFIELDS keyword"},
      {2, "XTENSION", "XTENSIO = 'BINTABLE'", "header 2: the first keyword is not XTENSION"},
      {1, "SIMPLE", "SIMPLE  =                    F", "header 1: SIMPLE = F, not T"},
      {1, "NAXIS", "NAXIS   =                   -1", "header 1: NAXIS = -1 is no axis count"},
      {2, "END", "", "header 2: the file ends before the END card"},
  };
  for (const auto& c : cases) {
    const std::string fault = Fault(WithCard(sound, c.Unit, c.Keyword, c.Card));
    // Says is only a part of the message, so a case can leave out the header number or the
    // explanation that follows.
    EXPECT_NE(fault.find(c.Says), std::string::npos) << c.Keyword << " " << c.Card << ": " << fault;
  }
  // Cut inside the rows: the data end beyond the file.
  EXPECT_NE(Fault(sound.substr(0, sound.size() - 2880)).find("end beyond the file"),
            std::string::npos);
}

TEST(FitsHeader, TheReaderRefusesAFaultyFileWithTheKeyword) {
  testing::ScratchDir dir;
  const std::string path =
      dir.Write("neg.fits", WithCard(SoundFits(), 2, "NAXIS2", "NAXIS2  =                   -5"));
  try {
    ReadFitsTable(path, {"RA", "Dec", "Parallax", "Magnitude"},
                  {.RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = 20},
                  MemoryBudget(1ull << 30));
    // Reached only when the reader throws nothing, which would otherwise let the test pass
    // silently.
    ADD_FAILURE() << "read";
  } catch (const CliError& e) {
    EXPECT_EQ(e.Status, kExitFailed);
    EXPECT_EQ(std::string(e.what()),
              path + ": FITS header 2: NAXIS2 = -5 is no row count (a whole number, 0 or more)");
  }
}

}  // namespace
}  // namespace slx
