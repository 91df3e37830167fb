// CSV and TSV tables: each cell read as the number it writes (or skipped when it is no place),
// the header's names found once each, and many files, plain and gzip, large enough to be cut into
// pieces, giving the rows of a reader that takes one line after another.
#include "cli/csv_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cli/cli_error.h"
#include "cli/table_writers.h"
#include "cli_test_util.h"
#include "core/core_test_util.h"

namespace slx {
namespace {

using testing::Bits;

const FieldOfView kWide{.RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = 20};

StarTable ReadOne(const testing::ScratchDir& dir, const std::string& text,
                  const std::string& name = "t.csv") {
  return ReadCsvTables({dir.Write(name, text)}, kGaiaColumns, kWide, MemoryBudget(1ull << 30));
}

struct ValueCase {
  const char* Dec;       // the declination cell
  const char* Parallax;  // the parallax cell
  bool Kept;             // else skipped
  double WantDec;
  double WantParallax;
};

TEST(CsvValues, EachCellAsTheNumberItWrites) {
  const double subnormal = std::numeric_limits<double>::denorm_min();
  const ValueCase cases[] = {
      {"1e-400", "1", true, 0.0, 1},  // below the doubles: 0, not infinity
      {"-1e-400", "1", true, -0.0, 1},
      {"4.9406564584124654e-324", "1", true, subnormal, 1},
      {"+12.5", "1", true, 12.5, 1},
      {"\" 12.5 \"", "1", true, 12.5, 1},  // quoted, blanks inside
      {"", "", true, 0, 0},                // empty: 0, as a blank catalogue field
      {"null", "NULL", true, 0, 0},
      {"12", "nan", true, 12, 0},  // a nan parallax is a null
      {"12", "1e-310", true, 12, 1e-310},
      {"-0.0", "0.1", true, -0.0, 0.1},
      {"-89.99999999", "123456789.12345678", true, -89.99999999, 123456789.12345678},
      {"1.", ".5", true, 1, 0.5},
      {"12", "9007199254740993", true, 12, 9007199254740993.0},  // beyond 2^53
      {"12", "0.1234567890123456789012345", true, 12, 0.1234567890123456789012345},
      {"12", "1234567890123456789012", true, 12, 1234567890123456789012.0},
      {"nan", "1", false, 0, 0},  // no declination: no place
      {"NaN", "1", false, 0, 0},
      {"inf", "1", false, 0, 0},
      {"-Infinity", "1", false, 0, 0},
      {"1e400", "1", false, 0, 0},  // beyond the doubles
      {"12", "1e999", false, 0, 0},
  };
  testing::ScratchDir dir;
  std::string text = "ra,dec,parallax,phot_g_mean_mag\n";
  for (const ValueCase& c : cases) text += std::string("10,") + c.Dec + "," + c.Parallax + ",5\n";
  const StarTable t = ReadOne(dir, text);
  const std::vector<TStar> stars = testing::StarsOf(t.Stars);
  std::size_t k = 0;
  std::uint64_t skipped = 0;
  for (const ValueCase& c : cases) {
    if (!c.Kept) {
      ++skipped;
      continue;
    }
    ASSERT_LT(k, stars.size()) << c.Dec;
    EXPECT_EQ(Bits(stars[k].Dec), Bits(c.WantDec)) << c.Dec;
    EXPECT_EQ(Bits(stars[k].Parallax), Bits(c.WantParallax)) << c.Parallax;
    ++k;
  }
  EXPECT_EQ(stars.size(), k);
  EXPECT_EQ(t.Skipped, skipped);
}

TEST(CsvHeader, AByteOrderMarkTabsAndQuotedNames) {
  testing::ScratchDir dir;
  const char* const texts[] = {
      "\xEF\xBB\xBFra,dec,parallax,phot_g_mean_mag\n10,20,3,5\n",
      "\xEF\xBB\xBF\"ra\",\"dec\",\"parallax\",\"phot_g_mean_mag\"\r\n10,20,3,5\r\n",
      "source_id\tra\tdec\tparallax\tphot_g_mean_mag\n7\t10\t20\t3\t5\n",
      "\n\nRA,DEC,Parallax,PHOT_G_MEAN_MAG\n10,20,3,5",  // blank lines first, names in any case
  };
  for (const char* text : texts) {
    const StarTable t = ReadOne(dir, text);
    const std::vector<TStar> stars = testing::StarsOf(t.Stars);
    ASSERT_EQ(stars.size(), 1u) << text;
    EXPECT_EQ(stars[0].Dec, 20) << text;
    EXPECT_EQ(stars[0].Magnitude, 5) << text;
  }
}

TEST(CsvHeader, WrongTablesAreRefusedSayingWhereAndWhy) {
  testing::ScratchDir dir;
  const std::string long_cell(kMaxCsvLine, '1');
  const struct {
    std::string Text;
    std::string Says;
  } cases[] = {
      {"ra,dec,parallax,dec,phot_g_mean_mag\n1,2,3,4,5\n",
       "two columns are named \"dec\" (2 and 4) in line 1"},
      {"ra,Dec,parallax,DEC,phot_g_mean_mag\n1,2,3,4,5\n",
       "two columns are named \"DEC\" (2 and 4)"},  // neither exact, both alike
      {"ra,dec,parallax\n1,2,3\n", "no column \"phot_g_mean_mag\" in line 1"},
      {"ra,dec,parallax,phot_g_mean_mag\n1,2,3,4\n1,2,three,4\n",
       "line 3, column \"parallax\": \"three\" is no number"},
      {"ra,dec,parallax,phot_g_mean_mag\n1,2,\"3\"x,4\n",
       "line 2, column \"parallax\": \"\"3\"x\" is no number"},
      {"ra,dec,parallax,phot_g_mean_mag\n1,2,+-3,4\n", "\"+-3\" is no number"},
      {"ra,dec,parallax,phot_g_mean_mag\n1,2,1.2.3,4\n", "\"1.2.3\" is no number"},
      {"ra,dec,parallax,phot_g_mean_mag\n1,2,.,4\n", "\".\" is no number"},
      {"ra,dec,parallax,phot_g_mean_mag\n1,2\n", "line 2 has no column \"parallax\""},
      {"ra,dec,parallax,phot_g_mean_mag\n\n1,2," + long_cell + ",4\n",
       "line 3 is longer than 1 MiB"},
      // One byte too long, in a cell that is not read.
      {"ra,dec,parallax,phot_g_mean_mag,x\n1,2,3,4," + long_cell.substr(7) + "\n",
       "line 2 is longer than 1 MiB"},
      {"", "no header line"},
      {"\n \n", "no header line"},
  };
  for (const auto& c : cases) {
    for (const bool gzip : {false, true}) {
      std::string path = dir.Write("bad.csv", c.Text);
      if (gzip) {
        ASSERT_EQ(std::system(("gzip -f " + path).c_str()), 0);
        path += ".gz";
      }
      try {
        ReadCsvTables({path}, kGaiaColumns, kWide, MemoryBudget(1ull << 30));
        ADD_FAILURE() << "accepted: " << c.Text.substr(0, 80);
      } catch (const CliError& e) {
        EXPECT_EQ(e.Status, kExitFailed);
        const std::string what = e.what();
        EXPECT_EQ(what.rfind(path + ": ", 0), 0u) << what;
        EXPECT_NE(what.find(c.Says), std::string::npos) << what;
      }
    }
  }
}

// A Gaia-style partition: the archive's columns around the four read, source_id among them.
struct GaiaRow {
  std::uint64_t SourceId;
  double Ra, Dec, Parallax, Mag;
};

std::string GaiaText(const std::vector<GaiaRow>& rows, bool crlf) {
  const char* const end = crlf ? "\r\n" : "\n";
  std::string text = std::string("solution_id,designation,source_id,random_index,ref_epoch,ra,") +
                     "ra_error,dec,dec_error,parallax,parallax_error,pmra,pmdec," +
                     "phot_g_mean_mag,bp_rp,phot_variable_flag" + end;
  for (const GaiaRow& r : rows) {
    std::string line = "1636148068921376768,\"Gaia DR3 " + std::to_string(r.SourceId) + "\"," +
                       std::to_string(r.SourceId) + ",12345,2016.0,";
    AppendReal(line, r.Ra);
    line += ",0.0123,";
    AppendReal(line, r.Dec);
    line += ",0.0234,";
    if (r.Parallax != 0) AppendReal(line, r.Parallax);  // a null parallax: an empty cell
    line += ",0.05,-1.25,3.5,";
    AppendReal(line, r.Mag);
    line += ",0.87,NOT_AVAILABLE";
    text += line + end;
  }
  return text;
}

TEST(CsvTables, ManyGaiaPartitionsPlainAndGzipAsOneSelection) {
  testing::ScratchDir dir;
  const FieldOfView fov{.RAMin = 30, .RAMax = 200, .DecMin = -60, .DecMax = 45, .LimitMag = 17};
  std::mt19937_64 random(20);
  std::uniform_real_distribution<double> ra(0, 360), dec(-90, 90), mag(3, 21), plx(-2, 20);
  // Partitions of different sizes: two larger than a piece, so they are cut; some gzip.
  const std::size_t rows_of[] = {120000, 3, 0, 2000, 70000, 1, 500};
  std::vector<std::string> paths;
  std::vector<GaiaRow> want;  // the rows that pass, in file order
  std::uint64_t id = 5853498713190525696ull;
  for (std::size_t f = 0; f < std::size(rows_of); ++f) {
    std::vector<GaiaRow> rows;
    for (std::size_t i = 0; i < rows_of[f]; ++i) {
      GaiaRow r{id++, ra(random), dec(random), i % 7 == 0 ? 0 : plx(random), mag(random)};
      rows.push_back(r);
      if (r.Ra > fov.RAMin && r.Ra < fov.RAMax && r.Dec > fov.DecMin && r.Dec < fov.DecMax &&
          r.Mag < fov.LimitMag)
        want.push_back(r);
    }
    std::string path = dir.Write("GaiaSource_" + std::to_string(f) + ".csv", GaiaText(rows, f % 2));
    if (f % 3 == 1) {
      ASSERT_EQ(std::system(("gzip " + path).c_str()), 0);
      path += ".gz";
    }
    paths.push_back(path);
  }
  ASSERT_GT(std::filesystem::file_size(paths[0]), 2 * kCsvPieceBytes);
  const StarTable t = ReadCsvTables(paths, kGaiaColumns, fov, MemoryBudget(1ull << 32));
  const std::vector<TStar> stars = testing::StarsOf(t.Stars);
  ASSERT_EQ(stars.size(), want.size());
  ASSERT_EQ(t.Ids.Size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(Bits(stars[i].RA), Bits(want[i].Ra)) << i;
    ASSERT_EQ(Bits(stars[i].Dec), Bits(want[i].Dec)) << i;
    ASSERT_EQ(Bits(stars[i].Parallax), Bits(want[i].Parallax)) << i;
    ASSERT_EQ(Bits(stars[i].Magnitude), Bits(want[i].Mag)) << i;
    ASSERT_EQ(t.Ids[i], std::to_string(want[i].SourceId)) << i;
  }
  EXPECT_EQ(t.IdKind, CatalogIdKind::None);
  EXPECT_EQ(t.Skipped, 0u);

  // A bad cell deep in the cut file is told with its own line.
  std::vector<GaiaRow> rows(100000, GaiaRow{1, 50, 10, 1, 5});
  std::string text = GaiaText(rows, false);
  const std::size_t at = text.size() - 1000;
  const std::size_t line = 1 + std::count(text.begin(), text.begin() + at, '\n');
  const std::size_t start = text.rfind('\n', at) + 1;
  text.replace(text.find(",50,", start) + 1, 2, "5O");
  const std::string bad = dir.Write("bad.csv", text);
  try {
    ReadCsvTables({paths[1], bad}, kGaiaColumns, fov, MemoryBudget(1ull << 32));
    ADD_FAILURE() << "accepted";
  } catch (const CliError& e) {
    EXPECT_EQ(std::string(e.what()),
              bad + ": line " + std::to_string(line) + ", column \"ra\": \"5O\" is no number");
  }
  // Too many stars for the memory: a failure, not a part of the field.
  EXPECT_THROW(ReadCsvTables(paths, kGaiaColumns, fov, MemoryBudget(1000 * kRecordCost)), CliError);
  // The limit is kept to the star though the pieces count their stars a batch at a time: the
  // field fits in room for just its stars (beside the list's header) and fails in one less.
  const std::uint64_t kept = want.size();
  EXPECT_EQ(
      ReadCsvTables(paths, kGaiaColumns, fov, MemoryBudget((kept + 2) * kRecordCost)).Stars.Size(),
      kept);
  EXPECT_THROW(ReadCsvTables(paths, kGaiaColumns, fov, MemoryBudget((kept + 1) * kRecordCost)),
               CliError);
}

// Rows of many forms, each cell as an archive or a spreadsheet may write it, with the values a
// line-by-line reader (strtod on the cell's text) gives; the text is large enough to be cut into
// several pieces and read blocks, so that lines run across both.
struct MixedTable {
  std::string Text;
  std::vector<TStar> Want;  // the rows the wide field keeps, in order
  std::vector<std::string> WantIds;
  std::size_t LongLine = 0;  // the line number of the line of exactly kMaxCsvLine bytes
};

MixedTable MixedRows(bool id_last, std::size_t bytes) {
  std::mt19937_64 random(id_last ? 5 : 6);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  auto digits = [&](std::size_t n) {
    std::string d;
    for (std::size_t i = 0; i < n; ++i) d += static_cast<char>('0' + pick(10));
    return d;
  };
  // A number cell: its text, and its value by strtod of the text without quotes and blanks.
  auto number = [&](bool positive, double& value) {
    std::string core = digits(1 + pick(3));  // values well inside the field's ranges
    const std::size_t form = pick(10);
    if (form < 5) core += "." + digits(pick(form < 3 ? 9 : 18));  // SWAR-sized and longer
    if (form == 5) core = "." + digits(1 + pick(8));
    if (form == 6) core += "." + digits(pick(3)) + "e-" + std::to_string(pick(3));
    if (form == 7) core = digits(1 + pick(3)) + digits(18);  // beyond 19 digits: 1e18 and up
    const bool minus = !positive && pick(2) == 0;
    std::string signed_text = (minus ? "-" : (pick(8) == 0 ? "+" : "")) + core;
    value = std::strtod(signed_text.c_str(), nullptr);
    if (form == 8) return " " + signed_text + " ";
    if (form == 9) return "\"" + signed_text + "\"";
    return signed_text;
  };
  MixedTable t;
  t.Text = id_last ? "ra,dec,parallax,phot_g_mean_mag,source_id\n"
                   : "designation,source_id,ra,dec,parallax,phot_g_mean_mag,bp_rp\r\n";
  std::size_t line = 1;
  for (std::uint64_t row = 0; t.Text.size() < bytes; ++row) {
    ++line;
    double ra = 0, dec = 0, plx = 0, mag = 0;
    const std::string ra_text = number(true, ra);
    const std::string dec_text = number(false, dec);
    const std::string plx_text = pick(5) == 0 ? "" : number(false, plx);
    const std::string mag_text = number(true, mag);
    std::string id = std::to_string(4295806720 + row * 1234567);
    const std::string id_text = pick(9) == 0 ? " " + id + "\t" : id;
    const char* const designations[] = {"\"Gaia DR3 1\"", "\"a \"\"b\"\", c,d\"", "Gaia DR3 2", ""};
    const std::vector<std::string> row_cells =
        id_last ? std::vector<std::string>{ra_text, dec_text, plx_text, mag_text, id_text}
                : std::vector<std::string>{
                      designations[pick(4)], id_text, ra_text, dec_text, plx_text, mag_text,
                      pick(3) ? "0.87" : ""};
    std::string cells;
    for (const std::string& c : row_cells) {
      if (&c != &row_cells.front()) cells += ',';
      cells += c;
    }
    if (!id_last && t.LongLine == 0 && t.Text.size() > bytes / 3) {
      cells += std::string(kMaxCsvLine - cells.size(), '7');  // into the last cell, not read
      t.LongLine = line;
      t.Text += cells + "\n";
    } else {
      const bool last = t.Text.size() + cells.size() + 2 >= bytes;
      t.Text += cells + (last ? "" : pick(2) ? "\r\n" : "\n");  // the last line without its end
    }
    if (ra > 0 && ra < 360 && dec > -90 && dec < 90 && mag < kWide.LimitMag && mag != 0) {
      t.Want.emplace_back(ra, dec, plx, mag);
      t.WantIds.push_back(id);
    }
  }
  return t;
}

void ExpectRows(const StarTable& t, const MixedTable& want, const std::string& what) {
  const std::vector<TStar> stars = testing::StarsOf(t.Stars);
  ASSERT_EQ(stars.size(), want.Want.size()) << what;
  ASSERT_EQ(t.Ids.Size(), want.Want.size()) << what;
  for (std::size_t i = 0; i < stars.size(); ++i) {
    ASSERT_EQ(Bits(stars[i].RA), Bits(want.Want[i].RA)) << what << " row " << i;
    ASSERT_EQ(Bits(stars[i].Dec), Bits(want.Want[i].Dec)) << what << " row " << i;
    ASSERT_EQ(Bits(stars[i].Parallax), Bits(want.Want[i].Parallax)) << what << " row " << i;
    ASSERT_EQ(Bits(stars[i].Magnitude), Bits(want.Want[i].Magnitude)) << what << " row " << i;
    ASSERT_EQ(t.Ids[i], want.WantIds[i]) << what << " row " << i;
  }
}

TEST(CsvTables, RowsOfEveryFormAcrossPiecesAndBlocks) {
  testing::ScratchDir dir;
  for (const bool id_last : {false, true}) {
    const MixedTable table = MixedRows(id_last, 3 * kCsvPieceBytes + 12345);
    const std::string plain = dir.Write("mixed.csv", table.Text);
    ExpectRows(ReadCsvTables({plain}, kGaiaColumns, kWide, MemoryBudget(1ull << 32)), table,
               "plain");
    // The same text from gzip, large enough to be inflated on one thread while others parse:
    // one member, and two members cut inside a line.
    const std::string one = dir.Write("mixed1.csv.gz", testing::Gzip(table.Text));
    ASSERT_GT(std::filesystem::file_size(one), std::size_t{512} << 10);
    ExpectRows(ReadCsvTables({one}, kGaiaColumns, kWide, MemoryBudget(1ull << 32)), table,
               "one gzip member");
    const std::size_t cut = table.Text.size() / 2 + 3;
    const std::string two =
        dir.Write("mixed2.csv.gz", testing::Gzip(std::string_view(table.Text).substr(0, cut)) +
                                       testing::Gzip(std::string_view(table.Text).substr(cut)));
    ExpectRows(ReadCsvTables({two}, kGaiaColumns, kWide, MemoryBudget(1ull << 32)), table,
               "two gzip members");
    if (id_last) continue;
    // One byte more in the long line, or a line past a read block too: refused, with its number.
    std::size_t at = 0;
    for (std::size_t l = 1; l < table.LongLine; ++l) at = table.Text.find('\n', at) + 1;
    const std::string says = ": line " + std::to_string(table.LongLine) + " is longer than 1 MiB";
    for (const std::size_t more : {std::size_t{1}, kMaxCsvLine}) {
      std::string longer = table.Text;
      longer.insert(at, more, '1');
      for (const std::string& path :
           {dir.Write("long.csv", longer), dir.Write("long.csv.gz", testing::Gzip(longer))}) {
        try {
          ReadCsvTables({path}, kGaiaColumns, kWide, MemoryBudget(1ull << 32));
          ADD_FAILURE() << "accepted " << path;
        } catch (const CliError& e) {
          EXPECT_EQ(std::string(e.what()), path + says);
        }
      }
    }
  }
}

TEST(CsvTables, ALargeGzipThatFailsIsToldInTheFilesOrder) {
  testing::ScratchDir dir;
  const MixedTable table = MixedRows(false, 3 * kCsvPieceBytes);
  std::string renamed = table.Text;
  renamed.replace(renamed.find(",ra,"), 4, ",rb,");
  const std::string gzip = testing::Gzip(table.Text);
  const std::string bad_header = dir.Write("header.csv.gz", testing::Gzip(renamed));
  const std::string cut = dir.Write("cut.csv.gz", gzip.substr(0, gzip.size() / 2));
  ASSERT_GT(std::filesystem::file_size(cut), std::size_t{300} << 10);
  const std::string bad_cell = dir.Write("cell.csv", "ra,dec,parallax,phot_g_mean_mag\n1,2,x,4\n");
  const std::string good = dir.Write("good.csv.gz", gzip);
  const struct {
    std::vector<std::string> Paths;
    std::string Says;
  } cases[] = {
      {{good, bad_header}, bad_header + ": no column \"ra\" in line 1"},
      {{good, cut}, cut + ": the compressed data are damaged"},
      {{bad_cell, bad_header}, bad_cell + ": line 2, column \"parallax\": \"x\" is no number"},
      {{cut, bad_cell}, cut + ": the compressed data are damaged"},
  };
  for (const auto& c : cases) {
    try {
      ReadCsvTables(c.Paths, kGaiaColumns, kWide, MemoryBudget(1ull << 32));
      ADD_FAILURE() << "accepted: " << c.Says;
    } catch (const CliError& e) {
      EXPECT_EQ(std::string(e.what()), c.Says);
    }
  }
}

}  // namespace
}  // namespace slx
