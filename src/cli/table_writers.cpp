#include "cli/table_writers.h"

#include <fcntl.h>
#include <fitsio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "cli/cli_error.h"
#include "core/ordered_pieces.h"
#include "core/safe_target.h"
#include "core/star_file_save.h"

namespace slx {
namespace {

// Rows per piece of formatted text: large enough to keep the threads busy, small enough that the
// pieces waiting to be written stay a few MiB.
constexpr std::size_t kPieceRows = 4096;

struct RowRange {
  const TStar* First;
  std::size_t Count;
  std::size_t Index;  // of the first star in the whole list
};

std::vector<RowRange> SplitRows(const TStarList& stars) {
  std::vector<RowRange> ranges;
  std::size_t index = 0;
  for (const TStarList::Chunk& chunk : stars.Chunks()) {
    for (std::size_t at = 0; at < chunk.size(); at += kPieceRows) {
      const std::size_t n = std::min(kPieceRows, chunk.size() - at);
      ranges.push_back({chunk.data() + at, n, index});
      index += n;
    }
  }
  return ranges;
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

std::size_t LongestText(const std::vector<std::string>& texts) {
  std::size_t n = 0;
  for (const std::string& t : texts) n = std::max(n, t.size());
  return n;
}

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
    const bool number = c.Info->Kind == CatalogValueKind::Number;
    out.push_back({std::string(c.Info->Name), std::string(c.Info->Unit), std::string(c.Info->Ucd),
                   std::string(c.Info->Description), number ? CellKind::Number : CellKind::Text, &c,
                   number ? 0 : LongestText(c.Texts)});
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
      return c.Values ? c.Values->Numbers[index] : star.Parallax;
    case CellKind::Magnitude:
      return star.Magnitude;
    case CellKind::Number:
      return c.Values->Numbers[index];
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
  return c.Values->Texts[index];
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
  return std::to_chars(p, end, x).ptr;
}

// Text put straight into a piece that was sized for its longest rows beforehand.
class PieceText {
 public:
  PieceText(PieceBuffer& out, std::size_t max_bytes) : out_(out) {
    start_ = p_ = out.Reserve(max_bytes);
    end_ = p_ + max_bytes;
  }
  ~PieceText() { out_.SetSize(static_cast<std::size_t>(p_ - start_)); }
  PieceText(const PieceText&) = delete;
  PieceText& operator=(const PieceText&) = delete;

  void Real(double x) { p_ = PutReal(p_, end_, x); }
  void Text(std::string_view s) { p_ = std::copy(s.begin(), s.end(), p_); }

 private:
  PieceBuffer& out_;
  char* start_;
  char* p_;
  char* end_;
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
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.Text(s);
    return;
  }
  out.Text("\"");
  for (char ch : s) out.Text(ch == '"' ? std::string_view("\"\"") : std::string_view(&ch, 1));
  out.Text("\"");
}

// The rows of `table` in order, formatted on several threads.
void WriteTextRows(const StarTable& table, OutputSink& sink, const RowMarkup& m) {
  const std::vector<RowRange> ranges = SplitRows(table.Stars);
  const std::vector<OutColumn> columns = ColumnsOf(table);
  std::size_t row_max = m.Open.size() + m.Close.size();
  for (const OutColumn& c : columns)
    row_max += m.Between.size() + (IsText(c) ? 5 * c.TextWidth + 2 : kMaxRealText);
  const std::size_t id_room = MaxIdSize(table) + 1;  // a pass over the stars: once, not per piece
  MakeInOrder(
      ranges.size(),
      [&](std::size_t i, PieceBuffer& out) {
        const RowRange& r = ranges[i];
        std::vector<char> id_text(id_room);
        PieceText text(out, r.Count * row_max);
        for (std::size_t k = 0; k < r.Count; ++k) {
          const TStar& s = r.First[k];
          const std::size_t index = r.Index + k;
          text.Text(m.Open);
          for (std::size_t c = 0; c < columns.size(); ++c) {
            const OutColumn& col = columns[c];
            if (c != 0) text.Text(m.Between);
            if (IsText(col)) {
              PutText(text, TextCell(col, table, s, index, id_text.data()), m.Xml);
            } else {
              const double v = RealCell(col, s, index);
              if (!(Nullable(col) && std::isnan(v))) text.Real(v);
            }
          }
          text.Text(m.Close);
        }
      },
      [&](const PieceBuffer& text) { sink.Write(text.Bytes().data(), text.Bytes().size()); });
}

}  // namespace

void AppendReal(std::string& out, double x) {
  char buf[kMaxRealText + 8];
  out.append(buf, PutReal(buf, buf + sizeof buf, x));
}

void WriteCsv(const StarTable& table, OutputSink& sink) {
  std::string header;
  for (const OutColumn& c : ColumnsOf(table)) {
    if (!header.empty()) header += ',';
    header += c.Name;
  }
  WriteText(sink, header + "\n");
  WriteTextRows(table, sink, {.Open = "", .Between = ",", .Close = "\n", .Xml = false});
}

namespace {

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

}  // namespace

void WriteEcsv(const StarTable& table, OutputSink& sink) {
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
  std::string names;
  for (const OutColumn& c : columns) {
    if (!names.empty()) names += ',';
    names += c.Name;
  }
  WriteText(sink, head + names + "\n");
  WriteTextRows(table, sink, {.Open = "", .Between = ",", .Close = "\n", .Xml = false});
}

void WriteVoTable(const StarTable& table, OutputSink& sink) {
  const bool catalogue = !table.Catalog.empty();
  std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<VOTABLE version=\"1.4\" xmlns=\"http://www.ivoa.net/xml/VOTable/v1.3\">\n"
      "<RESOURCE>\n";
  if (catalogue)
    head += "<COOSYS ID=\"system\" system=\"" + std::string(kCoordinateSystem) + "\" epoch=\"" +
            kCatalogEpoch + "\"/>\n";
  head += "<TABLE name=\"stars\" nrows=\"" + std::to_string(table.Stars.Size()) + "\">\n";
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
  WriteTextRows(table, sink,
                {.Open = "<TR><TD>", .Between = "</TD><TD>", .Close = "</TD></TR>\n", .Xml = true});
  WriteText(sink, "</TABLEDATA>\n</DATA>\n</TABLE>\n</RESOURCE>\n</VOTABLE>\n");
}

namespace {

// cfitsio's memory file: the buffer it grows with realloc, freed here on every way out.
struct FitsMemory {
  void* Data = nullptr;
  std::size_t Size = 0;    // allocated
  std::size_t Length = 0;  // of the file, once closed
  ~FitsMemory() { std::free(Data); }
};

[[noreturn]] void FitsFailure(int status) {
  char text[FLEN_STATUS] = {};
  fits_get_errstatus(status, text);
  fits_clear_errmsg();
  throw CliError(kExitFailed, std::string("FITS: ") + text);
}

class FitsWriter {
 public:
  explicit FitsWriter(FitsMemory& memory) {
    if (fits_create_memfile(&f_, &memory.Data, &memory.Size, std::size_t{2880} * 1024, std::realloc,
                            &status_))
      FitsFailure(status_);
  }
  // A new file of that name, the name taken literally (no extended file name syntax).
  explicit FitsWriter(const std::string& path) {
    if (fits_create_diskfile(&f_, const_cast<char*>(path.c_str()), &status_)) FitsFailure(status_);
    // A descriptor of our own on the file cfitsio writes, only to start the disk early.
    disk_fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  ~FitsWriter() {
    if (f_) {
      int ignored = 0;
      fits_close_file(f_, &ignored);
    }
    if (disk_fd_ >= 0) ::close(disk_fd_);
  }
  FitsWriter(const FitsWriter&) = delete;
  FitsWriter& operator=(const FitsWriter&) = delete;

  fitsfile* File() { return f_; }
  int* Status() { return &status_; }
  void Check() {
    if (status_) FitsFailure(status_);
  }
  // Starts the disk on what cfitsio has written so far (large runs go past its buffers straight
  // to the file), so the fsync at the end has little left to wait for. Only a hint.
  void StartWriteback() {
    if (disk_fd_ >= 0) static_cast<void>(::sync_file_range(disk_fd_, 0, 0, SYNC_FILE_RANGE_WRITE));
  }
  // Closes the file; its length is the end of the last unit's data, padded to 2880.
  std::size_t Close() {
    LONGLONG head = 0, data = 0, end = 0;
    fits_get_hduaddrll(f_, &head, &data, &end, &status_);
    fits_close_file(f_, &status_);
    f_ = nullptr;
    Check();
    return static_cast<std::size_t>(end);
  }

 private:
  fitsfile* f_ = nullptr;
  int status_ = 0;
  int disk_fd_ = -1;
};

// Rows per run handed to cfitsio: a few star list chunks, about 1 MiB. Small runs cost more in
// waking the threads than in packing the bytes.
constexpr std::size_t kFitsRunRows = std::size_t{1} << 15;

// Consecutive row ranges grouped into runs of at least kFitsRunRows rows: [first, end) of each.
std::vector<std::pair<std::size_t, std::size_t>> GroupRanges(const std::vector<RowRange>& ranges) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::size_t rows = 0;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (rows == 0) runs.emplace_back(i, i);
    runs.back().second = i + 1;
    rows += ranges[i].Count;
    if (rows >= kFitsRunRows) rows = 0;
  }
  return runs;
}

void PutBigEndian(std::uint8_t* p, std::uint64_t v) {
  for (int b = 0; b < 8; ++b) p[b] = static_cast<std::uint8_t>(v >> (56 - 8 * b));
}

// The FITS file in `memory`, made by cfitsio; throws CliError.
// Writes the table through `w`, closes it and gives the file's length.
std::size_t MakeFits(const StarTable& table, FitsWriter& w) {
  fitsfile* f = w.File();
  int* st = w.Status();
  const bool hip = HasIds(table) && table.IdKind == CatalogIdKind::Hip;
  const std::vector<OutColumn> columns = ColumnsOf(table);
  std::vector<std::string> forms;
  std::vector<std::size_t> offsets;
  std::size_t row_bytes = 0;
  for (const OutColumn& c : columns) {
    offsets.push_back(row_bytes);
    if (c.Kind == CellKind::Id && hip) {
      forms.emplace_back("1J");
      row_bytes += 4;
    } else if (IsText(c)) {
      const std::size_t width = std::max<std::size_t>(1, c.TextWidth);
      forms.push_back(std::to_string(width) + "A");
      row_bytes += width;
    } else {
      forms.emplace_back("1D");
      row_bytes += 8;
    }
  }
  std::vector<char*> names, form_texts, units;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    names.push_back(const_cast<char*>(columns[i].Name.c_str()));
    form_texts.push_back(const_cast<char*>(forms[i].c_str()));
    units.push_back(const_cast<char*>(columns[i].Unit.c_str()));
  }
  const auto rows = static_cast<LONGLONG>(table.Stars.Size());
  fits_create_tbl(f, BINARY_TBL, rows, static_cast<int>(names.size()), names.data(),
                  form_texts.data(), units.data(), "STARS", st);
  w.Check();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    fits_write_key_str(f, ("TUCD" + n).c_str(), columns[i].Ucd.c_str(), "UCD of the column", st);
    fits_write_key_str(f, ("TCOMM" + n).c_str(), columns[i].Description.c_str(), nullptr, st);
  }
  for (const Param& p : kParams) {
    std::string key = p.Name;
    for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // 17 significant digits: the double itself reads back.
    fits_write_key_dbl(f, key.c_str(), table.View.*p.Value, -17,
                       (std::string(p.Description) + " [" + p.Unit + "]").c_str(), st);
  }
  if (!table.Catalog.empty()) {
    // The frame of RA and Dec; ICRS has no equinox. The positions' epoch as the date keywords
    // give it (EPOCH, an old name of the equinox, is not written).
    fits_write_key_str(f, "RADESYS", kCoordinateSystem, "coordinate frame of RA and Dec", st);
    fits_write_key_str(f, "TIMESYS", "TT", "time scale of MJD-AVG", st);
    fits_write_key_dbl(f, "MJD-AVG", kCatalogEpochMjd, -11,
                       "epoch of the catalogue's positions, J1991.25", st);
  }
  w.Check();

  // The rows are put together here, big-endian as FITS has them, on several threads, and handed
  // to cfitsio in large runs: much faster than cfitsio's column-by-column conversion.
  const std::size_t id_room = MaxIdSize(table) + 1;  // a pass over the stars: once, not per piece
  auto pack = [&](const RowRange& r, std::uint8_t* row) {
    std::vector<char> id_text(id_room);
    for (std::size_t k = 0; k < r.Count; ++k, row += row_bytes) {
      const TStar& star = r.First[k];
      const std::size_t index = r.Index + k;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const OutColumn& col = columns[c];
        std::uint8_t* p = row + offsets[c];
        if (col.Kind == CellKind::Id && hip) {
          id_text[CopyId(table, star, index, id_text.data())] = '\0';
          const auto number = static_cast<std::uint32_t>(std::atoi(id_text.data()));
          for (int b = 0; b < 4; ++b) p[b] = static_cast<std::uint8_t>(number >> (24 - 8 * b));
        } else if (IsText(col)) {
          // Padded with NUL, which ends a FITS string; blanks would become part of the text in
          // some readers.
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
  };
  const std::vector<RowRange> ranges = SplitRows(table.Stars);
  const auto runs = GroupRanges(ranges);
  MakeInOrder(
      runs.size(),
      [&](std::size_t i, PieceBuffer& out) {
        const auto [first, end] = runs[i];
        std::size_t n = 0;
        for (std::size_t j = first; j < end; ++j) n += ranges[j].Count;
        auto* p = reinterpret_cast<std::uint8_t*>(out.Reserve(n * row_bytes));
        out.SetSize(n * row_bytes);
        for (std::size_t j = first; j < end; p += ranges[j++].Count * row_bytes) pack(ranges[j], p);
      },
      [&, first = LONGLONG{1}](const PieceBuffer& piece) mutable {
        const std::string_view run = piece.Bytes();
        if (run.empty()) return;
        fits_write_tblbytes(f, first, 1, static_cast<LONGLONG>(run.size()),
                            reinterpret_cast<unsigned char*>(const_cast<char*>(run.data())), st);
        w.Check();
        first += static_cast<LONGLONG>(run.size() / row_bytes);
        w.StartWriteback();
      });
  w.Check();
  return w.Close();
}

}  // namespace

std::vector<std::uint8_t> FitsBytes(const StarTable& table) {
  FitsMemory memory;
  FitsWriter w(memory);
  memory.Length = MakeFits(table, w);
  const auto* bytes = static_cast<const std::uint8_t*>(memory.Data);
  return std::vector<std::uint8_t>(bytes, bytes + memory.Length);
}

void WriteTable(const StarTable& table, const std::string& path, TableFormat format) {
  switch (format) {
    case TableFormat::Slx: {
      SignalHold hold;
      const WriteResult r = WriteStarFile(path, table.View, table.Stars);
      if (!r.Ok()) FailOn(path, ErrnoText(r.Errno));
      return;
    }
    case TableFormat::Stdout: {
      StdoutSink out;
      WriteCsv(table, out);
      return;
    }
    case TableFormat::Csv:
    case TableFormat::Ecsv:
    case TableFormat::VoTable:
    case TableFormat::Fits:
      break;
  }
  if (format == TableFormat::Fits) {
    // cfitsio creates the temporary file itself and writes the rows straight into it.
    SafeFile file(path);
    const std::string temp = file.HandOver();
    try {
      FitsWriter w(temp);
      MakeFits(table, w);
    } catch (const CliError&) {
      // cfitsio says only that a write failed; a file stopped at the size limit is told as such.
      struct stat st {};
      if (::stat(temp.c_str(), &st) == 0 &&
          ReachesFileSizeLimit(static_cast<std::uint64_t>(st.st_size)))
        FailOn(path, ErrnoText(EFBIG));
      throw;
    }
    file.Commit();
    return;
  }
  SafeFile file(path);
  if (format == TableFormat::Csv)
    WriteCsv(table, file);
  else if (format == TableFormat::Ecsv)
    WriteEcsv(table, file);
  else
    WriteVoTable(table, file);
  file.Commit();
}

}  // namespace slx
