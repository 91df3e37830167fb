// The identifier column gives back every text exactly as it was put in, whichever compact form it
// took, and keeps catalogue numbers and Gaia source_ids in a few bytes each.
#include "cli/id_column.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace slx {
namespace {

const std::vector<std::string> kIds = {
    "19",
    "0",
    "007",  // a leading zero: kept as text
    "4294967295",
    "4294967296",  // beyond 32 bits
    "18446744073709551615",
    "18446744073709551616",  // beyond 64 bits: text
    "1-13-1",
    "9537-12345-3",
    "16383-16383-15",
    "16384-1-1",  // a part beyond its bits
    "1-01-1",
    "1--1",
    "-5",
    "+5",
    "",
    "Gaia DR3 4295806720",
    "118218",
    "5853498713190525696",
    "1-13-1",
};

TEST(IdColumn, EveryTextComesBackAsItWasPut) {
  IdColumn one;
  for (const std::string& id : kIds) one.PushBack(id);
  // The same texts in pieces of different sizes, joined in order.
  IdColumn joined;
  for (std::size_t at = 0, n = 1; at < kIds.size(); at += n, ++n) {
    IdColumn piece;
    for (std::size_t k = at; k < std::min(kIds.size(), at + n); ++k) piece.PushBack(kIds[k]);
    joined.Append(std::move(piece));
    EXPECT_TRUE(piece.Empty());  // NOLINT(bugprone-use-after-move): Append leaves it empty
  }
  for (const IdColumn* c : {&one, &joined}) {
    ASSERT_EQ(c->Size(), kIds.size());
    EXPECT_TRUE(*c == kIds);
    EXPECT_EQ(c->MaxSize(), std::string("18446744073709551616").size());
    std::string out(c->MaxSize(), '?');
    for (std::size_t i = 0; i < kIds.size(); ++i)
      EXPECT_EQ(out.substr(0, c->CopyTo(i, out.data())), kIds[i]) << i;
  }
}

TEST(IdColumn, KeepsTheFirstOnesOfAnyBlock) {
  for (std::size_t n = 0; n <= kIds.size(); ++n) {
    IdColumn c;
    for (const std::string& id : kIds) c.PushBack(id);
    c.KeepFirst(n);
    c.PushBack("after");
    std::vector<std::string> want(kIds.begin(), kIds.begin() + static_cast<std::ptrdiff_t>(n));
    want.push_back("after");
    EXPECT_TRUE(c == want) << n;
  }
}

TEST(IdColumn, CatalogueNumbersAndSourceIdsTakeAFewBytes) {
  const struct {
    const char* Name;
    std::string (*Make)(std::size_t);
    double MaxBytes;
  } cases[] = {
      {"HIP", [](std::size_t i) { return std::to_string(i + 1); }, 4.1},
      {"TYC",
       [](std::size_t i) {
         return std::to_string(1 + i % 9537) + "-" + std::to_string(1 + i / 9537) + "-1";
       },
       4.1},
      {"source_id", [](std::size_t i) { return std::to_string(5853498713190525696ull + i); }, 8.1},
  };
  constexpr std::size_t kCount = 200000;
  for (const auto& c : cases) {
    IdColumn column;
    for (std::size_t at = 0; at < kCount; at += 5000) {
      IdColumn piece;
      for (std::size_t i = at; i < at + 5000; ++i) piece.PushBack(c.Make(i));
      column.Append(std::move(piece));
    }
    EXPECT_LE(static_cast<double>(column.Bytes()) / kCount, c.MaxBytes) << c.Name;
    EXPECT_EQ(column[kCount - 1], c.Make(kCount - 1)) << c.Name;
  }
}

}  // namespace
}  // namespace slx
