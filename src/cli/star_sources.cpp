/*
 * Reads stars from catalogues, star data files and CSV, FITS, VOTable or ECSV tables, and can also
 * send a catalogue scan straight to an output file. ReadInput detects the kind of a file and hands
 * it to the matching reader, which returns a StarTable; ReadInputs does so for several files and
 * joins the results in the order given. The ScanCatalogTo functions build no table of stars: one
 * writes blocks while the scan runs, the other collects finished text rows. StarFileRows gives the
 * rows of a star data file piece by piece instead of loading them. Faults end in CliError naming
 * the input, except in ScanCatalogWithIds, whose caller gets them as they come.
 */
#include "cli/star_sources.h"

#include <fitsio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/cli_error.h"
#include "cli/csv_row_lines.h"
#include "cli/csv_table.h"
#include "cli/fits_header.h"
#include "cli/message_text.h"
#include "cli/progress.h"
#include "cli/safe_output.h"
#include "cli/table_readers.h"
#include "cli/table_writers.h"
#include "core/float48.h"
#include "core/io_error.h"
#include "core/star_file_format.h"
#include "core/star_file_load.h"
#include "core/star_selection.h"
#include "core/worker_pool.h"

namespace slx {
namespace {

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

// The catalogue at `path` scanned by the viewer's scan with `options`, its progress on a bar; a
// read fault is the tool's failure, with the file and the reason.
ScanResult ScanWithProgress(const std::string& path, const FieldOfView& fov, TStarList& stars,
                            const MemoryBudget& budget, const ScanOptions& options) {
  // Only read faults are turned into failures here. Running out of memory or being stopped comes
  // back in the result's Outcome, which the caller has to check, because what it must say or undo
  // differs.
  try {
    const std::unique_ptr<OpenedCatalog> catalogue = OpenedCatalog::Open(path);
    ProgressBar bar("scan");
    return ScanCatalogStars(
        *catalogue, fov, stars, budget,
        [&](std::uint64_t done, std::uint64_t total) { bar.Update(done, total); }, options);
  } catch (const IoError& e) {
    if (e.Errno == EINVAL) FailOn(path, "not a regular file");
    FailOnIo(e, path);
  }
}

}  // namespace

InputKind InputKindOf(const std::string& path) { return DetectInput(path).Kind; }

// Works on a catalogue the caller has already opened and reports to the caller's own progress
// function. Nothing is caught or checked here: an IoError passes through, and the Outcome is the
// caller's to read. `lines` may be null when no lines are to be kept.
ScanResult ScanCatalogWithIds(OpenedCatalog& file, const FieldOfView& fov, TStarList& list,
                              const MemoryBudget& budget, const ScanProgress& progress,
                              KeptLines* lines) {
  ScanOptions options;
  options.Lines = lines;
  return ScanCatalogStars(file, fov, list, budget, progress, options);
}

// Scans into memory and then trims: the covering field first, the rows outside `fov` dropped next,
// the kind of identifier last. With `catalog_values` false no catalogue columns are set up and the
// scan gets no line collector, so `extra` has no effect.
StarTable ScanCatalogTable(const std::string& path, const FieldOfView& fov,
                           const MemoryBudget& budget,
                           const std::vector<const CatalogColumnInfo*>& extra,
                           bool catalog_values) {
  StarTable table;
  table.View = fov;
  // Set before `values` is built, which takes the columns from here.
  if (catalog_values) table.Catalog = CatalogColumnsWith(extra);
  CatalogValueLines values(table.Catalog);
  ScanOptions options;
  options.Lines = catalog_values ? &values : nullptr;
  table.Stars.BeginStarList();
  // A field across 0 h is scanned whole in right ascension and cut afterwards.
  const ScanResult r = ScanWithProgress(path, CoveringField(fov), table.Stars, budget, options);
  if (r.Outcome == ScanResult::Outcome::OutOfMemory) FailOnMemory(path, r.Count);
  table.StarIds = true;
  table.Stars.DropListHeader();
  if (WrapsRA(fov)) KeepInsideField(table, fov);
  table.IdKind = StarIdKind(table.Stars);  // of the rows kept, not of the whole band scanned
  return table;
}

namespace {

// A chunk of the list's stars is encoded on the shared pool, this many to a task, and written
// at once: the encoding, a fifth of the work, is no longer the calling thread's alone.
constexpr std::size_t kEncodeTask = 256;

// A termination signal held back by the output's SignalHold and waiting.
bool TerminationPending() {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return false;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    if (sigismember(&pending, sig) == 1) return true;
  return false;
}

}  // namespace

// Writes the stars while the scan finds them and returns how many were written. The chunks are
// taken out of the list as they are appended, so the list does not grow to hold the whole field.
// Any failure before Commit leaves by an exception, and SafeFile's destructor then removes the
// temporary file, so an existing target keeps its old content.
std::uint64_t ScanCatalogToStarFile(const std::string& path, const FieldOfView& fov,
                                    const MemoryBudget& budget, const std::string& out) {
  // Made before the scan, so an output that cannot be written is refused before the long work.
  // From here on the termination signals are held back too.
  SafeFile file(out);
  const auto header = EncodeHeader(fov);
  file.Write(header.data(), header.size());
  // One buffer for the whole scan, left uninitialised because EncodeBlock fills each block before
  // it is written.
  const auto blocks =
      std::make_unique_for_overwrite<std::uint8_t[]>(TStarList::kChunkCapacity * kBlockSize);
  std::uint64_t written = 0;
  auto write = [&](const std::vector<TStarList::Chunk>& chunks) {
    for (const TStarList::Chunk& chunk : chunks) {
      // The buffer holds a whole chunk of the list's; a longer one goes in parts.
      for (std::size_t from = 0; from < chunk.size(); from += TStarList::kChunkCapacity) {
        const std::size_t n = std::min(chunk.size() - from, TStarList::kChunkCapacity);
        // The task count is rounded up: 600 stars make three tasks, for 0 to 255, 256 to 511 and
        // 512 to 599. Each task fills its own stretch of the buffer, so they need no lock, and the
        // blocks keep the order of the stars whichever task ends first.
        RunParallel((n + kEncodeTask - 1) / kEncodeTask, SharedThreads(), [&](std::size_t task) {
          const std::size_t end = std::min(n, (task + 1) * kEncodeTask);
          for (std::size_t i = task * kEncodeTask; i < end; ++i)
            EncodeBlock(chunk[from + i], blocks.get() + i * kBlockSize);
        });
        file.Write(blocks.get(), n * kBlockSize);
        written += n;
      }
    }
  };

  TStarList stars;
  stars.BeginStarList();
  ScanOptions options;
  options.Appended = [&](TStarList& list) { write(list.TakeChunks()); };
  options.Stop = TerminationPending;
  const ScanResult r = ScanWithProgress(path, fov, stars, budget, options);
  if (r.Outcome == ScanResult::Outcome::OutOfMemory) FailOnMemory(path, r.Count);
  // Throwing destroys `file`, which removes the temporary file first and then unblocks the
  // signals, so the one that was waiting acts with nothing left behind.
  if (r.Outcome == ScanResult::Outcome::Stopped) FailOn(path, "the scan was interrupted");
  write(stars.TakeChunks());  // what the line-by-line scan kept
  file.Commit();
  return written;
}

std::uint64_t ScanCatalogToCsv(const std::string& path, const FieldOfView& fov,
                               const MemoryBudget& budget,
                               const std::vector<const CatalogColumnInfo*>& extra,
                               const std::string& out, TableFormat format) {
  // Holds no stars: it only tells the row collector and the writer which columns, field and
  // identifiers the text has.
  StarTable shape;
  shape.View = fov;
  shape.StarIds = true;
  shape.Catalog = CatalogColumnsWith(extra);
  // The rows get the field as asked for, while the scan below runs over the covering one.
  CsvRowLines rows(shape, fov);
  TStarList stars;
  stars.BeginStarList();
  ScanOptions options;
  options.Lines = &rows;  // the rows hold what the tables need: the list gets no stars
  const ScanResult r = ScanWithProgress(path, CoveringField(fov), stars, budget, options);
  // A mapping refused counts the list, which holds none of these stars: the rows say more.
  if (r.Outcome == ScanResult::Outcome::OutOfMemory)
    FailOnMemory(path, std::max<std::uint64_t>(r.Count, rows.Rows()));
  // Known only once the rows have been seen, and needed before the table is written. The output is
  // handed over only here, so a scan that failed has not touched it.
  shape.IdKind = rows.IdKind();
  WriteTextTable(shape, rows.Blocks(), out, format);
  return rows.Rows();
}

// Takes no field of view: the whole file is loaded, and the table's View is the one passed to
// ReadStarFile to be filled.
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

// Reads the header and works out the number of rows; the blocks themselves wait for Piece. A file
// shorter than the header is accepted: the bytes it has are applied to the view, and it has no
// rows.
StarFileRows::StarFileRows(const std::string& path) : path_(path), fd_(OpenInput(path)) {
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0) FailOn(path, std::strerror(errno));
  size_ = static_cast<std::uint64_t>(st.st_size);
  std::array<std::uint8_t, kHeaderSize> header{};
  const std::size_t header_len =
      static_cast<std::size_t>(std::min<std::uint64_t>(size_, kHeaderSize));
  try {
    PReadExact(fd_.Get(), header.data(), header_len, 0, path_);
  } catch (const IoError& e) {
    FailOnIo(e, path_);
  }
  ApplyHeaderBytes(view_, {header.data(), header_len});
  const std::uint64_t body = size_ > kHeaderSize ? size_ - kHeaderSize : 0;
  // Rounded up, so a short last block counts as a row. A file of 1000 bytes has a body of 970,
  // which makes four rows, the last one from 130 bytes.
  rows_ = (body + kBlockSize - 1) / kBlockSize;
}

// Gives rows i * kPieceRows onwards, fewer in the last piece. The first row must not lie beyond
// the end, or the subtraction below wraps around. The object is not changed and the reads name
// their own offsets, so the working memory is all in `scratch`; the result points into it and
// holds only until that scratch is used again.
RowPiece StarFileRows::Piece(std::size_t i, RowScratch& scratch) const {
  // Read a quarter MiB at a time and decoded at once, while the bytes are still in the core's
  // cache: only 24 of each block's 280 bytes are wanted.
  constexpr std::size_t kReadBlocks = 1024;
  const std::uint64_t first = std::uint64_t{i} * kPieceRows;
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceRows, rows_ - first));
  if (scratch.Bytes.size() < kReadBlocks * kBlockSize)
    scratch.Bytes.resize(kReadBlocks * kBlockSize);
  if (scratch.Stars.size() < kPieceRows) scratch.Stars.resize(kPieceRows);
  for (std::size_t done = 0; done < count; done += kReadBlocks) {
    const std::uint64_t offset = kHeaderSize + (first + done) * kBlockSize;
    const std::size_t blocks = std::min(kReadBlocks, count - done);
    // Cut at the end of the file, which matters only for a short last block: with 1000 bytes the
    // fourth block starts at 870 and 130 bytes are left to read.
    const auto bytes =
        static_cast<std::size_t>(std::min<std::uint64_t>(blocks * kBlockSize, size_ - offset));
    try {
      PReadExact(fd_.Get(), scratch.Bytes.data(), bytes, offset, path_);
    } catch (const IoError& e) {
      FailOnIo(e, path_);
    }
    const std::uint8_t* b = scratch.Bytes.data();
    TStar* star = scratch.Stars.data() + done;
    const std::size_t whole = bytes / kBlockSize;
    for (std::size_t k = 0; k < whole; ++k, b += kBlockSize, ++star) {
      // The four reals stand first in the block, six bytes each. The star's other fields are not
      // set here and may hold what the scratch had before.
      star->RA = DecodeFloat48(b);
      star->Dec = DecodeFloat48(b + 6);
      star->Parallax = DecodeFloat48(b + 12);
      star->Magnitude = DecodeFloat48(b + 18);
    }
    if (whole < blocks) {  // the short last block: what it reaches, the rest zero
      const TStar last = DecodeBlock({b, bytes - whole * kBlockSize});
      *star = TStar(last.RA, last.Dec, last.Parallax, last.Magnitude);
    }
  }
  return {scratch.Stars.data(), count, static_cast<std::size_t>(first)};
}

StarTable ReadCsvTable(const std::string& path, const TableColumns& columns, const FieldOfView& fov,
                       const MemoryBudget& budget) {
  return ReadCsvTables({path}, columns, fov, budget);
}

namespace {

// Owns one open cfitsio file and its status. The library's calls do nothing once the status is
// non-zero, so several can follow each other with a single Check after them; a caller that wants
// to go on after a failed call must set the status back to 0 itself.
class FitsReader {
 public:
  // `bytes`: the file inflated in memory (it outlives the reader); null: the file on disk.
  FitsReader(const std::string& path, std::string* bytes) : path_(path) {
    if (bytes) {
      memory_ = bytes->data();
      memory_size_ = bytes->size();
      // cfitsio keeps the addresses of the pointer and the size, not just their values, so both
      // are members and the reader cannot be copied. No growth step or reallocation function is
      // given, as the buffer is only read.
      if (fits_open_memfile(&f_, "inflated", READONLY, &memory_, &memory_size_, 0, nullptr,
                            &status_))
        Fail();
    } else if (fits_open_diskfile(&f_, path.c_str(), READONLY, &status_)) {
      // The diskfile call takes the path literally, so brackets in a file name are not read as
      // cfitsio's extended syntax.
      Fail();
    }
  }
  ~FitsReader() {
    // A status of its own, since a destructor has no way to report a failed close.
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
    // The message stack belongs to the library, not to this file, so leftovers would show up with
    // a later error.
    fits_clear_errmsg();
    FailOn(path_, std::string("FITS: ") + text);
  }

 private:
  std::string path_;
  void* memory_ = nullptr;
  std::size_t memory_size_ = 0;
  fitsfile* f_ = nullptr;
  int status_ = 0;
};

// The headers checked before cfitsio sees them (FitsHeaderFault).
void CheckFitsHeaders(const std::string& path, const std::string* bytes) {
  std::string fault;
  if (bytes) {
    fault = FitsHeaderFault(
        [&](std::uint64_t offset, std::size_t n) {
          // The check may ask for bytes past the end, where substr would throw; it gets an empty
          // or shorter string instead.
          return offset >= bytes->size() ? std::string() : bytes->substr(offset, n);
        },
        bytes->size());
  } else {
    const UniqueFd fd = OpenInput(path);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) FailOn(path, std::strerror(errno));
    fault = FitsHeaderFault(
        [&](std::uint64_t offset, std::size_t n) {
          std::string out(n, '\0');
          std::size_t got = 0;
          // pread may return less than asked for, so it is repeated until the piece is full or the
          // file ends; the string is then cut to what really came.
          while (got < n) {
            const ssize_t r =
                ::pread(fd.Get(), out.data() + got, n - got, static_cast<off_t>(offset + got));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) FailOn(path, std::strerror(errno));
            if (r == 0) break;
            got += static_cast<std::size_t>(r);
          }
          out.resize(got);
          return out;
        },
        static_cast<std::uint64_t>(st.st_size));
  }
  if (!fault.empty()) FailOn(path, "FITS " + fault);
}

}  // namespace

// Reads the four columns, and an identifier if there is one, from the first table in the file. The
// order of the opening steps matters: the system's own error first, then inflation within the
// budget, then the header check, and only then cfitsio. `inflated` is declared before the reader
// so that it is destroyed after it.
StarTable ReadFitsTable(const std::string& path, const TableColumns& columns,
                        const FieldOfView& fov, const MemoryBudget& budget) {
  OpenInput(path);  // the system's reason when the file cannot be opened at all
  std::string inflated;
  const bool gzip = DetectInput(path).Gzip;
  if (gzip) inflated = ReadWholeInput(path, budget.Bytes());
  CheckFitsHeaders(path, gzip ? &inflated : nullptr);
  FitsReader reader(path, gzip ? &inflated : nullptr);
  fitsfile* f = reader.File();
  int* st = reader.Status();
  int hdus = 0;
  fits_get_num_hdus(f, &hdus, st);
  reader.Check();
  bool found = false;
  // HDUs count from 1. The loop ends without another move, so the table found stays the current
  // HDU for the calls that follow.
  for (int i = 1; i <= hdus && !found; ++i) {
    int type = 0;
    fits_movabs_hdu(f, i, &type, st);
    reader.Check();
    found = type == BINARY_TBL || type == ASCII_TBL;
  }
  if (!found) FailOn(path, "no table in the FITS file");
  std::array<int, 4> col{};
  for (std::size_t c = 0; c < 4; ++c) {
    // These characters are wildcards to fits_get_colnum, which could then choose a column of
    // another name.
    if (columns[c].find_first_of("*?#") != std::string::npos)
      FailOn(path, "no column " + Quoted(columns[c]));
    fits_get_colnum(f, CASEINSEN, const_cast<char*>(columns[c].c_str()), &col[c], st);
    if (*st) {
      *st = 0;
      fits_clear_errmsg();
      FailOn(path, "no column " + Quoted(columns[c]) + " in the table");
    }
  }
  // The identifier column, the first of these names the table has.
  int id_col = 0;
  int id_type = 0;
  long id_width = 0;
  CatalogIdKind id_kind = CatalogIdKind::None;
  for (const char* name : {"source_id", "HIP", "TYC", "ID"}) {
    if (id_col) break;
    fits_get_colnum(f, CASEINSEN, const_cast<char*>(name), &id_col, st);
    // A name the table lacks is no error here. The status has to be cleared, or the search for the
    // next name would do nothing.
    if (*st) {
      *st = 0;
      id_col = 0;
      fits_clear_errmsg();
      continue;
    }
    long repeat = 0;
    fits_get_coltype(f, id_col, &id_type, &repeat, &id_width, st);
    reader.Check();
    // For text the repeat count is the number of characters, so it says nothing about arrays. A
    // numeric column with a count of 3 holds three values a row and is passed over, and the next
    // name is tried.
    if (id_type != TSTRING && repeat != 1) {
      id_col = 0;  // an array: no identifier
      continue;
    }
    id_kind = std::string_view(name) == "HIP"   ? CatalogIdKind::Hip
              : std::string_view(name) == "TYC" ? CatalogIdKind::Tyc
                                                : CatalogIdKind::None;
  }
  const bool text_ids = id_col && id_type == TSTRING;
  LONGLONG rows = 0;
  fits_get_num_rowsll(f, &rows, st);
  reader.Check();
  StarTable table;
  TableRows collect(table, fov, budget, path, id_col != 0, id_kind);
  constexpr LONGLONG kRows = 65536;
  std::array<std::vector<double>, 4> v;
  std::vector<LONGLONG> numbers;
  std::vector<char> texts;
  std::vector<char*> text_at;
  // Undefined values in the four columns arrive as NaN, which no real measurement can be mistaken
  // for.
  double null = std::numeric_limits<double>::quiet_NaN();
  ProgressBar bar("read");
  // Rows count from 1. With 100000 rows the first batch is 1 to 65536 and the second starts at
  // 65537 with the remaining 34464.
  for (LONGLONG first = 1; first <= rows; first += kRows) {
    const LONGLONG n = std::min(kRows, rows - first + 1);
    const auto count = static_cast<std::size_t>(n);
    for (std::size_t c = 0; c < 4; ++c) {
      v[c].resize(count);
      int any = 0;
      fits_read_col(f, TDOUBLE, col[c], first, 1, n, &null, v[c].data(), &any, st);
      reader.Check();
    }
    if (id_col) {
      int any = 0;
      if (text_ids) {
        // cfitsio wants an array of pointers, one for each text, with room for the closing NUL.
        // All texts share one block, and the pointers are set anew for each batch because assign
        // may have moved it.
        const auto width = static_cast<std::size_t>(std::max(1L, id_width)) + 1;
        texts.assign(count * width, '\0');
        text_at.resize(count);
        for (std::size_t k = 0; k < count; ++k) text_at[k] = texts.data() + k * width;
        char empty[] = "";
        fits_read_col(f, TSTRING, id_col, first, 1, n, empty, text_at.data(), &any, st);
      } else {
        numbers.resize(count);
        LONGLONG none = 0;
        fits_read_col(f, TLONGLONG, id_col, first, 1, n, &none, numbers.data(), &any, st);
      }
      reader.Check();
    }
    for (std::size_t k = 0; k < count; ++k) {
      // Declared outside the branch because `id` is only a view: the digits must live until Row
      // has returned.
      std::string number;
      std::string_view id;
      if (text_ids) {
        id = text_at[k];
        while (!id.empty() && id.back() == ' ') id.remove_suffix(1);
      } else if (id_col) {
        number = std::to_string(numbers[k]);
        id = number;
      }
      collect.Row({v[0][k], v[1][k], v[2][k], v[3][k]}, id);
    }
    bar.Update(static_cast<std::uint64_t>(first + n - 1), static_cast<std::uint64_t>(rows));
  }
  collect.Finish();
  return table;
}

// The arguments apply by kind: a star data file is loaded whole, whatever `columns` and `fov` say,
// and `extra` and `catalog_values` reach only the catalogue scan after the switch.
StarTable ReadInput(const std::string& path, const TableColumns& columns, const FieldOfView& fov,
                    const MemoryBudget& budget, const std::vector<const CatalogColumnInfo*>& extra,
                    bool catalog_values) {
  switch (InputKindOf(path)) {
    case InputKind::StarFile:
      return LoadStarFileTable(path, budget);
    case InputKind::CsvTable:
      return ReadCsvTable(path, columns, fov, budget);
    case InputKind::FitsTable:
      return ReadFitsTable(path, columns, fov, budget);
    case InputKind::VoTable:
      return ReadVoTable(path, columns, fov, budget);
    case InputKind::Ecsv:
      return ReadEcsvTable(path, columns, fov, budget);
    case InputKind::Unknown:
      FailOn(path,
             "not a catalogue or table (expected a HIPPARCOS or TYCHO main catalogue, a CSV, TSV, "
             "ECSV, FITS or VOTable table, plain or gzip, or a star data file)");
    case InputKind::Catalog:
      break;
  }
  return ScanCatalogTable(path, fov, budget, extra, catalog_values);
}

namespace {

// The identifiers the stars carry, as a column of their own.
void IdsIntoColumn(StarTable& table) {
  if (!table.StarIds) return;
  // One buffer long enough for the longest identifier, used again for each star.
  std::string text(MaxIdSize(table), '\0');
  std::size_t i = 0;
  table.Stars.ForEach([&](const TStar& star) {
    table.Ids.PushBack({text.data(), CopyId(table, star, i++, text.data())});
  });
  // Cleared last, since MaxIdSize and CopyId are given the table while its identifiers are still
  // in the stars.
  table.StarIds = false;
}

// Moves the stars of `more` after those of `into`.
void AppendTable(StarTable& into, StarTable&& more) {
  // An input without stars adds only its count of skipped rows; its columns and identifier kind
  // must not affect the result.
  if (more.Stars.Empty()) {
    into.Skipped += more.Skipped;
    return;
  }
  // Done while both lists still have their own sizes, which tell how many rows each side's columns
  // cover.
  AppendCatalogColumns(into.Catalog, into.Stars.Size(), std::move(more.Catalog), more.Stars.Size());
  const bool into_ids = HasIds(into);
  const bool more_ids = HasIds(more);
  // The first input with stars sets the form of the identifiers; before it there is nothing to
  // agree with.
  if (into.Stars.Empty()) {
    into.IdKind = more.IdKind;
    into.StarIds = more.StarIds;
  } else if (!into_ids || !more_ids || into.IdKind != more.IdKind) {
    into.IdKind = CatalogIdKind::None;  // mixed, or some blank
  }
  // Identifiers can stay in the stars only if both sides keep them there. Otherwise both move to
  // the Ids column, which must then hold one entry for each star: three stars with identifiers
  // joined to two without get two blanks, five entries in all.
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

// Reads several inputs as one table. A single path goes straight to ReadInput, so a star data file
// is accepted alone but refused among others. No paths at all give an empty table.
StarTable ReadInputs(const std::vector<std::string>& paths, const TableColumns& columns,
                     const FieldOfView& fov, const MemoryBudget& budget,
                     const std::vector<const CatalogColumnInfo*>& extra, bool catalog_values) {
  if (paths.size() == 1) return ReadInput(paths[0], columns, fov, budget, extra, catalog_values);
  StarTable table;
  table.View = fov;
  table.Stars.BeginStarList();
  table.Stars.DropListHeader();
  for (std::size_t i = 0; i < paths.size();) {
    // The budget left: what the stars read so far count against it.
    const MemoryBudget left(budget.Bytes() -
                            std::min(budget.Bytes(), table.Stars.Size() * kRecordCost));
    // Neighbouring CSV files are read in one call: for CSV, CSV, FITS the first round takes two
    // files and the second starts at index 2. A CSV file after the FITS one would begin a new
    // group, which keeps the stars in the order of the paths.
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
      more = ReadInput(paths[i], columns, fov, left, extra, catalog_values);
    }
    AppendTable(table, std::move(more));
    i = end;
  }
  return table;
}

}  // namespace slx
