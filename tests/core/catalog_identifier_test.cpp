// The identifier of a catalogue line, at its fixed positions.
#include "core/catalog_identifier.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace slx
