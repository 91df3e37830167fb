// Every real written reads back as the same double, in CSV, ECSV, VOTable and FITS, rows in list
// order; units, UCDs and the field of view go where the readers of each format look for them.
#include "cli/table_writers.h"

#include <fitsio.h>
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "cli/cli_error.h"
#include "cli_test_util.h"
#include "core/core_test_util.h"

namespace slx {
namespace {

using testing::Bits;

// Takes the text as a number only if from_chars uses all of it, so a stray blank or an unparsed
// tail fails the test. It does not depend on the locale. A failure is recorded and the run goes on
// with the value so far.
double Parse(std::string_view text) {
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
  return v;
}

// Compares the values read back with the table, bit for bit.
void ExpectSameStars(const StarTable& t, const std::vector<std::array<double, 4>>& rows) {
  const std::vector<TStar> stars = testing::StarsOf(t.Stars);
  // A failed ASSERT leaves this helper, not the test that called it. Here it also keeps the loop
  // from indexing past the shorter list.
  ASSERT_EQ(rows.size(), stars.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TStar& s = stars[i];
    // Same order as the first four columns of each format. Comparing bits instead of values tells
    // -0 from 0, which == would take as equal.
    const double want[4] = {s.RA, s.Dec, s.Parallax, s.Magnitude};
    for (int c = 0; c < 4; ++c)
      ASSERT_EQ(Bits(rows[i][static_cast<std::size_t>(c)]), Bits(want[c]))
          << "row " << i << " column " << c << ": " << want[c];
  }
}

// The cases cover the sign of zero, a value with no exact binary form, the switch to an exponent
// and the smallest positive double. 0.1 must stay "0.1", without the digits of its binary
// approximation.
TEST(AppendReal, IsTheShortestTextThatReadsBack) {
  const struct {
    double x;
    const char* Text;
  } cases[] = {{0.0, "0"},      {-0.0, "-0"},       {0.1, "0.1"},    {83.63308333, "83.63308333"},
               {1e21, "1e+21"}, {5e-324, "5e-324"}, {-12.5, "-12.5"}};
  for (const auto& c : cases) {
    std::string s;
    AppendReal(s, c.x);
    EXPECT_EQ(s, c.Text);
  }
}

TEST(WriteCsv, ReadsBackBitForBitInListOrder) {
  // More rows than one piece of formatting and one list chunk, so the pieces must be put back in
  // order.
  const StarTable t = testing::HardTable(70000, true);
  testing::StringSink sink;
  WriteCsv(t, sink);
  std::vector<std::array<double, 4>> rows;
  // Position of the newline that ends the header. The loop below steps over one newline at its
  // start, so each turn begins on the first character of a row and the last newline ends it.
  std::size_t pos = sink.text.find('\n');
  ASSERT_EQ(sink.text.substr(0, pos), "RA,Dec,Parallax,Magnitude,HIP");
  std::size_t line = 0;
  while (++pos < sink.text.size()) {
    const std::size_t end = sink.text.find('\n', pos);
    // The last row must end in a newline as well.
    ASSERT_NE(end, std::string::npos);
    std::string_view row(sink.text.data() + pos, end - pos);
    std::array<double, 4> v{};
    for (std::size_t c = 0; c < 4; ++c) {
      const std::size_t comma = row.find(',');
      v[c] = Parse(row.substr(0, comma));
      // Drops the cell and its comma. After four turns what remains is the identifier alone, which
      // is compared as text with the id of the same line; rows put back in the wrong order would
      // show here.
      row.remove_prefix(comma + 1);
    }
    ASSERT_EQ(row, t.Ids[line]);
    rows.push_back(v);
    ++line;
    pos = end;
  }
  ExpectSameStars(t, rows);
}

TEST(WriteVoTable, FieldsParamsAndRowsReadBack) {
  const StarTable t = testing::HardTable(20000, true);
  testing::StringSink sink;
  WriteVoTable(t, sink);
  const std::string& x = sink.text;
  // The attributes are matched as whole strings, so their order and spacing count. The expected
  // DecMin is -1/3 in its shortest form that reads back.
  for (const char* field :
       {"<FIELD name=\"RA\" datatype=\"double\" unit=\"deg\" ucd=\"pos.eq.ra;meta.main\">",
        "<FIELD name=\"Dec\" datatype=\"double\" unit=\"deg\" ucd=\"pos.eq.dec;meta.main\">",
        "<FIELD name=\"Parallax\" datatype=\"double\" unit=\"mas\" ucd=\"pos.parallax\">",
        "<FIELD name=\"Magnitude\" datatype=\"double\" unit=\"mag\" ucd=\"phot.mag;em.opt.V\">",
        "<FIELD name=\"HIP\" datatype=\"int\" ucd=\"meta.id;meta.main\">",
        "<PARAM name=\"DecMin\" datatype=\"double\" unit=\"deg\" ucd=\"pos.eq.dec;stat.min\" "
        "value=\"-0.3333333333333333\">",
        "<PARAM name=\"LimitMag\" datatype=\"double\" unit=\"mag\" ucd=\"phot.mag;stat.max\" "
        "value=\"7.25\">"})
    EXPECT_NE(x.find(field), std::string::npos) << field;
  std::vector<std::array<double, 4>> rows;
  // Each search starts one character after the last match, so it finds the next row and ends when
  // there is none.
  for (std::size_t at = x.find("<TR>"); at != std::string::npos; at = x.find("<TR>", at + 1)) {
    std::array<double, 4> v{};
    std::size_t td = at;
    for (std::size_t c = 0; c < 4; ++c) {
      // Moves past the four characters of the tag to the cell's text. The next search starts from
      // there and so finds the following cell. The identifier cell is not read here.
      td = x.find("<TD>", td) + 4;
      v[c] = Parse(std::string_view(x).substr(td, x.find("</TD>", td) - td));
    }
    rows.push_back(v);
  }
  ExpectSameStars(t, rows);
  // Checks that the elements are closed in the right order and that nothing follows.
  EXPECT_TRUE(x.ends_with("</TABLEDATA>\n</DATA>\n</TABLE>\n</RESOURCE>\n</VOTABLE>\n"));
}

TEST(WriteEcsv, AYamlHeaderThenTheCsvRowsWithNullsAsEmptyCells) {
  // A column whose texts need the quoting of both the YAML header and the rows.
  static const CatalogColumnInfo kNote{
      "Note", "", "meta.note", "it's odd: a, b", CatalogValueKind::Text, 1, 6};
  StarTable t;
  // These limits show the number form of the YAML header: 360 is written 360.0 and 1e-05 is
  // written 1.0e-05, since common YAML readers take a number with an exponent but no point for
  // text.
  t.View = {.RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 0.1, .LimitMag = 1e-05};
  // The list is begun before the first star and its header dropped after the last.
  t.Stars.BeginStarList();
  TStar first(10.5, -2, 7.6, 4.25);
  // The two stars differ in band so that MagBand shows both of its values, VT and V.
  first.Band = MagnitudeBand::VT;
  TStar second(11, 3, 0, 5);
  second.Band = MagnitudeBand::V;
  t.Stars.AppendStar(std::move(first));
  t.Stars.AppendStar(std::move(second));
  t.Stars.DropListHeader();
  // The columns must be set before the values: AppendCatalogValues is given this object along with
  // each line. It is called once per star, in the order of the stars.
  t.Catalog = CatalogColumnsWith({&kNote});
  std::string noted(100, ' ');
  noted.replace(0, 5, "a,\"b\"");
  // Seven characters at offset 79 hold the parallax. The star itself has 7.6 but the expected row
  // says 7.63, so the writer takes the parallax from the catalogue's digits. The blank second line
  // gives an empty cell, not 0.
  noted.replace(79, 7, "   7.63");
  AppendCatalogValues(noted, t.Catalog);
  AppendCatalogValues(std::string(100, ' '), t.Catalog);
  // One entry per star, in the same order. The empty one stands for a star without an identifier
  // and leaves the last cell of its row empty.
  t.Ids = {"1-13-1", ""};
  t.IdKind = CatalogIdKind::Tyc;
  testing::StringSink sink;
  WriteEcsv(t, sink);
  // The whole text is compared, so any change of header wording, order or quoting shows here. The
  // note a,"b" has a comma and quotes: its cell is quoted and its quotes doubled. In the header
  // the apostrophe of the description is doubled instead, as YAML's single quotes need.
  EXPECT_EQ(sink.text,
            "# %ECSV 1.0\n"
            "# ---\n"
            "# delimiter: ','\n"
            "# datatype:\n"
            "# - {name: RA, unit: deg, datatype: float64, description: 'right ascension', meta: "
            "{ucd: 'pos.eq.ra;meta.main'}}\n"
            "# - {name: Dec, unit: deg, datatype: float64, description: declination, meta: {ucd: "
            "'pos.eq.dec;meta.main'}}\n"
            "# - {name: Parallax, unit: mas, datatype: float64, description: 'trigonometric "
            "parallax as the catalogue prints it', meta: {ucd: pos.parallax}}\n"
            "# - {name: Magnitude, unit: mag, datatype: float64, description: 'magnitude: VT, or "
            "Johnson V where VT is blank', meta: {ucd: 'phot.mag;em.opt.V'}}\n"
            "# - {name: MagBand, datatype: string, description: 'band of Magnitude: VT, or V "
            "where VT is blank', meta: {ucd: 'meta.code;phot.mag'}}\n"
            "# - {name: Note, datatype: string, description: 'it''s odd: a, b', meta: {ucd: "
            "meta.note}}\n"
            "# - {name: TYC, datatype: string, description: 'catalogue identifier', meta: {ucd: "
            "'meta.id;meta.main'}}\n"
            "# meta:\n"
            "#   frame: ICRS\n"
            "#   epoch: J1991.25\n"
            "#   RAMin: 0.0\n"
            "#   RAMax: 360.0\n"
            "#   DecMin: -90.0\n"
            "#   DecMax: 0.1\n"
            "#   LimitMag: 1.0e-05\n"
            "RA,Dec,Parallax,Magnitude,MagBand,Note,TYC\n"
            "10.5,-2,7.63,4.25,VT,\"a,\"\"b\"\"\",1-13-1\n"
            "11,3,,5,V,,\n");
}

// Without a catalogue there is no frame line and no identifier column, but the limits of the view
// are still written. The first row also shows that -0 keeps its sign.
TEST(WriteEcsv, AStarFileTableHasNoFrameNorIdentifier) {
  const StarTable t = testing::HardTable(2, false);
  testing::StringSink sink;
  WriteEcsv(t, sink);
  EXPECT_EQ(sink.text.find("frame:"), std::string::npos);
  EXPECT_NE(sink.text.find("\n#   RAMin: 0.1\n"), std::string::npos);
  EXPECT_NE(sink.text.find("\nRA,Dec,Parallax,Magnitude\n0,-0,0.1,0.3333333333333333\n"),
            std::string::npos)
      << sink.text;
}

// The FITS bytes read back by cfitsio itself.
class FitsFile {
 public:
  // The call for disk files takes the path literally, without cfitsio's bracket syntax for file
  // names. HDU 1 is the primary one, so the table is HDU 2. Once status_ holds an error, later
  // cfitsio calls return at once, so the first error is kept for Status().
  explicit FitsFile(const std::string& path) {
    fits_open_diskfile(&f_, path.c_str(), READONLY, &status_);
    int type = 0;
    fits_movabs_hdu(f_, 2, &type, &status_);
  }
  // Closing uses a status of its own, so that an earlier error in status_ is not passed on to it.
  ~FitsFile() {
    int ignored = 0;
    fits_close_file(f_, &ignored);
  }
  // Returns the value as it stands in the card, with its quotes and padding: FITS fills short
  // strings to eight characters, hence 'RA      '. A missing keyword gives an empty string and
  // sets status_, after which further reads fail too.
  std::string Key(const char* name) {
    char value[FLEN_VALUE] = {};
    fits_read_keyword(f_, name, value, nullptr, &status_);
    return value;
  }
  std::vector<double> Column(int col, long rows) {
    std::vector<double> v(static_cast<std::size_t>(rows));
    int any = 0;
    // Columns, rows and elements count from 1. cfitsio converts to double whatever type the column
    // has, which lets the integer HIP column be read this way too.
    fits_read_col(f_, TDOUBLE, col, 1, 1, rows, nullptr, v.data(), &any, &status_);
    return v;
  }
  int Status() const { return status_; }

 private:
  fitsfile* f_ = nullptr;
  int status_ = 0;
};

TEST(FitsBytes, ABinaryTableWithUnitsUcdsAndTheFieldOfView) {
  testing::ScratchDir dir;
  const StarTable t = testing::HardTable(10000, true);
  const std::vector<std::uint8_t> bytes = FitsBytes(t);
  // FITS files are made of blocks of 2880 bytes, so the last one must be padded.
  EXPECT_EQ(bytes.size() % 2880, 0u);
  const std::string path = (dir.Path() / "t.fits").string();
  // The stream is a temporary and is closed at the end of this statement, so the file is complete
  // before cfitsio opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  FitsFile f(path);
  EXPECT_EQ(f.Key("EXTNAME"), "'STARS   '");
  EXPECT_EQ(f.Key("TTYPE1"), "'RA      '");
  EXPECT_EQ(f.Key("TUNIT1"), "'deg     '");
  EXPECT_EQ(f.Key("TUCD1"), "'pos.eq.ra;meta.main'");
  EXPECT_EQ(f.Key("TUCD2"), "'pos.eq.dec;meta.main'");
  EXPECT_EQ(f.Key("TUNIT3"), "'mas     '");
  EXPECT_EQ(f.Key("TUCD3"), "'pos.parallax'");
  EXPECT_EQ(f.Key("TUCD4"), "'phot.mag;em.opt.V'");
  EXPECT_EQ(f.Key("TTYPE5"), "'HIP     '");
  EXPECT_EQ(f.Key("TFORM5"), "'1J      '");
  EXPECT_EQ(f.Key("TUCD5"), "'meta.id;meta.main'");
  EXPECT_EQ(Parse(f.Key("DECMIN")), -1.0 / 3);
  EXPECT_EQ(Parse(f.Key("RAMAX")), 359.9);
  // One check covers all the keywords above, because the first error stays in the status. It must
  // come before the columns are read.
  ASSERT_EQ(f.Status(), 0);
  std::vector<std::array<double, 4>> rows(10000);
  // cfitsio reads by column while ExpectSameStars wants rows, so the values are turned round here.
  for (int c = 0; c < 4; ++c) {
    const std::vector<double> col = f.Column(c + 1, 10000);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i][static_cast<std::size_t>(c)] = col[i];
  }
  ASSERT_EQ(f.Status(), 0);
  ExpectSameStars(t, rows);
  const std::vector<double> hip = f.Column(5, 10000);
  EXPECT_EQ(hip.front(), 1);
  EXPECT_EQ(hip.back(), 10000);
}

TEST(FitsBytes, ALongTextWithQuotesIsCutToOneCardThatReadsBack) {
  // Quotes count twice; the 68th character would be the first half of a doubled one.
  static const std::string kLong = "the star's band " + std::string(50, 'x') + "'s tail";
  static const CatalogColumnInfo kOdd{"Odd", "", "meta.note", kLong, CatalogValueKind::Text, 1, 6};
  testing::ScratchDir dir;
  StarTable t = testing::HardTable(2, false);
  // As with the ECSV table, the columns come first and then one line of values for each of the two
  // stars.
  t.Catalog = CatalogColumnsWith({&kOdd});
  std::string line(100, ' ');
  line.replace(0, 4, "it's");
  AppendCatalogValues(line, t.Catalog);
  AppendCatalogValues(std::string(100, ' '), t.Catalog);
  const std::vector<std::uint8_t> bytes = FitsBytes(t);
  ASSERT_EQ(bytes.size() % 2880, 0u);
  const std::string path = (dir.Path() / "t.fits").string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  FitsFile f(path);
  // The first 16 characters count as 17 because of the doubled quote, and the 50 x make 67. The
  // next quote would need two places and end at 69, past the 68 that fit, so the text is cut
  // before it.
  EXPECT_EQ(f.Key("TCOMM6"), "'the star''s band " + std::string(50, 'x') + "'");
  // The width is that of the longest text present, the four characters of "it's".
  EXPECT_EQ(f.Key("TFORM6"), "'4A      '");
  EXPECT_EQ(f.Status(), 0);
}

TEST(FitsBytes, TycIdentifiersAsTextAndNoIdentifierColumnWithoutACatalogue) {
  testing::ScratchDir dir;
  StarTable t = testing::HardTable(3, false);
  // The longest of these has 12 characters, which sets the width 12A expected below.
  t.Ids = {"1-13-1", "9537-12345-3", "4-5-1"};
  t.IdKind = CatalogIdKind::Tyc;
  std::vector<std::uint8_t> bytes = FitsBytes(t);
  std::ofstream((dir.Path() / "t.fits").string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  {
    FitsFile f((dir.Path() / "t.fits").string());
    EXPECT_EQ(f.Key("TTYPE5"), "'TYC     '");
    EXPECT_EQ(f.Key("TFORM5"), "'12A     '");
  }
  // IdKind stays Tyc, so it is the empty list of identifiers that leaves the column out and brings
  // TFIELDS to 4.
  t.Ids.Clear();
  bytes = FitsBytes(t);
  std::ofstream((dir.Path() / "n.fits").string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  FitsFile f((dir.Path() / "n.fits").string());
  EXPECT_EQ(f.Key("TFIELDS"), "4");
}

TEST(WriteTable, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  testing::ScratchDir dir;
  const std::string path = (dir.Path() / "out.csv").string();
  std::ofstream(path) << "old\n";
  {
    // The scope matters: the file object must be destroyed before the directory is examined, since
    // that is when an uncommitted write is given up.
    SafeFile file(path);
    file.Write("new", 3);
    // Left without Commit, as when a later write fails.
  }
  std::ifstream in(path);
  std::ostringstream text;  // not istreambuf_iterator: GCC 12 warns of a null dereference in it
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "old\n");
  // The old file must be the single entry left; a temporary beside it would make two.
  std::size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    static_cast<void>(e);
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

TEST(WriteTable, RefusesNamesTheViewerRefuses) {
  testing::ScratchDir dir;
  // In turn: an empty name, two with wildcards, a directory, a file in a directory that does not
  // exist, and a device.
  for (const std::string& bad : {std::string(""), (dir.Path() / "*.csv").string(),
                                 (dir.Path() / "a?.csv").string(), (dir.Path().string() + "/"),
                                 (dir.Path() / "missing/x.csv").string(), std::string("/dev/null")})
    EXPECT_FALSE(OutputRefusal(bad).empty()) << bad;
  // An empty string means the name is accepted. The file need not exist yet, but its directory
  // must.
  EXPECT_EQ(OutputRefusal((dir.Path() / "new.csv").string()), "");
  EXPECT_THROW(SafeFile((dir.Path() / "missing/x.csv").string()), CliError);
}

}  // namespace
}  // namespace slx
