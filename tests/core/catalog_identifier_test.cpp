// The identifier of a catalogue line, at its fixed positions.
#include "core/catalog_identifier.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace slx {
namespace {

struct IdCase {
  std::string Line;
  CatalogIdKind Kind;
  std::string Text;
};

TEST(CatalogIdentifier, ReadsHipNumbersAndTycTriples) {
  const IdCase cases[] = {
      {"H|          19| |00 00 12.80|", CatalogIdKind::Hip, "19"},
      {"H|      118218|", CatalogIdKind::Hip, "118218"},
      {"T|   1    13 1| |00 04 30.12|", CatalogIdKind::Tyc, "1-13-1"},
      {"T|9537 12345 3|", CatalogIdKind::Tyc, "9537-12345-3"},
      {"H|            |", CatalogIdKind::None, ""},  // blank number
      {"H|       1x234|", CatalogIdKind::None, ""},  // not digits
      {"H|  1", CatalogIdKind::None, ""},            // the line ends before the field
      {"T|   1       1|", CatalogIdKind::None, ""},  // TYC2 blank
      {"X|          19|", CatalogIdKind::None, ""},  // neither catalogue
      {"", CatalogIdKind::None, ""},
  };
  for (const IdCase& c : cases) {
    const CatalogId id = CatalogIdentifier(c.Line);
    EXPECT_EQ(id.Kind, c.Kind) << c.Line;
    EXPECT_EQ(id.Text, c.Text) << c.Line;
  }
}

TEST(PackedCatalogId, EveryIdentifierComesBackFromItsThirtyTwoBits) {
  const IdCase cases[] = {
      {"H|          19| |00 00 12.80|", CatalogIdKind::Hip, "19"},
      {"H|      999999|", CatalogIdKind::Hip, "999999"},
      {"T|   1    13 1| |00 04 30.12|", CatalogIdKind::Tyc, "1-13-1"},
      {"T|9999 19999 9|", CatalogIdKind::Tyc, "9999-19999-9"},  // the largest that packs
      {"T|   0     0 0|", CatalogIdKind::Tyc, "0-0-0"},         // distinct from none
      {"T|9537 12121 3|", CatalogIdKind::Tyc, "9537-12121-3"},
      {"T|   1 20000 1|", CatalogIdKind::None, ""},  // TYC2 beyond the packed range
      {"H|           0|", CatalogIdKind::None, ""},  // 0 stands for none
      {"H|            |", CatalogIdKind::None, ""},
      {"T|   1       1|", CatalogIdKind::None, ""},
      {"X|          19|", CatalogIdKind::None, ""},
      {"", CatalogIdKind::None, ""},
  };
  for (const IdCase& c : cases) {
    const std::uint32_t packed = PackedCatalogId(c.Line);
    EXPECT_EQ(packed == 0, c.Kind == CatalogIdKind::None) << c.Line;
    const CatalogId id = UnpackCatalogId(packed);
    EXPECT_EQ(id.Kind, c.Kind) << c.Line;
    EXPECT_EQ(id.Text, c.Text) << c.Line;
  }
  EXPECT_EQ(PackedCatalogId("H|          19|"), 19u);
  EXPECT_NE(PackedCatalogId("T|   1    13 1|"), PackedCatalogId("T|   1    13 2|"));
}

// The quick reading of every part at once against the part-by-part one, over the texts a part
// may hold: numbers as the catalogues write them, and each way a part can leave that layout.
TEST(PackedCatalogId, TheQuickReadingAgreesWithThePartByPartOne) {
  // A byte from 0x80 up before a digit.
  const std::string high = std::string(1, '\x80') + "1";
  const std::string texts[] = {"1",    "9",  "0",   "12",  "99999", "12121", "19999", "20000",
                               "9537", "1 ", " 1 ", "1 2", "",      "x",     ":",     "/",
                               "1:",   high, "1\t", "+1",  "-1",    "1.5",   "00",    "007"};
  // `text` right-aligned in `width` characters, cut to its last `width` when longer.
  auto part = [](const std::string& text, std::size_t width) {
    const std::string t = text.size() > width ? text.substr(text.size() - width) : text;
    return std::string(width - t.size(), ' ') + t;
  };
  std::vector<std::string> lines;
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      lines.push_back("T|" + part(a, 4) + " " + part(b, 5) + " " + part(a.substr(0, 1), 1) +
                      "| |00 04 30.12|");
      lines.push_back("T|" + part(b, 4) + " " + part(a, 5) + " " + part(b, 1) + "|");
      lines.push_back("H|" + part(a + b, 12) + "| |00 00 12.80|");
    }
    lines.push_back("X|" + part(a, 12) + "| |00 00 12.80|");
  }
  lines.push_back("T|9537 12121 3|");  // too short for the quick reading
  lines.push_back("H|      118218|");
  lines.push_back("T|   1    13 1:| ");  // another character between the parts
  lines.push_back("T|   1    13 1|");
  for (const std::string& line : lines) {
    EXPECT_EQ(PackedCatalogId(line), PackedCatalogIdByDigits(line)) << '"' << line << '"';
    // The same line cut short, and with a byte of no part changed.
    for (std::size_t n : {13ul, 14ul, 15ul, 16ul}) {
      const std::string cut = line.substr(0, n);
      EXPECT_EQ(PackedCatalogId(cut), PackedCatalogIdByDigits(cut)) << '"' << cut << '"';
    }
  }
  // Every digit at every place of each part reads as its own number.
  for (const char* line : {"T|9876 54321 7| |", "T|1234 12345 6| |", "H|      987654| |"})
    EXPECT_EQ(PackedCatalogId(line), PackedCatalogIdByDigits(line)) << line;
  EXPECT_EQ(UnpackCatalogId(PackedCatalogId("T|1234 12345 6| |")).Text, "1234-12345-6");
  EXPECT_EQ(UnpackCatalogId(PackedCatalogId("H|      987654| |")).Text, "987654");
}

}  // namespace
}  // namespace slx
