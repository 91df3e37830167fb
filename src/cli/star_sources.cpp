#include "cli/star_sources.h"

#include <fitsio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/cli_error.h"
#include "cli/csv_table.h"
#include "cli/message_text.h"
#include "cli/progress.h"
#include "core/io_error.h"
#include "core/star_file_load.h"
#include "core/star_selection.h"

namespace slx {
namespace {

[[noreturn]] void FailOnIo(const IoError& e, const std::string& path) {
  const std::string& file = e.Path.empty() ? path : e.Path;
  if (e.Errno == EIO && std::string_view(e.what()).find("changed size") != std::string_view::npos)
    FailOn(file, "the file changed size while it was read");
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

}  // namespace

InputKind InputKindOf(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == ".slx") return InputKind::StarFile;
  if (ext == ".csv" || ext == ".tsv") return InputKind::CsvTable;
  if (ext == ".gz") {
    const std::string inner = LowerExtension(std::string_view(path).substr(0, path.size() - 3));
    if (inner == ".csv" || inner == ".tsv") return InputKind::CsvTable;
  }
  if (ext == ".fits" || ext == ".fit" || ext == ".fts") return InputKind::FitsTable;
  if (StartsAsFits(path)) return InputKind::FitsTable;
  return InputKind::Catalog;
}

ScanResult ScanCatalogWithIds(OpenedCatalog& file, const FieldOfView& fov, TStarList& list,
                              const MemoryBudget& budget, const ScanProgress& progress,
                              KeptLines* lines) {
  ScanOptions options;
  options.Lines = lines;
  return ScanCatalogStars(file, fov, list, budget, progress, options);
}

StarTable ScanCatalogTable(const std::string& path, const FieldOfView& fov,
                           const MemoryBudget& budget,
                           const std::vector<const CatalogColumnInfo*>& extra) {
  StarTable table;
  table.View = fov;
  table.Catalog = CatalogColumnsWith(extra);
  CatalogValueLines values(table.Catalog);
  // A field across 0 h is scanned whole in right ascension and cut afterwards.
  const FieldOfView scanned = CoveringField(fov);
  try {
    const std::unique_ptr<OpenedCatalog> file = OpenedCatalog::Open(path);
    ProgressBar bar("scan");
    table.Stars.BeginStarList();
    const ScanResult r = ScanCatalogWithIds(
        *file, scanned, table.Stars, budget,
        [&](std::uint64_t done, std::uint64_t total) { bar.Update(done, total); }, &values);
    if (r.Outcome == ScanResult::Outcome::OutOfMemory) FailOnMemory(path, r.Count);
    table.StarIds = true;
    table.IdKind = StarIdKind(table.Stars);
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
  return ReadCsvTables({path}, columns, fov, budget);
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

namespace {

// A gzip-compressed FITS file is inflated into memory whole by cfitsio: refused before when its
// text is larger than the memory budget (a small file may inflate to gigabytes). Counted by
// inflating it once, in blocks, keeping nothing.
void CheckInflatedSize(const UniqueFd& fd, const std::string& path, const MemoryBudget& budget) {
  unsigned char magic[2] = {};
  if (::pread(fd.Get(), magic, 2, 0) != 2 || magic[0] != 0x1f || magic[1] != 0x8b) return;
  try {
    GzipSource text(std::make_unique<FileSource>(fd.Get(), 0, path), path);
    std::vector<std::uint8_t> block(1u << 20);
    std::uint64_t total = 0;
    for (std::size_t n; (n = text.Read(block.data(), block.size())) > 0;) {
      total += n;
      if (total > budget.Bytes())
        FailOn(path, "the compressed file holds more than the memory allows (over " +
                         std::to_string(budget.Bytes()) + " bytes; see SIDERALUX_MEMORY_LIMIT)");
    }
  } catch (const IoError& e) {
    FailOnIo(e, path);
  }
}

}  // namespace

StarTable ReadFitsTable(const std::string& path, const TableColumns& columns,
                        const FieldOfView& fov, const MemoryBudget& budget) {
  // The system's reason when the file cannot be opened at all.
  CheckInflatedSize(OpenInput(path), path, budget);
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
      FailOn(path, "no column " + Quoted(columns[c]));
    fits_get_colnum(f, CASEINSEN, const_cast<char*>(columns[c].c_str()), &col[c], st);
    if (*st) {
      *st = 0;
      fits_clear_errmsg();
      FailOn(path, "no column " + Quoted(columns[c]) + " in the table");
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

namespace {

// The identifiers the stars carry, as a column of their own.
void IdsIntoColumn(StarTable& table) {
  if (!table.StarIds) return;
  std::string text(MaxIdSize(table), '\0');
  std::size_t i = 0;
  table.Stars.ForEach([&](const TStar& star) {
    table.Ids.PushBack({text.data(), CopyId(table, star, i++, text.data())});
  });
  table.StarIds = false;
}

// Moves the stars of `more` after those of `into`.
void AppendTable(StarTable& into, StarTable&& more) {
  if (more.Stars.Empty()) {
    into.Skipped += more.Skipped;
    return;
  }
  AppendCatalogColumns(into.Catalog, into.Stars.Size(), std::move(more.Catalog), more.Stars.Size());
  const bool into_ids = HasIds(into);
  const bool more_ids = HasIds(more);
  if (into.Stars.Empty()) {
    into.IdKind = more.IdKind;
    into.StarIds = more.StarIds;
  } else if (!into_ids || !more_ids || into.IdKind != more.IdKind) {
    into.IdKind = CatalogIdKind::None;  // mixed, or some blank
  }
  if (!into.Stars.Empty() && (into.StarIds != more.StarIds || !into_ids || !more_ids)) {
    IdsIntoColumn(into);
    IdsIntoColumn(more);
    // A blank identifier for each star of an input without them.
    if (into.Ids.Empty() && more_ids)
      for (std::size_t s = 0; s < into.Stars.Size(); ++s) into.Ids.PushBack("");
    if (more.Ids.Empty() && into_ids)
      for (std::size_t s = 0; s < more.Stars.Size(); ++s) more.Ids.PushBack("");
  }
  // The lists give their chunks only to be read: copied, once per input of another kind.
  std::vector<TStarList::Chunk> chunks(into.Stars.Chunks().begin(), into.Stars.Chunks().end());
  chunks.insert(chunks.end(), more.Stars.Chunks().begin(), more.Stars.Chunks().end());
  TStarList joined;
  joined.BeginStarList();
  joined.AppendChunks(std::move(chunks));
  joined.DropListHeader();
  into.Stars = std::move(joined);
  into.Ids.Append(std::move(more.Ids));
  into.Skipped += more.Skipped;
}

}  // namespace

StarTable ReadInputs(const std::vector<std::string>& paths, const TableColumns& columns,
                     const FieldOfView& fov, const MemoryBudget& budget,
                     const std::vector<const CatalogColumnInfo*>& extra) {
  if (paths.size() == 1) return ReadInput(paths[0], columns, fov, budget, extra);
  StarTable table;
  table.View = fov;
  table.Stars.BeginStarList();
  table.Stars.DropListHeader();
  for (std::size_t i = 0; i < paths.size();) {
    // The budget left: what the stars read so far count against it.
    const MemoryBudget left(budget.Bytes() -
                            std::min(budget.Bytes(), table.Stars.Size() * kRecordCost));
    std::size_t end = i + 1;
    StarTable more;
    if (InputKindOf(paths[i]) == InputKind::CsvTable) {
      while (end < paths.size() && InputKindOf(paths[end]) == InputKind::CsvTable) ++end;
      more =
          ReadCsvTables(std::vector<std::string>(paths.begin() + static_cast<std::ptrdiff_t>(i),
                                                 paths.begin() + static_cast<std::ptrdiff_t>(end)),
                        columns, fov, left);
    } else if (InputKindOf(paths[i]) == InputKind::StarFile) {
      FailOn(paths[i], "a star data file is no catalogue or table to select from");
    } else {
      more = ReadInput(paths[i], columns, fov, left, extra);
    }
    AppendTable(table, std::move(more));
    i = end;
  }
  return table;
}

}  // namespace slx
