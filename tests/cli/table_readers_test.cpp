// VOTable and ECSV tables as star sources: each serialisation gives its rows' values, nulls and
// identifiers; a wrong document is refused naming the file and the fault.
#include "cli/table_readers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cli/cli_error.h"
#include "cli_test_util.h"
#include "core/core_test_util.h"

namespace slx {
namespace {

// The view covers the whole sky, so no row falls out by position. LimitMag can still drop one: the
// row of magnitude 25 in the second ECSV case lies beyond 20 and is missing from the expected
// count.
const FieldOfView kAll{.RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = 20};
// The names are lower case while kFields declares RA in capitals, so the tests also need the
// reader to match column names without regard to case. No identifier column is asked for: the
// reader has to find source_id, ID or HIP by itself.
const TableColumns kNames = {"ra", "dec", "parallax", "mag"};

// Packs three bytes at a time into a 24-bit number and writes it as four 6-bit digits, the highest
// first. The single byte "a" (0x61) gives 011000 and 010000, digits 24 and 16, so "YQ==".
std::string Base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size because size is unsigned: size - 2 would wrap round for an empty or
  // one-byte input.
  for (; i + 2 < bytes.size(); i += 3) {
    const auto v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16 |
                                              static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                              static_cast<unsigned char>(bytes[i + 2]));
    for (int s = 18; s >= 0; s -= 6) out += digits[v >> s & 63];
  }
  // One or two bytes are left over. They keep their place at the top of the 24 bits, so the low
  // bits are zero and the digits come out as in a full group.
  if (i < bytes.size()) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += digits[v >> 18 & 63];
    out += digits[v >> 12 & 63];
    // One leftover byte ends in two padding signs, two leftover bytes in one.
    out += i + 1 < bytes.size() ? digits[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

// Gives the eight bytes of the double with the most significant first, the order of a VOTable
// binary stream, whatever the order in memory. 1.5 becomes 3F F8 and six zero bytes.
std::string Double(double x) {
  std::uint64_t b = 0;
  std::memcpy(&b, &x, 8);
  std::string s;
  for (int k = 7; k >= 0; --k) s += static_cast<char>(b >> (8 * k));
  return s;
}

// Wraps field declarations and row data in a document with one table. Both are pasted in as they
// are, so callers must escape their text, as the "a &amp; b" cell does.
std::string VoTable(const std::string& fields, const std::string& data) {
  return "<?xml version=\"1.0\"?>\n<VOTABLE version=\"1.4\" "
         "xmlns=\"http://www.ivoa.net/xml/VOTable/v1.3\"><RESOURCE><TABLE>" +
         fields + "<DATA>" + data + "</DATA></TABLE></RESOURCE></VOTABLE>\n";
}

// The order of these fields is the byte order in the row lambda and the bit order in the BINARY2
// masks, so the three must change together. The magnitude is declared as text on purpose: its
// number has to be parsed from characters in the binary forms too.
const std::string kFields =
    "<FIELD name=\"source_id\" datatype=\"long\"/><FIELD name=\"RA\" datatype=\"double\"/>"
    "<FIELD name=\"dec\" datatype=\"float\"/><FIELD name=\"note\" datatype=\"char\" "
    "arraysize=\"*\"/><FIELD name=\"parallax\" datatype=\"double\"/>"
    "<FIELD name=\"mag\" datatype=\"char\" arraysize=\"6\"/>";

TEST(ReadVoTable, EverySerialisationGivesItsRows) {
  // Three rows: the second with a null parallax (0), the third with a null RA (skipped).
  const std::string tabledata = VoTable(
      kFields,
      "<TABLEDATA><TR><TD>4295806720</TD><TD>10.5</TD><TD>-20.25</TD><TD>a &amp; b</TD>"
      "<TD>1.5</TD><TD> 6.25 </TD></TR><TR><TD>7</TD><TD>350</TD><TD>0</TD><TD></TD><TD></TD>"
      "<TD>3</TD></TR><TR><TD>8</TD><TD></TD><TD>1</TD><TD>x</TD><TD>2</TD><TD>4</TD></TR>"
      "</TABLEDATA>");
  // Encodes one row of kFields: 8 bytes of id, 8 of RA, 4 of declination, a 4-byte count and the
  // note's characters, 8 of parallax and 6 of magnitude. The first row takes 8 + 8 + 4 + 4 + 5 + 8
  // + 6 = 43 bytes.
  auto row = [](std::int64_t id, double ra, float dec, const std::string& note, double plx,
                const std::string& mag) {
    std::string s;
    for (int k = 7; k >= 0; --k) s += static_cast<char>(static_cast<std::uint64_t>(id) >> (8 * k));
    s += Double(ra);
    std::uint32_t d = 0;
    std::memcpy(&d, &dec, 4);
    for (int k = 3; k >= 0; --k) s += static_cast<char>(d >> (8 * k));
    for (int k = 3; k >= 0; --k) s += static_cast<char>(note.size() >> (8 * k));
    // The note has a variable length and so needs the count before it. The magnitude has a fixed
    // arraysize and carries none: "6.25" is padded with two blanks to fill its six bytes.
    s += note + Double(plx) + (mag + std::string(6, ' ')).substr(0, 6);
    return s;
  };
  // BINARY has no null mask, so a missing floating-point value is sent as NaN.
  const double nan = std::nan("");
  const std::string binary =
      VoTable(kFields, "<BINARY><STREAM encoding=\"base64\">" +
                           Base64(row(4295806720, 10.5, -20.25f, "a & b", 1.5, "6.25") +
                                  row(7, 350, 0, "", nan, "3") + row(8, nan, 1, "x", 2, "4")) +
                           "</STREAM></BINARY>");
  // BINARY2: a null mask before each row (six fields: one byte); parallax is the fifth.
  const std::string binary2 =
      VoTable(kFields, "<BINARY2><STREAM encoding=\"base64\">\n" +
                           Base64(std::string(1, '\0') +
                                  row(4295806720, 10.5, -20.25f, "a & b", 1.5, "6.25") +
                                  std::string(1, '\x08') + row(7, 350, 0, "", 99, "3") +
                                  std::string(1, '\x40') + row(8, 0, 1, "x", 2, "4")) +
                           "\n</STREAM></BINARY2>");
  testing::ScratchDir dir;
  // All three forms must give the same stars. In BINARY2 the mask bits run from the top: 0x08
  // marks the fifth field and 0x40 the second. The masked cells hold 99 and 0, ordinary numbers,
  // so a reader that ignored the mask would give a parallax of 99 and a third star at RA 0.
  for (const std::string& doc : {tabledata, binary, binary2}) {
    const std::string path = dir.Write("t.vot", doc);
    const StarTable t = ReadVoTable(path, kNames, kAll, MemoryBudget(1ull << 30));
    const std::vector<TStar> stars = testing::StarsOf(t.Stars);
    ASSERT_EQ(stars.size(), 2u) << doc;
    EXPECT_EQ(stars[0].RA, 10.5);
    // -20.25 is exact in a float, so widening it to double allows an exact comparison.
    EXPECT_EQ(stars[0].Dec, -20.25);
    EXPECT_EQ(stars[0].Parallax, 1.5);
    EXPECT_EQ(stars[0].Magnitude, 6.25);
    EXPECT_EQ(stars[1].RA, 350);
    EXPECT_EQ(stars[1].Parallax, 0);  // null
    EXPECT_EQ(t.Skipped, 1u);
    ASSERT_EQ(t.Ids.Size(), 2u);
    // This id is larger than 2^32, so it would come out wrong if cut to 32 bits.
    EXPECT_EQ(t.Ids[0], "4295806720");
    EXPECT_EQ(t.Ids[1], "7");
  }
}

TEST(ReadVoTable, AWrongDocumentIsRefusedWithItsFault) {
  // Each case pairs a document with words its message must contain. "AAAA" decodes to three bytes,
  // fewer than the eight of the first field, so the stream ends inside a row. The bad number is
  // reported under the requested name "ra", not the declared "RA", and rows count from 1.
  const struct {
    std::string Doc;
    const char* Says;
  } cases[] = {
      {VoTable("<FIELD name=\"ra\" datatype=\"double\"/>", "<TABLEDATA></TABLEDATA>"),
       "no column \"dec\" in the VOTable's first table"},
      {VoTable(kFields, "<BINARY><STREAM href=\"rows.bin\"/></BINARY>"), "STREAM href"},
      {VoTable(kFields, "<FITS><STREAM href=\"x.fits\"/></FITS>"), "rows are a FITS file"},
      {VoTable("<FIELD name=\"ra\" datatype=\"real\"/>", ""), "no known datatype \"real\""},
      {VoTable(kFields, "<TABLEDATA><TR><TD>1</TD><TD>x</TD></TR></TABLEDATA>"),
       "row 1, column \"ra\": \"x\" is no number"},
      {VoTable(kFields, "<BINARY><STREAM encoding=\"base64\">AAAA</STREAM></BINARY>"),
       "the STREAM ends inside a row"},
      {VoTable(kFields, "<TABLEDATA><TR></TABLEDATA>"), "not well-formed XML at line"},
      {"<?xml version=\"1.0\"?><VOTABLE></VOTABLE>", "a VOTable without a TABLE of rows"},
  };
  testing::ScratchDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.Write("bad.vot", c.Doc);
    try {
      ReadVoTable(path, kNames, kAll, MemoryBudget(1ull << 30));
      // Reached when the call returns without throwing.
      ADD_FAILURE() << c.Doc;
    } catch (const CliError& e) {
      EXPECT_EQ(e.Status, kExitFailed);
      const std::string what = e.what();
      // A search allowed to match only at position 0 makes this a test of the prefix: the message
      // must begin with the file's path.
      EXPECT_EQ(what.rfind(path + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.Says), std::string::npos) << what;
    }
  }
}

// The first case names no delimiter and so uses blanks, the second asks for commas. In both, the
// first line without a # holds the column names. A null parallax is "" in one and nothing between
// two commas in the other, and reads as 0. The second case keeps one of three rows: one has a NaN
// RA, another is too faint.
TEST(ReadEcsvTable, TakesTheHeaderLinesNamesAndDelimiter) {
  const struct {
    std::string Text;
    std::size_t Stars;
  } cases[] = {
      {"# %ECSV 1.0\n# ---\n# datatype:\n# - {name: ra, datatype: float64}\nID ra  dec parallax "
       "mag\n1 10 20 \"\" 5\n2 20 30 1.5 6\n",
       2},
      {"# %ECSV 1.0\n# ---\n# delimiter: ','\nra,dec,parallax,mag,HIP\n10,20,,5,1\n"
       "nan,1,1,1,2\n30,40,1,25,3\n",
       1},
  };
  testing::ScratchDir dir;
  for (const auto& c : cases) {
    const StarTable t =
        ReadEcsvTable(dir.Write("t.ecsv", c.Text), kNames, kAll, MemoryBudget(1ull << 30));
    const std::vector<TStar> stars = testing::StarsOf(t.Stars);
    ASSERT_EQ(stars.size(), c.Stars) << c.Text;
    EXPECT_EQ(stars[0].RA, 10);
    EXPECT_EQ(stars[0].Dec, 20);
    EXPECT_EQ(stars[0].Parallax, 0);
    EXPECT_EQ(stars[0].Magnitude, 5);
    EXPECT_EQ(t.Ids[0], "1");
  }
  // Quoted cells hold blanks and doubled quotes; blanks around them separate.
  const StarTable quoted = ReadEcsvTable(
      dir.Write("t.ecsv",
                "# %ECSV 1.0\nID ra dec parallax mag\n  \"x \"\"y\"\" z\"  \"10\" 20 \"\" 5 \n"),
      kNames, kAll, MemoryBudget(1ull << 30));
  ASSERT_EQ(quoted.Stars.Size(), 1u);
  // The outer quotes go and each doubled quote becomes one, while the blanks inside stay. The
  // quoted "10" is still read as a number.
  EXPECT_EQ(quoted.Ids[0], "x \"y\" z");
  EXPECT_EQ(testing::StarsOf(quoted.Stars)[0].RA, 10);
  // ECSV knows just the blank and the comma as delimiters, so a header that names another ends in
  // an error.
  EXPECT_THROW(ReadEcsvTable(dir.Write("t.ecsv", "# %ECSV 1.0\n# delimiter: '|'\nra|dec\n"), kNames,
                             kAll, MemoryBudget(1ull << 30)),
               CliError);
}

}  // namespace
}  // namespace slx
