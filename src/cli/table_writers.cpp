#include "cli/table_writers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "cli/cli_error.h"
#include "cli/real_text.h"
#include "core/ordered_pieces.h"
#include "core/star_file_save.h"

namespace slx {
namespace {

// The pieces of `rows` in groups of `group`, each group put into one buffer by `put` on some
// thread (`put` writes a piece's rows at `out`, at most `row_room` bytes a row, and returns the
// end), and the buffers handed to `use` in order on this one.
void FormatInOrder(const RowSource& rows, std::size_t group, std::size_t row_room,
                   const std::function<char*(const RowPiece&, char* out)>& put,
                   const std::function<void(std::string_view)>& use) {
  const std::size_t count = (rows.Pieces() + group - 1) / group;
  const unsigned workers =
      count < 2 ? 0 : std::min({UsableCpuCount(), 16u, static_cast<unsigned>(count)});
  // Room for the pieces made ahead while this thread waits for a write; each slot keeps its
  // buffer, so more slots are more memory touched for nothing.
  OrderedPieces<PieceBuffer, RowScratch> pieces(
      std::size_t{workers} + 4, [&](std::uint64_t k, PieceBuffer& out, RowScratch& scratch) {
        const std::size_t first = static_cast<std::size_t>(k) * group;
        const std::size_t end = std::min(first + group, rows.Pieces());
        char* const start = out.Reserve((end - first) * RowSource::kPieceRows * row_room);
        char* p = start;
        for (std::size_t i = first; i < end; ++i) p = put(rows.Piece(i, scratch), p);
        out.SetSize(static_cast<std::size_t>(p - start));
      });
  pieces.Publish(count);
  pieces.Finish();
  pieces.StartWorkers(workers);
  for (std::size_t i = 0; i < count; ++i) {
    const PieceBuffer* piece = pieces.Next();  // null only when a stop check said so: none here
    if (!piece) throw std::logic_error("a table's rows were stopped");
    use(piece->Bytes());
    pieces.Done();
  }
}

struct Param {
  const char* Name;
  const char* Unit;
  const char* Ucd;
  const char* Description;
  double FieldOfView::*Value;
};

constexpr Param kParams[] = {
    {"RAMin", "deg", "pos.eq.ra;stat.min", "field of view: right ascension above",
     &FieldOfView::RAMin},
    {"RAMax", "deg", "pos.eq.ra;stat.max", "field of view: right ascension below",
     &FieldOfView::RAMax},
    {"DecMin", "deg", "pos.eq.dec;stat.min", "field of view: declination above",
     &FieldOfView::DecMin},
    {"DecMax", "deg", "pos.eq.dec;stat.max", "field of view: declination below",
     &FieldOfView::DecMax},
    {"LimitMag", "mag", "phot.mag;stat.max", "field of view: magnitude below",
     &FieldOfView::LimitMag},
};

// The catalogues' coordinate system and the epoch of their positions, proper motions and
// parallaxes: Julian year 1991.25, MJD 48348.5625 (TT).
constexpr const char* kCoordinateSystem = "ICRS";
constexpr const char* kCatalogEpoch = "J1991.25";
constexpr double kCatalogEpochMjd = 48348.5625;

enum class CellKind { RA, Dec, Parallax, Magnitude, Number, Text, Id };

// One column of a written table, in the order the tables put them.
struct OutColumn {
  std::string Name, Unit, Ucd, Description;
  CellKind Kind;
  const CatalogColumn* Values = nullptr;  // Number, Text; Parallax from the catalogue
  std::size_t TextWidth = 0;              // Text, Id: the longest value
};

std::vector<OutColumn> ColumnsOf(const StarTable& table) {
  const CatalogColumn* parallax = nullptr;
  for (const CatalogColumn& c : table.Catalog)
    if (c.Info == &kCatalogParallax) parallax = &c;
  std::vector<OutColumn> out = {
      {"RA", "deg", "pos.eq.ra;meta.main", "right ascension", CellKind::RA},
      {"Dec", "deg", "pos.eq.dec;meta.main", "declination", CellKind::Dec},
      {"Parallax", "mas", "pos.parallax",
       parallax ? std::string(kCatalogParallax.Description) : "trigonometric parallax",
       CellKind::Parallax, parallax},
      {"Magnitude", "mag", "phot.mag;em.opt.V",
       table.Catalog.empty() ? "magnitude" : "magnitude: VT, or Johnson V where VT is blank",
       CellKind::Magnitude},
  };
  for (const CatalogColumn& c : table.Catalog) {
    if (&c == parallax) continue;
    const CatalogValueKind kind = c.Info->Kind;
    out.push_back({std::string(c.Info->Name), std::string(c.Info->Unit), std::string(c.Info->Ucd),
                   std::string(c.Info->Description),
                   kind == CatalogValueKind::Number ? CellKind::Number : CellKind::Text, &c,
                   kind == CatalogValueKind::Number ? 0
                   : kind == CatalogValueKind::Band ? BandText(MagnitudeBand::VT).size()
                                                    : c.LongestText()});
  }
  if (HasIds(table))
    out.push_back({std::string(IdColumnName(table.IdKind)), "", "meta.id;meta.main",
                   "catalogue identifier", CellKind::Id, nullptr, MaxIdSize(table)});
  return out;
}

// The value of a real cell of row `index`.
double RealCell(const OutColumn& c, const TStar& star, std::size_t index) {
  switch (c.Kind) {
    case CellKind::RA:
      return star.RA;
    case CellKind::Dec:
      return star.Dec;
    case CellKind::Parallax:
      return c.Values ? c.Values->Number(index) : star.Parallax;
    case CellKind::Magnitude:
      return star.Magnitude;
    case CellKind::Number:
      return c.Values->Number(index);
    case CellKind::Text:
    case CellKind::Id:
      break;
  }
  return 0;
}

// The text of a cell; an identifier is put into `buf`, which has room for the longest.
std::string_view TextCell(const OutColumn& c, const StarTable& table, const TStar& star,
                          std::size_t index, char* buf) {
  if (c.Kind == CellKind::Id) return {buf, CopyId(table, star, index, buf)};
  if (c.Values->Info->Kind == CatalogValueKind::Band) return BandText(star.Band);
  return c.Values->Text(index);
}

bool IsText(const OutColumn& c) { return c.Kind == CellKind::Text || c.Kind == CellKind::Id; }

// A blank catalogue field is a null: no text in CSV and VOTable, NaN in FITS.
bool Nullable(const OutColumn& c) { return c.Values != nullptr; }

void WriteText(OutputSink& sink, const std::string& text) { sink.Write(text.data(), text.size()); }

}  // namespace

namespace {

// The longest shortest text of a double: "-2.2250738585072014e-308".
constexpr std::size_t kMaxRealText = 24;

char* PutReal(char* p, char* end, double x) {
  if (std::isnan(x)) return std::copy_n("NaN", 3, p);
  if (std::isinf(x)) return x > 0 ? std::copy_n("Inf", 3, p) : std::copy_n("-Inf", 4, p);
  static_cast<void>(end);  // room for kMaxShortestRealText
  return PutShortestReal(p, x);
}

// Text put straight into a piece that was sized for its longest rows beforehand.
class PieceText {
 public:
  explicit PieceText(char* p) : p_(p) {}
  void Real(double x) { p_ = PutReal(p_, p_ + kMaxRealText, x); }
  void Text(std::string_view s) {
    if (s.size() == 1) {  // a separator: no call to copy one byte
      *p_++ = s[0];
    } else if (!s.empty()) {
      std::memcpy(p_, s.data(), s.size());
      p_ += s.size();
    }
  }
  char* End() const { return p_; }

 private:
  char* p_;
};

// How a text table marks its rows and escapes its texts: `Open` before the first cell, `Between`
// between two cells, `Close` after the last.
struct RowMarkup {
  std::string_view Open, Between, Close;
  bool Xml;  // texts escaped for XML, else quoted for CSV where they need it
};

void PutText(PieceText& out, std::string_view s, bool xml) {
  if (xml) {
    for (char ch : s) {
      switch (ch) {
        case '&':
          out.Text("&amp;");
          break;
        case '<':
          out.Text("&lt;");
          break;
        case '>':
          out.Text("&gt;");
          break;
        default:
          out.Text(std::string_view(&ch, 1));
      }
    }
    return;
  }
  // A loop, not find_first_of: that asks memchr of the four marks once for every character.
  if (std::none_of(s.begin(), s.end(),
                   [](char ch) { return ch == ',' || ch == '"' || ch == '\r' || ch == '\n'; })) {
    out.Text(s);
    return;
  }
  out.Text("\"");
  for (char ch : s) out.Text(ch == '"' ? std::string_view("\"\"") : std::string_view(&ch, 1));
  out.Text("\"");
}

// One row at `out` (room for RowRoom's bytes); `id_text` has room for the longest identifier.
char* PutTextRow(char* out, const std::vector<OutColumn>& columns, const StarTable& table,
                 const TStar& s, std::size_t index, const RowMarkup& m, char* id_text) {
  PieceText text(out);
  text.Text(m.Open);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const OutColumn& col = columns[c];
    if (c != 0) text.Text(m.Between);
    if (IsText(col)) {
      PutText(text, TextCell(col, table, s, index, id_text), m.Xml);
    } else {
      const double v = RealCell(col, s, index);
      if (!(Nullable(col) && std::isnan(v))) text.Real(v);
    }
  }
  text.Text(m.Close);
  return text.End();
}

// The most bytes a row of `columns` takes.
std::size_t RoomOfRow(const std::vector<OutColumn>& columns, const RowMarkup& m) {
  std::size_t room = m.Open.size() + m.Close.size();
  for (const OutColumn& c : columns)
    room += m.Between.size() + (IsText(c) ? 5 * c.TextWidth + 2 : kMaxRealText);
  return room;
}

constexpr RowMarkup kCsvMarkup{.Open = "", .Between = ",", .Close = "\n", .Xml = false};

// The rows in order, formatted on several threads.
void WriteTextRows(const StarTable& table, const RowSource& rows, OutputSink& sink,
                   const RowMarkup& m) {
  const std::vector<OutColumn> columns = ColumnsOf(table);
  const std::size_t id_room = MaxIdSize(table) + 1;  // a pass over the stars: once, not per piece
  FormatInOrder(
      rows, 1, RoomOfRow(columns, m),
      [&](const RowPiece& r, char* out) {
        std::vector<char> id_text(id_room);
        for (std::size_t k = 0; k < r.Count; ++k)
          out = PutTextRow(out, columns, table, r.First[k], r.Index + k, m, id_text.data());
        return out;
      },
      [&](std::string_view bytes) { sink.Write(bytes.data(), bytes.size()); });
}

}  // namespace

void AppendReal(std::string& out, double x) {
  char buf[kMaxRealText + 8];
  out.append(buf, PutReal(buf, buf + sizeof buf, x));
}

namespace {

// The line of column names.
std::string NamesLine(const std::vector<OutColumn>& columns) {
  std::string header;
  for (const OutColumn& c : columns) {
    if (!header.empty()) header += ',';
    header += c.Name;
  }
  return header + "\n";
}

std::string CsvHead(const StarTable& table) { return NamesLine(ColumnsOf(table)); }

void CsvRows(const StarTable& table, const RowSource& rows, OutputSink& sink) {
  WriteText(sink, CsvHead(table));
  WriteTextRows(table, rows, sink, kCsvMarkup);
}

// A YAML scalar: plain where no YAML reader could take it for anything but that text, else in
// single quotes (a quote inside doubled).
std::string YamlText(std::string_view s) {
  const bool plain = !s.empty() && std::isalpha(static_cast<unsigned char>(s[0])) &&
                     s.find_first_not_of(
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                         "0123456789_./-") == std::string_view::npos &&
                     s != "true" && s != "false" && s != "null" && s != "yes" && s != "no" &&
                     s != "on" && s != "off" && s != "y" && s != "n";
  if (plain) return std::string(s);
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("''") : std::string(1, ch);
  return out + "'";
}

// A YAML float that reads back as `x`: the shortest decimal, with the point YAML 1.1 readers
// need to take it for a float.
std::string YamlReal(double x) {
  if (std::isnan(x)) return ".nan";
  if (std::isinf(x)) return x > 0 ? ".inf" : "-.inf";
  std::string t;
  AppendReal(t, x);
  if (t.find('.') == std::string::npos) {
    const std::size_t e = t.find('e');
    t.insert(e == std::string::npos ? t.size() : e, ".0");
  }
  return t;
}

// The YAML header and the line of column names.
std::string EcsvHead(const StarTable& table) {
  const std::vector<OutColumn> columns = ColumnsOf(table);
  std::string head = "# %ECSV 1.0\n# ---\n# delimiter: ','\n# datatype:\n";
  for (const OutColumn& c : columns) {
    head += "# - {name: " + YamlText(c.Name);
    if (!c.Unit.empty()) head += ", unit: " + YamlText(c.Unit);
    const bool hip = c.Kind == CellKind::Id && table.IdKind == CatalogIdKind::Hip;
    head += hip ? ", datatype: int32" : IsText(c) ? ", datatype: string" : ", datatype: float64";
    head +=
        ", description: " + YamlText(c.Description) + ", meta: {ucd: " + YamlText(c.Ucd) + "}}\n";
  }
  head += "# meta:\n";
  if (!table.Catalog.empty())
    head += "#   frame: " + std::string(kCoordinateSystem) + "\n#   epoch: " + kCatalogEpoch + "\n";
  for (const Param& p : kParams)
    head += "#   " + std::string(p.Name) + ": " + YamlReal(table.View.*p.Value) + "\n";
  return head + NamesLine(columns);
}

void EcsvRows(const StarTable& table, const RowSource& rows, OutputSink& sink) {
  WriteText(sink, EcsvHead(table));
  WriteTextRows(table, rows, sink, kCsvMarkup);
}

void VoTableRows(const StarTable& table, const RowSource& rows, OutputSink& sink) {
  const bool catalogue = !table.Catalog.empty();
  std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<VOTABLE version=\"1.4\" xmlns=\"http://www.ivoa.net/xml/VOTable/v1.3\">\n"
      "<RESOURCE>\n";
  if (catalogue)
    head += "<COOSYS ID=\"system\" system=\"" + std::string(kCoordinateSystem) + "\" epoch=\"" +
            kCatalogEpoch + "\"/>\n";
  head += "<TABLE name=\"stars\" nrows=\"" + std::to_string(rows.Rows()) + "\">\n";
  for (const Param& p : kParams) {
    head += "<PARAM name=\"" + std::string(p.Name) + "\" datatype=\"double\" unit=\"" + p.Unit +
            "\" ucd=\"" + p.Ucd + "\" value=\"";
    AppendReal(head, table.View.*p.Value);
    head += "\">\n<DESCRIPTION>" + std::string(p.Description) + "</DESCRIPTION>\n</PARAM>\n";
  }
  for (const OutColumn& c : ColumnsOf(table)) {
    head += "<FIELD name=\"" + c.Name + "\"";
    if (c.Kind == CellKind::Id && table.IdKind == CatalogIdKind::Hip)
      head += " datatype=\"int\"";
    else if (IsText(c))
      head += " datatype=\"char\" arraysize=\"*\"";
    else
      head += " datatype=\"double\"";
    if (!c.Unit.empty()) head += " unit=\"" + c.Unit + "\"";
    head += " ucd=\"" + c.Ucd + "\"";
    if (catalogue && (c.Kind == CellKind::RA || c.Kind == CellKind::Dec)) head += " ref=\"system\"";
    head += ">\n<DESCRIPTION>" + c.Description + "</DESCRIPTION>\n</FIELD>\n";
  }
  head += "<DATA>\n<TABLEDATA>\n";
  WriteText(sink, head);
  WriteTextRows(table, rows, sink,
                {.Open = "<TR><TD>", .Between = "</TD><TD>", .Close = "</TD></TR>\n", .Xml = true});
  WriteText(sink, "</TABLEDATA>\n</DATA>\n</TABLE>\n</RESOURCE>\n</VOTABLE>\n");
}

// --- FITS ----------------------------------------------------------------------------------------
// The header cards are written here as cfitsio writes them (its layout and its number formats),
// and the rows packed big-endian on several threads: no library call per cell, none at all for a
// file written.

constexpr std::size_t kCard = 80;
constexpr std::size_t kFitsBlock = 2880;

class FitsHeader {
 public:
  // KEYWORD = VALUE / COMMENT: a text value left in columns 11-30 and beyond, any other right in
  // them; no comment, no slash.
  void Card(std::string_view key, const std::string& value, bool text, std::string_view comment) {
    std::string card(key);
    card.resize(8, ' ');
    card += "= ";
    if (text || value.size() >= 20)
      card += value + std::string(value.size() < 20 ? 20 - value.size() : 0, ' ');
    else
      card += std::string(20 - value.size(), ' ') + value;
    if (!comment.empty()) {
      card += " / ";
      card += comment;
    }
    Put(card);
  }
  void Text(std::string_view key, std::string_view value, std::string_view comment) {
    // Quotes doubled, at least eight characters between the quotes, at most the 68 a card holds
    // (a longer text is cut, never inside a doubled quote).
    std::string v = "'";
    for (char ch : value) {
      const std::size_t n = ch == '\'' ? 2 : 1;
      if (v.size() + n > 69) break;
      v.append(n, ch);
    }
    if (v.size() < 9) v.resize(9, ' ');
    Card(key, v + "'", true, comment);
  }
  void Integer(std::string_view key, long long value, std::string_view comment) {
    Card(key, std::to_string(value), false, comment);
  }
  void Logical(std::string_view key, bool value, std::string_view comment) {
    Card(key, value ? "T" : "F", false, comment);
  }
  // `digits` significant digits in cfitsio's form: %G, with a point where it shows none.
  void Real(std::string_view key, double value, int digits, std::string_view comment) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*G", digits, value);
    std::string v = buf;
    if (v.find('.') == std::string::npos && v.find('E') != std::string::npos) {
      std::snprintf(buf, sizeof buf, "%.1E", value);
      v = buf;
    }
    if (v.find('.') == std::string::npos && v.find('E') == std::string::npos) v += '.';
    Card(key, v, false, comment);
  }
  void Put(std::string card) {
    card.resize(kCard, ' ');
    bytes_ += card;
  }
  // END, and blanks to the end of the block.
  std::string Finish() {
    Put("END");
    bytes_.resize((bytes_.size() + kFitsBlock - 1) / kFitsBlock * kFitsBlock, ' ');
    return std::move(bytes_);
  }

 private:
  std::string bytes_;
};

struct FitsColumn {
  std::string Form;  // TFORMn
  const char* FormComment;
  std::size_t Offset;  // in the row
};

void PutBigEndian(std::uint8_t* p, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  std::memcpy(p, &v, sizeof v);
}

// Pieces per buffer handed to the output: a quarter MiB for four reals a row.
constexpr std::size_t kFitsGroup = 2;

void FitsRows(const StarTable& table, const RowSource& rows, OutputSink& sink) {
  const bool hip = HasIds(table) && table.IdKind == CatalogIdKind::Hip;
  const std::vector<OutColumn> columns = ColumnsOf(table);
  std::vector<FitsColumn> forms;
  std::size_t row_bytes = 0;
  for (const OutColumn& c : columns) {
    if (c.Kind == CellKind::Id && hip) {
      forms.push_back({"1J", "data format of field: 4-byte INTEGER", row_bytes});
      row_bytes += 4;
    } else if (IsText(c)) {
      const std::size_t width = std::max<std::size_t>(1, c.TextWidth);
      forms.push_back(
          {std::to_string(width) + "A", "data format of field: ASCII Character", row_bytes});
      row_bytes += width;
    } else {
      forms.push_back({"1D", "data format of field: 8-byte DOUBLE", row_bytes});
      row_bytes += 8;
    }
  }

  // An empty primary array, as cfitsio makes one.
  FitsHeader primary;
  primary.Logical("SIMPLE", true, "file does conform to FITS standard");
  primary.Integer("BITPIX", 16, "number of bits per data pixel");
  primary.Integer("NAXIS", 0, "number of data axes");
  primary.Logical("EXTEND", true, "FITS dataset may contain extensions");
  primary.Put("COMMENT   FITS (Flexible Image Transport System) format is defined in 'Astronomy");
  primary.Put("COMMENT   and Astrophysics', volume 376, page 359; bibcode: 2001A&A...376..359H");
  WriteText(sink, primary.Finish());

  FitsHeader h;
  h.Text("XTENSION", "BINTABLE", "binary table extension");
  h.Integer("BITPIX", 8, "8-bit bytes");
  h.Integer("NAXIS", 2, "2-dimensional binary table");
  h.Integer("NAXIS1", static_cast<long long>(row_bytes), "width of table in bytes");
  h.Integer("NAXIS2", static_cast<long long>(rows.Rows()), "number of rows in table");
  h.Integer("PCOUNT", 0, "size of special data area");
  h.Integer("GCOUNT", 1, "one data group (required keyword)");
  h.Integer("TFIELDS", static_cast<long long>(columns.size()), "number of fields in each row");
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    char label[40];
    std::snprintf(label, sizeof label, "label for field %3zu", i + 1);
    h.Text("TTYPE" + n, columns[i].Name, label);
    h.Text("TFORM" + n, forms[i].Form, forms[i].FormComment);
    if (!columns[i].Unit.empty()) h.Text("TUNIT" + n, columns[i].Unit, "physical unit of field");
  }
  h.Text("EXTNAME", "STARS", "name of this binary table extension");
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    h.Text("TUCD" + n, columns[i].Ucd, "UCD of the column");
    h.Text("TCOMM" + n, columns[i].Description, "");
  }
  for (const Param& p : kParams) {
    std::string key = p.Name;
    for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // 17 significant digits: the double itself reads back.
    h.Real(key, table.View.*p.Value, 17, std::string(p.Description) + " [" + p.Unit + "]");
  }
  if (!table.Catalog.empty()) {
    // The frame of RA and Dec; ICRS has no equinox. The positions' epoch as the date keywords
    // give it (EPOCH, an old name of the equinox, is not written).
    h.Text("RADESYS", kCoordinateSystem, "coordinate frame of RA and Dec");
    h.Text("TIMESYS", "TT", "time scale of MJD-AVG");
    h.Real("MJD-AVG", kCatalogEpochMjd, 11, "epoch of the catalogue's positions, J1991.25");
  }
  WriteText(sink, h.Finish());

  const std::size_t id_room = MaxIdSize(table) + 1;  // a pass over the stars: once, not per piece
  FormatInOrder(
      rows, kFitsGroup, row_bytes,
      [&](const RowPiece& r, char* out) {
        std::vector<char> id_text(id_room);
        auto* row = reinterpret_cast<std::uint8_t*>(out);
        for (std::size_t k = 0; k < r.Count; ++k, row += row_bytes) {
          const TStar& star = r.First[k];
          const std::size_t index = r.Index + k;
          for (std::size_t c = 0; c < columns.size(); ++c) {
            const OutColumn& col = columns[c];
            std::uint8_t* p = row + forms[c].Offset;
            if (col.Kind == CellKind::Id && hip) {
              id_text[CopyId(table, star, index, id_text.data())] = '\0';
              const auto number = static_cast<std::uint32_t>(std::atoi(id_text.data()));
              for (int b = 0; b < 4; ++b) p[b] = static_cast<std::uint8_t>(number >> (24 - 8 * b));
            } else if (IsText(col)) {
              // Padded with NUL, which ends a FITS string; blanks would become part of the text
              // in some readers.
              const std::string_view text = TextCell(col, table, star, index, id_text.data());
              const std::size_t width = std::max<std::size_t>(1, col.TextWidth);
              const std::size_t n = std::min(text.size(), width);
              std::copy_n(text.data(), n, p);
              std::fill(p + n, p + width, std::uint8_t{0});
            } else {
              PutBigEndian(p, std::bit_cast<std::uint64_t>(RealCell(col, star, index)));
            }
          }
        }
        return reinterpret_cast<char*>(row);
      },
      [&](std::string_view bytes) { sink.Write(bytes.data(), bytes.size()); });
  // The data unit filled with zeros to its last block.
  const std::uint64_t data = rows.Rows() * row_bytes;
  const std::string fill((kFitsBlock - data % kFitsBlock) % kFitsBlock, '\0');
  WriteText(sink, fill);
}

class ByteSink final : public OutputSink {
 public:
  void Write(const void* data, std::size_t size) override {
    const auto* p = static_cast<const std::uint8_t*>(data);
    Bytes.insert(Bytes.end(), p, p + size);
  }
  std::vector<std::uint8_t> Bytes;
};

void WriteRows(const StarTable& table, const RowSource& rows, OutputSink& sink,
               TableFormat format) {
  switch (format) {
    case TableFormat::Ecsv:
      return EcsvRows(table, rows, sink);
    case TableFormat::VoTable:
      return VoTableRows(table, rows, sink);
    case TableFormat::Fits:
      return FitsRows(table, rows, sink);
    case TableFormat::Csv:
    case TableFormat::Stdout:
    case TableFormat::Slx:
      break;
  }
  CsvRows(table, rows, sink);
}

}  // namespace

void WriteCsv(const StarTable& table, OutputSink& sink) {
  CsvRows(table, ListRows(table.Stars), sink);
}
void WriteEcsv(const StarTable& table, OutputSink& sink) {
  EcsvRows(table, ListRows(table.Stars), sink);
}
void WriteVoTable(const StarTable& table, OutputSink& sink) {
  VoTableRows(table, ListRows(table.Stars), sink);
}

std::vector<std::uint8_t> FitsBytes(const StarTable& table) {
  ByteSink sink;
  FitsRows(table, ListRows(table.Stars), sink);
  return std::move(sink.Bytes);
}

void WriteTable(const StarTable& table, const RowSource& rows, const std::string& path,
                TableFormat format) {
  if (format == TableFormat::Slx)
    throw std::logic_error("a star data file is written from the star list alone");
  if (format == TableFormat::Stdout) {
    StdoutSink out;
    CsvRows(table, rows, out);
    return;
  }
  SafeFile file(path);
  WriteRows(table, rows, file, format);
  file.Commit();
}

struct CsvRowFormat::Columns {
  std::vector<CatalogColumn> Values;  // the values of the line at hand: one row
  std::vector<OutColumn> List;        // bound to Values
  // The columns a catalogue's table has unless more are asked for: the position, the
  // catalogue's parallax, the magnitude, its band and the identifier, put without the loop.
  bool Plain = false;
  const CatalogColumn* Parallax = nullptr;  // Plain: the catalogue's parallax column
};

CsvRowFormat::CsvRowFormat(const StarTable& shape)
    : shape_(&shape), columns_(std::make_unique<Columns>()) {
  if (!shape.StarIds || !shape.Ids.Empty())
    throw std::logic_error("rows made one at a time carry the stars' own identifiers");
  columns_->Values.reserve(shape.Catalog.size());
  for (const CatalogColumn& c : shape.Catalog) columns_->Values.emplace_back(*c.Info);
  columns_->List = ColumnsOf(shape);
  for (OutColumn& c : columns_->List) {
    if (c.Values) {
      const auto at = static_cast<std::size_t>(c.Values - shape.Catalog.data());
      c.Values = &columns_->Values.at(at);
    }
    // The widest text each column may be given, not the widest among the rows so far.
    if (c.Kind == CellKind::Text) c.TextWidth = c.Values->Info->Last - c.Values->Info->First + 1;
    if (c.Kind == CellKind::Id) c.TextWidth = kMaxStarIdText;
  }
  room_ = RoomOfRow(columns_->List, kCsvMarkup);
  const std::vector<OutColumn>& list = columns_->List;
  columns_->Plain =
      list.size() == 6 && list[2].Values != nullptr && list[4].Kind == CellKind::Text &&
      list[4].Values->Info->Kind == CatalogValueKind::Band && list[5].Kind == CellKind::Id;
  columns_->Parallax = list[2].Values;
}

CsvRowFormat::~CsvRowFormat() = default;

char* CsvRowFormat::Put(char* out, std::string_view line, const TStar& star) {
  if (!columns_->Plain) {
    AppendCatalogValues(line, columns_->Values);
    char id_text[kMaxStarIdText + 1];
    char* const end = PutTextRow(out, columns_->List, *shape_, star, 0, kCsvMarkup, id_text);
    for (CatalogColumn& c : columns_->Values) c.Clear();
    return end;
  }
  // The cells the column loop would give: the band and the identifier need no quotes.
  PieceText text(out);
  text.Real(star.RA);
  text.Text(",");
  text.Real(star.Dec);
  text.Text(",");
  const double parallax = columns_->Parallax->NumberIn(line);
  if (!std::isnan(parallax)) text.Real(parallax);
  text.Text(",");
  text.Real(star.Magnitude);
  text.Text(",");
  text.Text(BandText(star.Band));
  text.Text(",");
  char* end = text.End();
  end += CopyId(*shape_, star, 0, end);
  *end++ = '\n';
  return end;
}

void WriteTextTable(const StarTable& table, const std::vector<std::string_view>& rows,
                    const std::string& path, TableFormat format) {
  if (format != TableFormat::Csv && format != TableFormat::Stdout && format != TableFormat::Ecsv)
    throw std::logic_error("rows made beforehand are CSV rows");
  auto write = [&](OutputSink& sink) {
    WriteText(sink, format == TableFormat::Ecsv ? EcsvHead(table) : CsvHead(table));
    for (std::string_view block : rows) sink.Write(block.data(), block.size());
  };
  if (format == TableFormat::Stdout) {
    StdoutSink out;
    write(out);
    return;
  }
  SafeFile file(path);
  write(file);
  file.Commit();
}

void WriteTable(const StarTable& table, const std::string& path, TableFormat format) {
  if (format == TableFormat::Slx) {
    SignalHold hold;
    const WriteResult r = WriteStarFile(path, table.View, table.Stars);
    if (!r.Ok()) FailOn(path, ErrnoText(r.Errno));
    return;
  }
  WriteTable(table, ListRows(table.Stars), path, format);
}

}  // namespace slx
