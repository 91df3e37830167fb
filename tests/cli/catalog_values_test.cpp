// The values a catalogue line prints, as the tables carry them, beside the viewer's own reading;
// the digits `info` gives a star file's 6-byte reals; fields across 0 h.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "cli/catalog_columns.h"
#include "cli/cli.h"
#include "cli/message_text.h"
#include "cli/star_info.h"
#include "cli/star_sources.h"
#include "cli/table_writers.h"
#include "cli_test_util.h"
#include "core/core_test_util.h"
#include "core/float48.h"
#include "core/star_selection.h"

namespace slx {
namespace {

// A line of a catalogue with `fields` put at their positions (from 1), blanks elsewhere.
std::string LineWith(std::size_t length,
                     std::initializer_list<std::pair<std::size_t, std::string>> fields) {
  // Positions in `fields` count from 1 as in the catalogue's column lists, hence `at - 1`. Each
  // text replaces as many characters as it has, so the line keeps its length while the text fits:
  // twelve characters at 436 fill indices 435 to 446. A text that ran past the end would make the
  // line longer.
  std::string line(length, ' ');
  line[0] = 'H';
  for (const auto& [at, text] : fields) line.replace(at - 1, text.size(), text);
  return line;
}

// Each case reads one line into fresh columns and compares them by position: parallax first, the
// magnitude band second, then the optional columns in the order `OptionalCatalogColumns` gives
// them. Numbers are compared exactly, without a tolerance, because the value must be the one the
// printed text stands for.
TEST(CatalogValues, EachFieldReadWholeABlankOneNull) {
  const std::vector<const CatalogColumnInfo*>& all = OptionalCatalogColumns();
  struct Case {
    std::string Line;
    double Parallax;
    // The initialisers below follow this order, not the order of the fields on the line: e_Plx
    // stands at 120, before the magnitudes, but comes after BV here.
    double V, BT, BV, EPlx, PmRA, PmDE;  // NaN: blank
    const char* SpType;
  };
  const double blank = std::nan("");
  const Case cases[] = {
      // Betelgeuse as HIPPARCOS prints it: the viewer reads 7.6 from 80-85.
      {LineWith(450, {{42, " 0.45"},
                      {80, "   7.63"},
                      {88, "   27.33"},
                      {97, "   10.86"},
                      {120, "  1.64"},
                      {218, " 2.849"},
                      {231, " 0.769"},
                      {246, " 1.500"},
                      {436, "M2Ib        "}}),
       7.63, 0.45, 2.849, 1.5, 1.64, 27.33, 10.86, "M2Ib"},
      // A negative parallax; a spectral type of all twelve places, one with blanks inside.
      {LineWith(450, {{42, " 6.53"}, {80, "  -1.05"}, {88, "  -12.50"}, {436, "K0III+F5V/VI"}}),
       -1.05, 6.53, blank, blank, blank, -12.5, blank, "K0III+F5V/VI"},
      {LineWith(450, {{436, " A0 V comp  "}}), blank, blank, blank, blank, blank, blank, blank,
       "A0 V comp"},
      // Bytes no table may carry become '?'.
      {LineWith(450, {{436, "G5\x01\xe9"}}), blank, blank, blank, blank, blank, blank, blank,
       "G5??"},
      // TYCHO's parallax is F7.1 with a blank after it; a line cut short reads blanks.
      {LineWith(240, {{42, " 9.80"}, {80, "  35.1 "}, {231, " 9.870"}}), 35.1, 9.8, blank, blank,
       blank, blank, blank, ""},
      {LineWith(100, {{80, "       "}, {42, "11.00"}}), blank, 11, blank, blank, blank, blank,
       blank, ""},
  };
  for (const Case& c : cases) {
    std::vector<CatalogColumn> columns = CatalogColumnsWith(all);
    AppendCatalogValues(c.Line, columns);
    // The two fixed columns, parallax and band, come before the optional ones, which is why the
    // loop below adds 2 to its index.
    ASSERT_EQ(columns.size(), 2 + all.size());
    for (const CatalogColumn& column : columns) ASSERT_EQ(column.Size(), 1u) << column.Info->Name;
    // NaN never equals itself, so a blank field needs its own branch; `EXPECT_EQ` would fail on it
    // even when the column is right.
    auto expect_number = [&](std::size_t i, double want) {
      const double got = columns[i].Number(0);
      if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got)) << columns[i].Info->Name << " " << got;
      else
        EXPECT_EQ(got, want) << columns[i].Info->Name;
    };
    EXPECT_EQ(columns[0].Info, &kCatalogParallax);
    expect_number(0, c.Parallax);
    EXPECT_EQ(columns[1].Info, &kMagnitudeBand);
    // This must list the numeric optional columns in their table order, with SpType left for
    // `back()`. A column added in the middle of that table shifts the indices, and then the
    // struct, the cases and this array have to change together.
    const double rest[] = {c.V, c.BT, c.BV, c.EPlx, c.PmRA, c.PmDE};
    for (std::size_t i = 0; i < std::size(rest); ++i) expect_number(2 + i, rest[i]);
    ASSERT_EQ(columns.back().Info->Name, "SpType");
    EXPECT_EQ(columns.back().Text(0), c.SpType);
  }
  // The viewer keeps its own reading of the same line.
  EXPECT_EQ(ReadLineValues(cases[0].Line).Parallax, 7.6);
}

TEST(CatalogValues, ANumberHeldCompactlyReadsAsItsTextDoes) {
  // Plain decimals are held as integers of the field's decimals; every other form the reader
  // takes is kept aside; either way the value is the double the text reads as, bit for bit.
  const char* const texts[] = {"   7.63", "   7.6 ", "  -0.05", "   -0.00", "  +5",    "     .5",
                               "    5.",  "  7.635", "    1e3", "-123.45",  "   0.00", "9999.99",
                               "    inf", "    abc", "      -", "      .",  "  1 2",   "       "};
  const CatalogColumnInfo& info = kCatalogParallax;  // 80-86, two decimals
  CatalogColumn column(info);
  for (const char* text : texts) column.Read(LineWith(100, {{80, text}}));
  ASSERT_EQ(column.Size(), std::size(texts));
  // The expected value comes from `CatalogNumber` on the same text, so this checks that storage
  // loses nothing, not that the reader is right. Comparing bits tells -0.0 from 0.0, which `==`
  // would treat as equal; NaN is tested on its own.
  auto expect_row = [&](const CatalogColumn& c, std::size_t row, const char* text) {
    const double want = CatalogNumber(LineWith(100, {{80, text}}), info.First, info.Last);
    const double got = c.Number(row);
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(got)) << Quoted(text) << " " << got;
    else
      EXPECT_EQ(testing::Bits(got), testing::Bits(want)) << Quoted(text) << " " << got;
  };
  for (std::size_t i = 0; i < std::size(texts); ++i) expect_row(column, i, texts[i]);
  EXPECT_TRUE(std::signbit(column.Number(3))) << "-0.00 keeps its sign";
  // Row 8 is "1e3". A literal is used here because `expect_row` would not notice a mistake that
  // the reader and the column shared.
  EXPECT_EQ(column.Number(8), 1000);

  // Rows kept in order and moved after other rows keep their values, those aside too.
  std::vector<bool> keep(std::size(texts));
  std::vector<const char*> kept;
  // Drops rows 1, 4, 7, 10, 13 and 16 of the 18 and keeps 12, among them ordinary decimals, "1e3",
  // "inf" and the blank. The rows after a dropped one move up: "1e3" goes from row 8 to row 5.
  for (std::size_t i = 0; i < keep.size(); ++i) {
    keep[i] = i % 3 != 1;
    if (keep[i]) kept.push_back(texts[i]);
  }
  column.KeepRows(keep);
  ASSERT_EQ(column.Size(), kept.size());
  CatalogColumn joined(info);
  // The target starts with a value in exponent form and two nulls, so the moved rows land at an
  // offset of 3 behind rows of both kinds. "1e3", now row 5 of the source, must be found at row 8
  // here.
  joined.Read(LineWith(100, {{80, "   1e-2"}}));
  joined.AppendNulls(2);
  joined.MoveFirst(column, column.Size());
  // The move empties the source when all its rows are taken; the values are checked in the target
  // only.
  EXPECT_EQ(column.Size(), 0u);
  ASSERT_EQ(joined.Size(), 3 + kept.size());
  EXPECT_EQ(joined.Number(0), 0.01);
  EXPECT_TRUE(std::isnan(joined.Number(1)) && std::isnan(joined.Number(2)));
  for (std::size_t i = 0; i < kept.size(); ++i) expect_row(joined, 3 + i, kept[i]);
}

// The search covers the optional columns only: "Parallax" finds nothing although each table has
// that column, since it is fixed and cannot be asked for. An empty name finds nothing either.
TEST(CatalogValues, NamesAreFoundInAnyCaseWithTheShortForms) {
  const struct {
    const char* Name;
    const char* Found;  // null: no such column
  } cases[] = {{"V", "Vmag"},        {"vmag", "Vmag"},      {"BT", "BTmag"},  {"B-V", "B_V"},
               {"b_v", "B_V"},       {"E_PLX", "e_Plx"},    {"pmra", "pmRA"}, {"pmDE", "pmDE"},
               {"sptype", "SpType"}, {"Parallax", nullptr}, {"", nullptr}};
  for (const auto& c : cases) {
    const CatalogColumnInfo* found = FindCatalogColumn(c.Name);
    if (!c.Found) {
      EXPECT_EQ(found, nullptr) << c.Name;
    } else {
      ASSERT_NE(found, nullptr) << c.Name;
      EXPECT_EQ(found->Name, c.Found);
    }
  }
}

// The text has to identify the six bytes, not the double they were encoded from. So 1.0 / 3 gives
// 0.3333333333335: those digits encode back to the same bytes, which is what the second
// expectation in each loop verifies.
TEST(Float48Text, GivesTheDigitsTheSixBytesHold) {
  const struct {
    double Value;  // encoded to six bytes and decoded first
    const char* Text;
  } cases[] = {{9.4, "9.4"},
               {0.1, "0.1"},
               {360, "360"},
               {-90, "-90"},
               {83.63308333, "83.63308333"},
               {-12.25, "-12.25"},
               {1e-5, "0.00001"},
               {1e20, "1e20"},
               {1.0 / 3, "0.3333333333335"},
               {0, "0"},
               {100, "100"},
               {2.5e-9, "2.5e-9"}};
  for (const auto& c : cases) {
    // Encoding and decoding first gives a double that the six bytes hold exactly, so the text is
    // judged against the stored value and not against digits lost in the encoding.
    const double held = DecodeFloat48(EncodeFloat48(c.Value));
    const std::string text = Float48Text(held);
    EXPECT_EQ(text, c.Text) << c.Value;
    EXPECT_EQ(EncodeFloat48(std::strtod(text.c_str(), nullptr)), EncodeFloat48(held)) << text;
  }
  // Any six bytes: the text encodes back to them.
  for (double x : testing::HardReals(3000)) {
    // Written as a negated `<` so that NaN is skipped along with infinity and values too large for
    // the format. Values nearer to zero than 2^-127 are skipped as well, but zero itself is
    // tested.
    if (!(std::abs(x) < kFloat48Max) || (x != 0 && std::abs(x) < 0x1p-127)) continue;
    const double held = DecodeFloat48(EncodeFloat48(x));
    const std::string text = Float48Text(held);
    EXPECT_EQ(EncodeFloat48(std::strtod(text.c_str(), nullptr)), EncodeFloat48(held)) << text;
  }
}

// A field whose `RAMin` is greater than its `RAMax` runs through 0 h and counts as two ranges,
// here 350 to 360 and 0 to 10. Both exclude their ends, so a star at exactly 0 is outside although
// it lies in the middle of the field. Magnitude is strict at both ends too: 8 fails against the
// limit of 8, and 0 fails as well.
TEST(FieldAcrossZero, KeepsBothHalvesUnderTheViewersStrictRule) {
  const FieldOfView wraps{.RAMin = 350, .RAMax = 10, .DecMin = -5, .DecMax = 5, .LimitMag = 8};
  const struct {
    double RA, Dec, Magnitude;
    bool Inside;
  } cases[] = {{355, 0, 5, true},  {5, 0, 5, true},      {350, 0, 5, false}, {10, 0, 5, false},
               {0, 0, 5, false},   {359.99, 0, 5, true}, {180, 0, 5, false}, {355, 6, 5, false},
               {355, 0, 8, false}, {5, 0, 0, false}};
  for (const auto& c : cases)
    EXPECT_EQ(InsideToolField(TStar(c.RA, c.Dec, 1, c.Magnitude), wraps), c.Inside)
        << c.RA << " " << c.Dec << " " << c.Magnitude;
  // The same two bounds the other way round make an ordinary field: 180 is now inside and 355
  // outside.
  const FieldOfView plain{.RAMin = 10, .RAMax = 350, .DecMin = -5, .DecMax = 5, .LimitMag = 8};
  EXPECT_TRUE(InsideToolField(TStar(180, 0, 1, 5), plain));
  EXPECT_FALSE(InsideToolField(TStar(355, 0, 1, 5), plain));
}

class CatalogTables : public ::testing::Test {
 protected:
  // Runs the generator and waits for it, so the file is complete when the path is returned. The
  // name depends on `kind` alone: a second call with the same kind in one test writes to the same
  // path. A failure is recorded but does not stop the test, because a fatal `ASSERT` cannot be
  // used in a function that returns a value.
  std::string Generate(const std::string& kind, int lines) {
    std::string out = (dir_.Path() / (kind + ".dat")).string();
    const std::string cmd = std::string(SIDERALUX_GEN_CATALOG) + " --catalog " + kind +
                            " --lines " + std::to_string(lines) + " --lf --out " + out;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return out;
  }
  testing::ScratchDir dir_;
};

// The identifiers are looked up by star and row number together, so `i` has to advance once for
// each star in the order `ForEach` visits them. One buffer serves all rows; `CopyId` returns the
// length used, and each string copies that many characters out before the next call overwrites
// them.
std::vector<std::string> IdsOf(const StarTable& table) {
  std::vector<std::string> ids;
  std::vector<char> buf(MaxIdSize(table) + 1);
  std::size_t i = 0;
  table.Stars.ForEach(
      [&](const TStar& s) { ids.emplace_back(buf.data(), CopyId(table, s, i++, buf.data())); });
  return ids;
}

// The expected rows are made without the code for split fields: the covering field is scanned in
// one piece and the stars of both halves are picked from it here. Since the picking keeps the
// catalogue's order, a scan that returned one half after the other would fail the comparison of
// identifiers.
TEST_F(CatalogTables, AFieldAcrossZeroIsBothHalvesInCatalogueOrder) {
  const std::string path = Generate("tyc", 40000);
  const MemoryBudget budget(1ull << 32);
  const FieldOfView wraps{.RAMin = 340, .RAMax = 20, .DecMin = -90, .DecMax = 90, .LimitMag = 12};
  const StarTable got = ScanCatalogTable(path, wraps, budget);
  const StarTable all = ScanCatalogTable(path, CoveringField(wraps), budget);
  const std::vector<std::string> all_ids = IdsOf(all);
  std::vector<std::string> want_ids;
  std::vector<double> want_parallax;
  std::size_t i = 0;
  all.Stars.ForEach([&](const TStar& s) {
    if ((s.RA > 340 && s.RA < 360) || (s.RA > 0 && s.RA < 20)) {
      want_ids.push_back(all_ids[i]);
      want_parallax.push_back(all.Catalog[0].Number(i));
    }
    // Counts skipped stars too, because `i` indexes the identifiers and the parallax column of the
    // whole table.
    ++i;
  });
  // Guards against an empty proof: the field must hold a fair number of stars, and the covering
  // scan must hold some that the field leaves out.
  EXPECT_GT(want_ids.size(), 100u);
  EXPECT_LT(want_ids.size(), all_ids.size());
  EXPECT_EQ(IdsOf(got), want_ids);
  ASSERT_EQ(got.Catalog.size(), 2u);
  ASSERT_EQ(got.Catalog[0].Size(), want_parallax.size());
  // Bits are compared because a blank parallax is NaN, which would fail an ordinary comparison
  // with itself.
  for (std::size_t k = 0; k < want_parallax.size(); ++k)
    EXPECT_EQ(testing::Bits(got.Catalog[0].Number(k)), testing::Bits(want_parallax[k])) << k;
  EXPECT_EQ(got.Catalog[1].Size(), want_ids.size());
  // The table must report the field that was asked for, not the covering one or one of its halves.
  EXPECT_EQ(got.View.RAMin, 340);
  EXPECT_EQ(got.View.RAMax, 20);
}

// One scan is written both as CSV and as a star file, and the rows are compared in step. The CSV
// must agree with the catalogue's own text, while the star file may hold the viewer's shorter
// reading of the parallax, such as 7.6 for a printed 7.63.
TEST_F(CatalogTables, CarryTheCatalogueParallaxAndTheStarFileTheViewers) {
  const std::string path = Generate("hip", 20000);
  const std::string csv = (dir_.Path() / "t.csv").string();
  const std::string slx = (dir_.Path() / "t.slx").string();
  for (const std::string& out : {csv, slx})
    ASSERT_EQ(RunCli({"scan", path, "--mag", "9", "--columns", "V,e_Plx", "-o", out}), 0);
  std::ifstream in(csv);
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "RA,Dec,Parallax,Magnitude,MagBand,Vmag,e_Plx,HIP");
  // The catalogue's text of each kept line, read here on its own.
  std::ifstream cat(path);
  std::map<std::string, std::string> lines;
  // The number at positions 9 to 14 is padded with blanks; going through an integer gives the bare
  // digits that the HIP cell of the CSV holds, so it can serve as the key.
  for (std::string line; std::getline(cat, line);)
    lines[std::to_string(std::atoi(line.substr(8, 6).c_str()))] = line;
  const StarTable viewer = LoadStarFileTable(slx, MemoryBudget(1ull << 32));
  const std::vector<TStar> stars = testing::StarsOf(viewer.Stars);
  std::size_t row = 0;
  std::size_t differ = 0;
  for (std::string text; std::getline(in, text); ++row) {
    std::vector<std::string> cells;
    std::stringstream split(text);
    for (std::string cell; std::getline(split, cell, ',');) cells.push_back(cell);
    // `getline` yields no cell after a final comma, so an empty last cell has to be added by hand
    // for the count of 8 to hold.
    if (text.back() == ',') cells.emplace_back();
    ASSERT_EQ(cells.size(), 8u) << text;
    const std::string& line = lines.at(cells[7]);
    // An all-blank text is erased completely by the first trim, and the second then does nothing.
    // It becomes `nullopt`, so a blank field matches an empty cell but not a printed zero.
    auto value = [](std::string f) -> std::optional<double> {
      f.erase(0, f.find_first_not_of(' '));
      f.erase(f.find_last_not_of(' ') + 1);
      if (f.empty()) return std::nullopt;
      return std::strtod(f.c_str(), nullptr);
    };
    // Takes positions from 1 with both ends included: 80 to 86 becomes `substr(79, 7)`.
    auto field = [&](std::size_t first, std::size_t last) {
      return value(line.substr(first - 1, last - first + 1));
    };
    auto cell = [&](std::size_t i) { return value(cells[i]); };
    EXPECT_EQ(cell(2), field(80, 86)) << text;
    EXPECT_EQ(cell(5), field(42, 46)) << text;
    EXPECT_EQ(cell(6), field(120, 125)) << text;
    // The magnitude is VT where the line prints one and V otherwise, and the band cell must name
    // the one that was used.
    const bool vt = field(231, 236).has_value();
    EXPECT_EQ(cells[4], vt ? "VT" : "V") << text;
    EXPECT_EQ(cell(3), vt ? field(231, 236) : field(42, 46)) << text;
    ASSERT_LT(row, stars.size());
    // Counts the stars on which the two readings part. At least one is required below, or the test
    // would pass without ever showing the difference.
    if (std::strtod(cells[2].c_str(), nullptr) != stars[row].Parallax) ++differ;
  }
  EXPECT_EQ(row, stars.size());
  EXPECT_GT(differ, 0u) << "no star whose parallax the viewer reads otherwise";
}

TEST_F(CatalogTables, TheSpectralTypeOfHipparcosAndNoneAskedOfTycho) {
  const std::string hip = Generate("hip", 20000);
  const std::string csv = (dir_.Path() / "sp.csv").string();
  ASSERT_EQ(RunCli({"scan", hip, "--mag", "8", "--columns", "SpType", "-o", csv}), 0);
  std::map<std::string, std::string> types;  // HIP number: the text at 436-447, trimmed
  {
    std::ifstream cat(hip);
    for (std::string line; std::getline(cat, line);) {
      std::string sp = line.substr(435, 12);
      // The end is trimmed first. For twelve blanks `find_last_not_of` gives `npos`, and adding 1
      // wraps it to 0, so the whole text is erased and the type is empty.
      sp.erase(sp.find_last_not_of(' ') + 1);
      sp.erase(0, sp.find_first_not_of(' '));
      types[std::to_string(std::atoi(line.substr(8, 6).c_str()))] = sp;
    }
  }
  std::ifstream in(csv);
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "RA,Dec,Parallax,Magnitude,MagBand,SpType,HIP");
  std::size_t rows = 0;
  std::size_t typed = 0;
  for (std::string text; std::getline(in, text); ++rows) {
    // The cells are found from the right, as SpType and HIP are the last two: in "...,V,M2Ib,7"
    // the last comma stands before 7 and the one before it ahead of M2Ib. This relies on a type
    // holding no comma.
    const std::size_t id = text.rfind(',');
    const std::size_t sp = text.rfind(',', id - 1);
    ASSERT_NE(sp, std::string::npos) << text;
    const std::string got = text.substr(sp + 1, id - sp - 1);
    EXPECT_EQ(got, types.at(text.substr(id + 1))) << text;
    typed += !got.empty();
  }
  EXPECT_GT(rows, 100u);
  EXPECT_GT(typed, rows / 2) << "the generator gives most stars a type";

  // TYCHO prints none: asked for, the scan is refused and nothing is written; "all" leaves it out.
  const std::string tyc = Generate("tyc", 2000);
  const std::string out = (dir_.Path() / "tyc.csv").string();
  // The second list shows that one column the catalogue lacks refuses the whole request, even
  // beside one it has. These runs must come before the "all" run, which writes to the same path
  // and would make the check for a missing file fail.
  for (const char* columns : {"SpType", "pmRA,sptype"}) {
    EXPECT_EQ(RunCli({"scan", tyc, "--columns", columns, "-o", out}), 1) << columns;
    EXPECT_FALSE(std::filesystem::exists(out)) << columns;
  }
  ASSERT_EQ(RunCli({"scan", tyc, "--columns", "all", "-o", out}), 0);
  std::ifstream tyc_in(out);
  std::getline(tyc_in, header);
  EXPECT_EQ(header, "RA,Dec,Parallax,Magnitude,MagBand,Vmag,BTmag,B_V,e_Plx,pmRA,pmDE,TYC");
}

TEST_F(CatalogTables, RenderDrawsAFieldAcrossZeroAsOne) {
  // Two stars each side of 0 h: in a field across it both are drawn, the one at 355 degrees to
  // the left of the one at 5 (right ascension grows to the left).
  const std::string csv = (dir_.Path() / "two.csv").string();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before `RunCli` opens it.
  std::ofstream(csv) << "ra,dec,parallax,phot_g_mean_mag\n355,0,1,1\n5,0,1,1\n";
  const std::string png = (dir_.Path() / "two.png").string();
  ASSERT_EQ(RunCli({"render", csv, "--ra", "350:10", "--dec", "-10:10", "--mag", "6", "--view",
                    "2d", "-o", png}),
            0);
  StarTable table = ReadCsvTable(
      csv, kGaiaColumns, {.RAMin = 350, .RAMax = 10, .DecMin = -10, .DecMax = 10, .LimitMag = 6},
      MemoryBudget(1ull << 32));
  ASSERT_EQ(table.Stars.Size(), 2u);
  // The same field written without a break at 0 h: 350 becomes -10 and the star at 355 becomes -5.
  // Drawing it directly gives the picture that the command has to match.
  const FieldOfView one{.RAMin = -10, .RAMax = 10, .DecMin = -10, .DecMax = 10, .LimitMag = 6};
  TStarList moved;
  moved.BeginStarList();
  moved.AppendStar(TStar(-5, 0, 1, 1));
  moved.AppendStar(TStar(5, 0, 1, 1));
  moved.DropListHeader();
  std::string error;
  // Scale, view and glasses must be those the command uses for this call, since the two PNG files
  // are compared byte for byte.
  const std::vector<std::uint8_t> want =
      FramePng(RenderFrame(moved, one, RenderView::Map2D, 1), 1, TGlasses::RedGreen, error);
  std::ifstream in(png, std::ios::binary);
  const std::vector<std::uint8_t> got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, want);
  // And the frame has both stars: it differs from the frame of either alone.
  for (const TStar& s : {TStar(-5, 0, 1, 1), TStar(5, 0, 1, 1)}) {
    TStarList single;
    single.BeginStarList();
    single.AppendStar(TStar(s.RA, s.Dec, s.Parallax, s.Magnitude));
    single.DropListHeader();
    EXPECT_NE(
        FramePng(RenderFrame(single, one, RenderView::Map2D, 1), 1, TGlasses::RedGreen, error),
        want);
  }
}

}  // namespace
}  // namespace slx
