// The identifier of a catalogue line, at its fixed positions.
#include "core/catalog_identifier.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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

}  // namespace
}  // namespace slx
