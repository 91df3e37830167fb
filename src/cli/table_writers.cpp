#include "cli/table_writers.h"

#include <fitsio.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cli/cli_error.h"
#include "cli/ordered_pieces.h"
#include "core/star_file_io.h"

namespace slx {
namespace {

// Rows per piece of formatted text: large enough to keep the threads busy, small enough that the
// pieces waiting to be written stay a few MiB.
constexpr std::size_t kPieceRows = 16384;

struct RowRange {
  const TStar* first;
  std::size_t count;
  std::size_t index;  // of the first star in the whole list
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

struct Column {
  const char* name;
  const char* unit;
  const char* ucd;
  const char* description;
};

constexpr Column kColumns[] = {
    {"RA", "deg", "pos.eq.ra;meta.main", "right ascension"},
    {"Dec", "deg", "pos.eq.dec;meta.main", "declination"},
    {"Parallax", "mas", "pos.parallax", "trigonometric parallax"},
    {"Magnitude", "mag", "phot.mag;em.opt.V", "magnitude"},
};
constexpr const char* kIdUcd = "meta.id;meta.main";

struct Param {
  const char* name;
  const char* unit;
  const char* ucd;
  const char* description;
  double FieldOfView::*value;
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

void WriteText(OutputSink& sink, const std::string& text) { sink.Write(text.data(), text.size()); }

}  // namespace

void AppendReal(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "NaN";
    return;
  }
  if (std::isinf(x)) {
    out += x > 0 ? "Inf" : "-Inf";
    return;
  }
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  out.append(buf, r.ptr);
}

void WriteCsv(const StarTable& table, OutputSink& sink) {
  std::string header = "RA,Dec,Parallax,Magnitude";
  if (!table.Ids.empty()) header += "," + std::string(IdColumnName(table.IdKind));
  WriteText(sink, header + "\n");
  const std::vector<RowRange> ranges = SplitRows(table.Stars);
  const bool ids = !table.Ids.empty();
  MakeInOrder(
      ranges.size(),
      [&](std::size_t i, std::string& out) {
        const RowRange& r = ranges[i];
        out.reserve(r.count * 64);
        for (std::size_t k = 0; k < r.count; ++k) {
          const TStar& s = r.first[k];
          AppendReal(out, s.RA);
          out += ',';
          AppendReal(out, s.Dec);
          out += ',';
          AppendReal(out, s.Parallax);
          out += ',';
          AppendReal(out, s.Magnitude);
          if (ids) {
            out += ',';
            out += table.Ids[r.index + k];
          }
          out += '\n';
        }
      },
      [&](const std::string& text) { WriteText(sink, text); });
}

void WriteVoTable(const StarTable& table, OutputSink& sink) {
  std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<VOTABLE version=\"1.4\" xmlns=\"http://www.ivoa.net/xml/VOTable/v1.3\">\n"
      "<RESOURCE>\n"
      "<TABLE name=\"stars\" nrows=\"" +
      std::to_string(table.Stars.Size()) + "\">\n";
  for (const Param& p : kParams) {
    head += "<PARAM name=\"" + std::string(p.name) + "\" datatype=\"double\" unit=\"" + p.unit +
            "\" ucd=\"" + p.ucd + "\" value=\"";
    AppendReal(head, table.View.*p.value);
    head += "\">\n<DESCRIPTION>" + std::string(p.description) + "</DESCRIPTION>\n</PARAM>\n";
  }
  for (const Column& c : kColumns) {
    head += "<FIELD name=\"" + std::string(c.name) + "\" datatype=\"double\" unit=\"" + c.unit +
            "\" ucd=\"" + c.ucd + "\">\n<DESCRIPTION>" + c.description +
            "</DESCRIPTION>\n</FIELD>\n";
  }
  const bool ids = !table.Ids.empty();
  if (ids) {
    head += "<FIELD name=\"" + std::string(IdColumnName(table.IdKind)) + "\" ";
    head += table.IdKind == CatalogIdKind::Hip ? "datatype=\"int\""
                                               : "datatype=\"char\" arraysize=\"*\"";
    head += " ucd=\"" + std::string(kIdUcd) +
            "\">\n<DESCRIPTION>catalogue identifier</DESCRIPTION>\n</FIELD>\n";
  }
  head += "<DATA>\n<TABLEDATA>\n";
  WriteText(sink, head);
  const std::vector<RowRange> ranges = SplitRows(table.Stars);
  MakeInOrder(
      ranges.size(),
      [&](std::size_t i, std::string& out) {
        const RowRange& r = ranges[i];
        out.reserve(r.count * 128);
        for (std::size_t k = 0; k < r.count; ++k) {
          const TStar& s = r.first[k];
          out += "<TR><TD>";
          AppendReal(out, s.RA);
          out += "</TD><TD>";
          AppendReal(out, s.Dec);
          out += "</TD><TD>";
          AppendReal(out, s.Parallax);
          out += "</TD><TD>";
          AppendReal(out, s.Magnitude);
          if (ids) {
            out += "</TD><TD>";
            out += table.Ids[r.index + k];  // digits and '-' only: nothing to escape
          }
          out += "</TD></TR>\n";
        }
      },
      [&](const std::string& text) { WriteText(sink, text); });
  WriteText(sink, "</TABLEDATA>\n</DATA>\n</TABLE>\n</RESOURCE>\n</VOTABLE>\n");
}

namespace {

// cfitsio's memory file: the buffer it grows with realloc, freed here on every way out.
struct FitsMemory {
  void* data = nullptr;
  std::size_t size = 0;
  ~FitsMemory() { std::free(data); }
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
    if (fits_create_memfile(&f_, &memory.data, &memory.size, 2880 * 1024, std::realloc, &status_))
      FitsFailure(status_);
  }
  ~FitsWriter() {
    if (f_) {
      int ignored = 0;
      fits_close_file(f_, &ignored);
    }
  }
  FitsWriter(const FitsWriter&) = delete;
  FitsWriter& operator=(const FitsWriter&) = delete;

  fitsfile* File() { return f_; }
  int* Status() { return &status_; }
  void Check() {
    if (status_) FitsFailure(status_);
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
};

}  // namespace

std::vector<std::uint8_t> FitsBytes(const StarTable& table) {
  FitsMemory memory;
  FitsWriter w(memory);
  fitsfile* f = w.File();
  int* st = w.Status();
  const bool ids = !table.Ids.empty();
  const bool hip = ids && table.IdKind == CatalogIdKind::Hip;
  std::size_t id_width = 1;
  for (const std::string& id : table.Ids) id_width = std::max(id_width, id.size());
  const std::string id_form = hip ? "1J" : std::to_string(id_width) + "A";
  const std::string id_name(IdColumnName(table.IdKind));

  std::vector<char*> names, forms, units;
  for (const Column& c : kColumns) {
    names.push_back(const_cast<char*>(c.name));
    forms.push_back(const_cast<char*>("1D"));
    units.push_back(const_cast<char*>(c.unit));
  }
  if (ids) {
    names.push_back(const_cast<char*>(id_name.c_str()));
    forms.push_back(const_cast<char*>(id_form.c_str()));
    units.push_back(const_cast<char*>(""));
  }
  const auto rows = static_cast<LONGLONG>(table.Stars.Size());
  fits_create_tbl(f, BINARY_TBL, rows, static_cast<int>(names.size()), names.data(), forms.data(),
                  units.data(), "STARS", st);
  w.Check();
  int col = 1;
  for (const Column& c : kColumns) {
    const std::string n = std::to_string(col++);
    fits_write_key_str(f, ("TUCD" + n).c_str(), c.ucd, "UCD of the column", st);
    fits_write_key_str(f, ("TCOMM" + n).c_str(), c.description, nullptr, st);
  }
  if (ids) {
    const std::string n = std::to_string(col);
    fits_write_key_str(f, ("TUCD" + n).c_str(), kIdUcd, "UCD of the column", st);
    fits_write_key_str(f, ("TCOMM" + n).c_str(), "catalogue identifier", nullptr, st);
  }
  for (const Param& p : kParams) {
    std::string key = p.name;
    for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // 17 significant digits: the double itself reads back.
    fits_write_key_dbl(f, key.c_str(), table.View.*p.value, -17,
                       (std::string(p.description) + " [" + p.unit + "]").c_str(), st);
  }
  w.Check();

  // Whole chunks of the list at a time, one column after the other.
  std::vector<double> values;
  std::vector<int> numbers;
  std::string text(id_width, '\0');
  LONGLONG first = 1;
  std::size_t index = 0;
  for (const TStarList::Chunk& chunk : table.Stars.Chunks()) {
    const auto n = static_cast<LONGLONG>(chunk.size());
    values.resize(chunk.size());
    for (int c = 0; c < 4; ++c) {
      for (std::size_t k = 0; k < chunk.size(); ++k) {
        const TStar& s = chunk[k];
        values[k] = c == 0 ? s.RA : c == 1 ? s.Dec : c == 2 ? s.Parallax : s.Magnitude;
      }
      fits_write_col(f, TDOUBLE, c + 1, first, 1, n, values.data(), st);
    }
    if (hip) {
      numbers.resize(chunk.size());
      for (std::size_t k = 0; k < chunk.size(); ++k)
        numbers[k] = std::atoi(table.Ids[index + k].c_str());
      fits_write_col(f, TINT, 5, first, 1, n, numbers.data(), st);
    } else if (ids) {
      // The text column's bytes as they are, padded with NUL: cfitsio would pad with blanks,
      // which readers then hand on as part of the identifier.
      for (std::size_t k = 0; k < chunk.size(); ++k) {
        const std::string& id = table.Ids[index + k];
        std::fill(text.begin(), text.end(), '\0');
        std::copy(id.begin(), id.end(), text.begin());
        fits_write_tblbytes(f, first + static_cast<LONGLONG>(k), 4 * 8 + 1,
                            static_cast<LONGLONG>(id_width),
                            reinterpret_cast<unsigned char*>(text.data()), st);
      }
    }
    w.Check();
    first += n;
    index += chunk.size();
  }
  fits_write_chksum(f, st);
  w.Check();
  const std::size_t length = w.Close();
  const auto* bytes = static_cast<const std::uint8_t*>(memory.data);
  return std::vector<std::uint8_t>(bytes, bytes + std::min(length, memory.size));
}

void WriteTable(const StarTable& table, const std::string& path, TableFormat format) {
  switch (format) {
    case TableFormat::Slx: {
      SignalHold hold;
      const WriteResult r = WriteStarFile(path, table.View, table.Stars);
      if (!r.Ok()) FailOn(path, std::strerror(r.Errno));
      return;
    }
    case TableFormat::Stdout: {
      StdoutSink out;
      WriteCsv(table, out);
      return;
    }
    case TableFormat::Csv:
    case TableFormat::VoTable:
    case TableFormat::Fits:
      break;
  }
  if (format == TableFormat::Fits) {
    // Made in memory first: the file is created only when the table is complete.
    const std::vector<std::uint8_t> bytes = FitsBytes(table);
    SafeFile file(path);
    file.Write(bytes.data(), bytes.size());
    file.Commit();
    return;
  }
  SafeFile file(path);
  if (format == TableFormat::Csv)
    WriteCsv(table, file);
  else
    WriteVoTable(table, file);
  file.Commit();
}

}  // namespace slx
