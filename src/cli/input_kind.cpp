#include "cli/input_kind.h"

#include <sys/stat.h>

#include <memory>
#include <vector>

#include "cli/cli_error.h"
#include "cli/star_table.h"
#include "core/byte_source.h"
#include "core/float48.h"
#include "core/io_error.h"
#include "core/star_file_format.h"

namespace slx {
namespace {

// Enough for the first lines of any of the kinds, and for a gzip stream's first block.
constexpr std::size_t kHeadBytes = 16u << 10;

bool StartsWith(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }

std::string_view FirstLine(std::string_view head) {
  const std::size_t end = head.find('\n');
  std::string_view line = head.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The catalogues' separators stand at fixed positions (from 1) on every line.
bool InCatalogLayout(std::string_view line) {
  static constexpr std::size_t kBars[] = {2, 15, 17, 29, 41, 47, 49, 51, 64};
  if (line.size() < 64 || (line[0] != 'H' && line[0] != 'T')) return false;
  for (std::size_t at : kBars)
    if (line[at - 1] != '|') return false;
  return true;
}

bool IsText(std::string_view s) {
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// The header of a star data file: five 6-byte reals that make a field the viewer could save.
bool StarFileHeader(std::string_view head, std::uint64_t size) {
  if (head.size() < kHeaderSize || size < kHeaderSize) return false;
  double v[5];
  for (std::size_t i = 0; i < 5; ++i)
    v[i] = DecodeFloat48(reinterpret_cast<const std::uint8_t*>(head.data()) + 6 * i);
  return v[0] >= 0 && v[0] < v[1] && v[1] <= 360 && v[2] >= -90 && v[2] < v[3] && v[3] <= 90 &&
         v[4] >= -2 && v[4] <= 20 && (size - kHeaderSize) % kBlockSize == 0;
}

std::string ReadHead(ByteSource& source) {
  std::string head(kHeadBytes, '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    const std::size_t n =
        source.Read(reinterpret_cast<std::uint8_t*>(head.data()) + got, head.size() - got);
    if (n == 0) break;
    got += n;
  }
  head.resize(got);
  return head;
}

// A catalogue's first line tells which one it is.
bool TychoHead(std::string_view head) {
  if (StartsWith(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
  return StartsWith(head, "T");
}

InputKind KindByName(const std::string& path) {
  std::string ext = LowerExtension(path);
  if (ext == ".gz") ext = LowerExtension(std::string_view(path).substr(0, path.size() - 3));
  if (ext == ".slx") return InputKind::StarFile;
  if (ext == ".csv" || ext == ".tsv") return InputKind::CsvTable;
  if (ext == ".fits" || ext == ".fit" || ext == ".fts") return InputKind::FitsTable;
  if (ext == ".vot" || ext == ".xml") return InputKind::VoTable;
  if (ext == ".ecsv") return InputKind::Ecsv;
  return InputKind::Catalog;
}

}  // namespace

InputKind KindOfHead(std::string_view head, const std::string& path, std::uint64_t size) {
  if (StartsWith(head, "SIMPLE  =")) return InputKind::FitsTable;
  std::string_view text = head;
  if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  if (StartsWith(text, "# %ECSV")) return InputKind::Ecsv;
  std::string_view lead = text;
  while (!lead.empty() && (lead.front() == ' ' || lead.front() == '\t' || lead.front() == '\r' ||
                           lead.front() == '\n'))
    lead.remove_prefix(1);
  if (StartsWith(lead, "<?xml") || StartsWith(lead, "<VOTABLE")) return InputKind::VoTable;
  if (InCatalogLayout(FirstLine(text))) return InputKind::Catalog;
  // A star data file's reals hold control bytes; a name it was saved under counts too.
  if (LowerExtension(path) == ".slx" || StarFileHeader(head, size)) return InputKind::StarFile;
  const std::string_view first = FirstLine(text);
  if (IsText(first) && first.find_first_of(",\t") != std::string_view::npos)
    return InputKind::CsvTable;
  return InputKind::Unknown;
}

InputType DetectInput(const std::string& path) {
  InputType type;
  try {
    UniqueFd fd = OpenRegularFile(path);
    struct stat st {};
    const std::uint64_t size =
        ::fstat(fd.Get(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    auto file = std::make_unique<FileSource>(std::move(fd), path);
    std::string head = ReadHead(*file);
    type.Opened = true;
    if (head.size() >= 2 && head[0] == '\x1f' && head[1] == '\x8b') {
      type.Gzip = true;
      auto again = std::make_unique<FileSource>(OpenRegularFile(path), path);
      GzipSource text(std::move(again), path);
      bool damaged = false;
      try {
        head = ReadHead(text);
      } catch (const IoError& e) {
        // A stream cut short still shows its start; the reader says what is wrong with it.
        damaged = e.Damaged;
      }
      // The inflated size is not known: no star data file test on it.
      const std::string inner =
          LowerExtension(path) == ".gz" ? path.substr(0, path.size() - 3) : path;
      type.Kind = KindOfHead(head, inner, 1);
      type.Tycho = type.Kind == InputKind::Catalog && TychoHead(head);
      // Too little inflates to tell what it is: the damage is the reason.
      if (type.Kind == InputKind::Unknown && damaged) FailOn(path, kDamagedText);
      if (type.Kind == InputKind::StarFile) type.Kind = InputKind::Unknown;
      return type;
    }
    type.Kind = KindOfHead(head, path, size);
    type.Tycho = type.Kind == InputKind::Catalog && TychoHead(head);
  } catch (const IoError&) {
    type.Kind = KindByName(path);
  }
  return type;
}

std::string_view InputKindText(InputKind kind) {
  switch (kind) {
    case InputKind::Catalog:
      return "a HIPPARCOS or TYCHO catalogue";
    case InputKind::StarFile:
      return "a star data file";
    case InputKind::CsvTable:
      return "a CSV or TSV table";
    case InputKind::FitsTable:
      return "a FITS file";
    case InputKind::VoTable:
      return "a VOTable";
    case InputKind::Ecsv:
      return "an ECSV table";
    case InputKind::Unknown:
      break;
  }
  return "none of the files the tools read";
}

}  // namespace slx
