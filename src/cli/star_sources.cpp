#include "cli/star_sources.h"

#include <fitsio.h>
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/cli_error.h"
#include "cli/progress.h"
#include "core/io_error.h"
#include "core/star_file_load.h"
#include "core/star_selection.h"

namespace slx {
namespace {

constexpr std::size_t kReadBlock = 64u << 10;

[[noreturn]] void FailOnIo(const IoError& e, const std::string& path) {
  const std::string& file = e.Path.empty() ? path : e.Path;
  // OpenRegularFile's refusal of a FIFO, socket or device, in words rather than EINVAL's.
  if (e.Errno == EINVAL &&
      std::string_view(e.what()).find("not a regular file") != std::string_view::npos)
    FailOn(file, "not a regular file");
  FailOn(file, std::strerror(e.Errno));
}

// An input opened the way the viewer's loads open theirs: a socket, FIFO or device is refused
// before the open, which could hang or act on it. Throws CliError.
UniqueFd OpenInput(const std::string& path) {
  try {
    return OpenRegularFile(path);
  } catch (const IoError& e) {
    if (e.Errno == EINVAL) FailOn(path, "not a regular file");  // OpenRegularFile's refusal
    FailOnIo(e, path);
  }
}

[[noreturn]] void FailOnMemory(const std::string& path, std::uint64_t kept) {
  FailOn(path, "not enough memory for the stars of the field (the memory test failed after " +
                   std::to_string(kept) + " stars; see SIDERALUX_MEMORY_LIMIT)");
}

// Collects the stars of a table row by row under the memory rule.
class TableCollector {
 public:
  TableCollector(StarTable& table, const FieldOfView& fov, const MemoryBudget& budget,
                 const std::string& path)
      : table_(table), fov_(fov), budget_(budget), path_(path) {
    table_.View = fov;
    table_.Stars.BeginStarList();
  }
  void Row(double ra, double dec, double parallax, double magnitude) {
    TStar star(Clean(ra), Clean(dec), Clean(parallax), Clean(magnitude));
    if (!InsideToolField(star, fov_)) return;
    if (budget_.FreeWith(table_.Stars.RecordsHeld()) < kRoomNeeded)
      FailOnMemory(path_, table_.Stars.Size());
    table_.Stars.AppendStar(std::move(star));
  }
  void Finish() { table_.Stars.DropListHeader(); }

 private:
  // A null reads as 0, like a blank catalogue field.
  static double Clean(double x) { return std::isnan(x) ? 0.0 : x; }

  StarTable& table_;
  const FieldOfView& fov_;
  const MemoryBudget& budget_;
  const std::string& path_;
};

bool StartsAsFits(const std::string& path) {
  try {
    // Never opens a FIFO or socket: the reader that follows refuses it.
    const UniqueFd fd = OpenRegularFile(path);
    char head[9] = {};
    FileSource source(fd.Get(), 0, path);
    std::size_t got = 0;
    while (got < sizeof head) {
      const std::size_t n =
          source.Read(reinterpret_cast<std::uint8_t*>(head) + got, sizeof head - got);
      if (n == 0) break;
      got += n;
    }
    return got == sizeof head && std::memcmp(head, "SIMPLE  =", 9) == 0;
  } catch (const IoError&) {
    return false;  // the reader that follows says why
  }
}

std::string ReadWholeFile(const std::string& path) {
  const UniqueFd fd = OpenInput(path);
  try {
    FileSource source(fd.Get(), 0, path);
    std::string text;
    std::vector<std::uint8_t> buf(kReadBlock);
    for (;;) {
      const std::size_t n = source.Read(buf.data(), buf.size());
      if (n == 0) break;
      text.append(reinterpret_cast<const char*>(buf.data()), n);
    }
    return text;
  } catch (const IoError& e) {
    FailOnIo(e, path);
  }
}

// The fields of one CSV line: commas separate, a field in double quotes may hold commas and
// doubled quotes.
void SplitCsv(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(std::move(field));
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(std::move(field));
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A CSV value; nullopt when it is no number.
std::optional<double> CsvValue(std::string_view text) {
  text = Trim(text);
  if (text.empty() || SameName(text, "null") || SameName(text, "nan")) return 0.0;
  if (text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the doubles: as far as they go, so the keep rule refuses it.
    return text.front() == '-' ? -std::numeric_limits<double>::infinity()
                               : std::numeric_limits<double>::infinity();
  }
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

InputKind InputKindOf(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == ".slx") return InputKind::StarFile;
  if (ext == ".csv") return InputKind::CsvTable;
  if (ext == ".fits" || ext == ".fit" || ext == ".fts") return InputKind::FitsTable;
  if (StartsAsFits(path)) return InputKind::FitsTable;
  return InputKind::Catalog;
}

ScanResult ScanCatalogWithIds(OpenedCatalog& file, const FieldOfView& fov, TStarList& list,
                              std::vector<std::string>& ids, CatalogIdKind& kind,
                              const MemoryBudget& budget, const ScanProgress& progress,
                              std::vector<CatalogColumn>* values) {
  bool first_id = ids.empty();
  std::unique_ptr<ByteSource> source = file.OpenText();
  const auto* gzip = dynamic_cast<const GzipSource*>(source.get());
  LineScanHooks hooks;
  hooks.Kept = [&](std::string_view line) {
    CatalogId id = CatalogIdentifier(line);
    if (first_id) {
      kind = id.Kind;
      first_id = false;
    } else if (id.Kind != kind) {
      kind = CatalogIdKind::None;
    }
    ids.push_back(std::move(id.Text));
    if (values) AppendCatalogValues(line, *values);
  };
  // The progress of a compressed file in its own bytes, as the viewer's scan counts them.
  if (gzip) hooks.Done = [gzip] { return gzip->CompressedBytesRead(); };
  return ScanCatalogSource(*source, fov, list, budget, progress, file.Size(), {}, hooks);
}

StarTable ScanCatalogTable(const std::string& path, const FieldOfView& fov,
                           const MemoryBudget& budget,
                           const std::vector<const CatalogColumnInfo*>& extra) {
  StarTable table;
  table.View = fov;
  table.Catalog = CatalogColumnsWith(extra);
  // A field across 0 h is scanned whole in right ascension and cut afterwards.
  const FieldOfView scanned = CoveringField(fov);
  try {
    const std::unique_ptr<OpenedCatalog> file = OpenedCatalog::Open(path);
    ProgressBar bar("scan");
    table.Stars.BeginStarList();
    const ScanResult r = ScanCatalogWithIds(
        *file, scanned, table.Stars, table.Ids, table.IdKind, budget,
        [&](std::uint64_t done, std::uint64_t total) { bar.Update(done, total); }, &table.Catalog);
    if (r.Outcome == ScanResult::Outcome::OutOfMemory) FailOnMemory(path, r.Count);
  } catch (const IoError& e) {
    if (e.Errno == EINVAL) FailOn(path, "not a regular file");
    FailOnIo(e, path);
  }
  table.Stars.DropListHeader();
  if (WrapsRA(fov)) KeepInsideField(table, fov);
  return table;
}

StarTable LoadStarFileTable(const std::string& path, const MemoryBudget& budget) {
  StarTable table;
  table.Stars.BeginStarList();
  try {
    const ReadResult r = ReadStarFile(path, table.View, table.Stars, budget);
    if (r.Outcome == ReadOutcome::OutOfMemory) FailOnMemory(path, r.Records);
  } catch (const IoError& e) {
    FailOnIo(e, path);
  }
  table.Stars.DropListHeader();
  return table;
}

StarTable ReadCsvTable(const std::string& path, const TableColumns& columns, const FieldOfView& fov,
                       const MemoryBudget& budget) {
  return ReadCsvText(ReadWholeFile(path), path, columns, fov, budget);
}

StarTable ReadCsvText(std::string_view text, const std::string& path, const TableColumns& columns,
                      const FieldOfView& fov, const MemoryBudget& budget) {
  StarTable table;
  TableCollector collect(table, fov, budget, path);
  std::vector<std::string> fields;
  std::array<std::size_t, 4> at{};
  std::size_t line_no = 0;
  bool header = true;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (Trim(line).empty()) continue;
    SplitCsv(line, fields);
    if (header) {
      header = false;
      for (std::size_t c = 0; c < 4; ++c) {
        std::size_t found = fields.size();
        for (std::size_t k = 0; k < fields.size() && found == fields.size(); ++k)
          if (Trim(fields[k]) == columns[c]) found = k;
        for (std::size_t k = 0; k < fields.size() && found == fields.size(); ++k)
          if (SameName(Trim(fields[k]), columns[c])) found = k;
        if (found == fields.size()) FailOn(path, "no column \"" + columns[c] + "\" in line 1");
        at[c] = found;
      }
      continue;
    }
    std::array<double, 4> v{};
    for (std::size_t c = 0; c < 4; ++c) {
      if (at[c] >= fields.size())
        FailOn(path, "line " + std::to_string(line_no) + " has no column \"" + columns[c] + "\"");
      const std::optional<double> value = CsvValue(fields[at[c]]);
      if (!value)
        FailOn(path, "line " + std::to_string(line_no) + ", column \"" + columns[c] + "\": \"" +
                         fields[at[c]] + "\" is no number");
      v[c] = *value;
    }
    collect.Row(v[0], v[1], v[2], v[3]);
  }
  if (header) FailOn(path, "no header line of column names");
  collect.Finish();
  return table;
}

namespace {

class FitsReader {
 public:
  explicit FitsReader(const std::string& path) : path_(path) {
    if (fits_open_diskfile(&f_, path.c_str(), READONLY, &status_)) Fail();
  }
  ~FitsReader() {
    int ignored = 0;
    if (f_) fits_close_file(f_, &ignored);
  }
  FitsReader(const FitsReader&) = delete;
  FitsReader& operator=(const FitsReader&) = delete;

  fitsfile* File() { return f_; }
  int* Status() { return &status_; }
  void Check() {
    if (status_) Fail();
  }
  [[noreturn]] void Fail() {
    char text[FLEN_STATUS] = {};
    fits_get_errstatus(status_, text);
    fits_clear_errmsg();
    FailOn(path_, std::string("FITS: ") + text);
  }

 private:
  std::string path_;
  fitsfile* f_ = nullptr;
  int status_ = 0;
};

}  // namespace

StarTable ReadFitsTable(const std::string& path, const TableColumns& columns,
                        const FieldOfView& fov, const MemoryBudget& budget) {
  OpenInput(path);  // the system's reason when the file cannot be opened at all
  FitsReader reader(path);
  fitsfile* f = reader.File();
  int* st = reader.Status();
  int hdus = 0;
  fits_get_num_hdus(f, &hdus, st);
  reader.Check();
  bool found = false;
  for (int i = 1; i <= hdus && !found; ++i) {
    int type = 0;
    fits_movabs_hdu(f, i, &type, st);
    reader.Check();
    found = type == BINARY_TBL || type == ASCII_TBL;
  }
  if (!found) FailOn(path, "no table in the FITS file");
  std::array<int, 4> col{};
  for (std::size_t c = 0; c < 4; ++c) {
    if (columns[c].find_first_of("*?#") != std::string::npos)
      FailOn(path, "no column \"" + columns[c] + "\"");
    fits_get_colnum(f, CASEINSEN, const_cast<char*>(columns[c].c_str()), &col[c], st);
    if (*st) {
      *st = 0;
      fits_clear_errmsg();
      FailOn(path, "no column \"" + columns[c] + "\" in the table");
    }
  }
  LONGLONG rows = 0;
  fits_get_num_rowsll(f, &rows, st);
  reader.Check();
  StarTable table;
  TableCollector collect(table, fov, budget, path);
  constexpr LONGLONG kRows = 65536;
  std::array<std::vector<double>, 4> v;
  double null = std::numeric_limits<double>::quiet_NaN();
  ProgressBar bar("read");
  for (LONGLONG first = 1; first <= rows; first += kRows) {
    const LONGLONG n = std::min(kRows, rows - first + 1);
    for (std::size_t c = 0; c < 4; ++c) {
      v[c].resize(static_cast<std::size_t>(n));
      int any = 0;
      fits_read_col(f, TDOUBLE, col[c], first, 1, n, &null, v[c].data(), &any, st);
      reader.Check();
    }
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
      collect.Row(v[0][k], v[1][k], v[2][k], v[3][k]);
    bar.Update(static_cast<std::uint64_t>(first + n - 1), static_cast<std::uint64_t>(rows));
  }
  collect.Finish();
  return table;
}

StarTable ReadInput(const std::string& path, const TableColumns& columns, const FieldOfView& fov,
                    const MemoryBudget& budget,
                    const std::vector<const CatalogColumnInfo*>& extra) {
  switch (InputKindOf(path)) {
    case InputKind::StarFile:
      return LoadStarFileTable(path, budget);
    case InputKind::CsvTable:
      return ReadCsvTable(path, columns, fov, budget);
    case InputKind::FitsTable:
      return ReadFitsTable(path, columns, fov, budget);
    case InputKind::Catalog:
      break;
  }
  return ScanCatalogTable(path, fov, budget, extra);
}

}  // namespace slx
