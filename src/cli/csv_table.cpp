#include "cli/csv_table.h"

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <span>

#include "cli/cli_error.h"
#include "cli/message_text.h"
#include "cli/progress.h"
#include "core/ascii_text.h"
#include "core/byte_source.h"
#include "core/io_error.h"
#include "core/ordered_pieces.h"
#include "core/piece_stars.h"
#include "core/star_selection.h"
#include "core/worker_pool.h"

namespace slx {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The names an identifier column goes by, in the order they are looked for; the tools' own tables
// name theirs HIP, TYC or ID.
constexpr std::string_view kIdNames[] = {"source_id", "HIP", "TYC", "ID"};
// Stream pieces are read in blocks of this size.
constexpr std::size_t kStreamBlock = std::size_t{1} << 20;
constexpr std::string_view kLongLine = "is longer than 1 MiB";

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// One cell of a line: its text between the quotes when quoted; `Escaped` when that text holds
// doubled quotes, which Unquote makes single.
struct Cell {
  std::string_view Text;
  bool Escaped = false;
  bool Malformed = false;  // text after the closing quote: Text is the whole cell
};

std::string Unquote(const Cell& c) {
  std::string s(c.Text);
  if (!c.Escaped || c.Malformed) return s;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') ++i;
  }
  return out;
}

// Cuts `line` into cells, calling take(index, cell) for each until it returns false.
template <typename Take>
void SplitCells(std::string_view line, char sep, Take&& take) {
  const char* p = line.data();
  const char* const end = p + line.size();
  for (std::size_t index = 0;; ++index) {
    Cell cell;
    const char* q = p;
    while (q < end && (*q == ' ' || *q == '\t') && *q != sep) ++q;
    if (q < end && *q == '"') {
      const char* start = ++q;
      for (;;) {
        q = static_cast<const char*>(std::memchr(q, '"', static_cast<std::size_t>(end - q)));
        if (!q) {  // an unclosed quote runs to the line's end
          q = end;
          break;
        }
        if (q + 1 < end && q[1] == '"') {
          cell.Escaped = true;
          q += 2;
          continue;
        }
        break;
      }
      cell.Text = std::string_view(start, static_cast<std::size_t>(q - start));
      if (q < end) ++q;  // the closing quote
      // Only blanks may follow the closing quote.
      while (q < end && *q != sep) {
        if (*q != ' ' && *q != '\t') cell.Malformed = true;
        ++q;
      }
      if (cell.Malformed) cell.Text = std::string_view(p, static_cast<std::size_t>(q - p));
    } else {
      while (q < end && *q != sep) ++q;
      cell.Text = std::string_view(p, static_cast<std::size_t>(q - p));
    }
    if (!take(index, cell) || q >= end) return;
    p = q + 1;
  }
}

// A C locale for strtod: numbers never go through the user's locale.
locale_t CLocale() {
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// A plain decimal ("-12.34567890") of at most 19 digits whose digits make an integer of at most
// 2^53 and that has at most 22 of them after the point: that integer and the power of ten are
// exact doubles, and one division rounds as the decimal's own correct rounding does, so the result
// is std::from_chars' to the bit, at a fraction of its cost. False for anything else.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool FastDecimal(std::string_view s, double& v) {
  const char* p = s.data();
  const char* const end = p + s.size();
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  std::uint64_t m = 0;
  int digits = 0;
  int after_point = 0;
  bool point = false;
  for (; p < end; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      if (++digits > 19) return false;
      m = m * 10 + static_cast<std::uint64_t>(c - '0');
      after_point += point ? 1 : 0;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits == 0 || m > (std::uint64_t{1} << 53) || after_point > 22) return false;
  const double d = static_cast<double>(m) / kPow10[after_point];
  v = negative ? -d : d;
  return true;
}

// Eight bytes from p, the first in the lowest.
std::uint64_t Load8(const char* p) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// Reads the decimal digits at p on into m (m * 10 + digit each; m wraps beyond 19 digits, which
// the caller refuses), eight at a time where the text goes on that far; returns how many.
[[gnu::always_inline]] inline std::size_t DecimalDigits(const char*& p, const char* const end,
                                                        std::uint64_t& m) {
  static constexpr std::uint64_t kTens[] = {1,      10,      100,      1000,     10000,
                                            100000, 1000000, 10000000, 100000000};
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  std::size_t count = 0;
  while (end - p >= 8) {
    const std::uint64_t w = Load8(p);
    // A byte is a digit when its high nibble is 3, and stays 3 with 6 added.
    const std::uint64_t other = ((w & (0xF0 * kOnes)) ^ (0x30 * kOnes)) |
                                (((w + 6 * kOnes) & (0xF0 * kOnes)) ^ (0x30 * kOnes));
    const std::size_t n = other == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(other)) / 8;
    if (n > 0) {
      // The n digits moved to the top bytes, the bytes below them zero; then folded in pairs.
      std::uint64_t d = (w - 0x30 * kOnes) << (8 * (8 - n));
      d = d * 10 + (d >> 8);
      d = (((d & 0x000000FF000000FF) * (100 + (1000000ull << 32))) +
           (((d >> 16) & 0x000000FF000000FF) * (1 + (10000ull << 32)))) >>
          32;
      m = m * kTens[n] + d;
      p += n;
      count += n;
    }
    if (n < 8) return count;
  }
  for (; p < end && static_cast<unsigned char>(*p - '0') < 10; ++p, ++count)
    m = m * 10 + static_cast<std::uint64_t>(*p - '0');
  return count;
}

// Where the unquoted cell at p ends: its separator, its line's LF, or `end`.
[[gnu::always_inline]] inline const char* CellEnd(const char* p, const char* const end, char sep) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  const std::uint64_t seps = kOnes * static_cast<unsigned char>(sep);
  const std::uint64_t lfs = kOnes * '\n';
  for (; end - p >= 8; p += 8) {
    const std::uint64_t w = Load8(p);
    // The lowest byte that equals sep or LF sets the lowest high bit (higher ones may be false).
    auto zero_bytes = [](std::uint64_t x) { return (x - kOnes) & ~x & (0x80 * kOnes); };
    const std::uint64_t hit = zero_bytes(w ^ seps) | zero_bytes(w ^ lfs);
    if (hit != 0) return p + std::countr_zero(hit) / 8;
  }
  while (p < end && *p != sep && *p != '\n') ++p;
  return p;
}

enum class ValueKind { Number, Null, NotANumber };

// A cell's value: Null for an empty cell or "null"; NotANumber for anything else that is no
// number. Beyond the doubles gives an infinity, below them 0 or a subnormal, as strtod does.
ValueKind CellValue(std::string_view text, double& v) {
  text = Trim(text);
  if (text.empty() || EqualNoCase(text, "null")) return ValueKind::Null;
  std::string_view digits = text;
  const bool plus = digits.front() == '+';
  if (plus) digits.remove_prefix(1);
  if (digits.empty() || (plus && digits.front() == '-')) return ValueKind::NotANumber;
  if (FastDecimal(digits, v)) return ValueKind::Number;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (r.ptr != digits.data() + digits.size()) return ValueKind::NotANumber;
  if (r.ec == std::errc::result_out_of_range) {
    const std::string copy(digits);
    v = ::strtod_l(copy.c_str(), nullptr, CLocale());
    return ValueKind::Number;
  }
  return r.ec == std::errc() ? ValueKind::Number : ValueKind::NotANumber;
}

// ---- One piece of a table: whole lines, parsed on a worker

struct PieceOut {
  std::vector<TStarList::Chunk> Chunks;
  IdColumn Ids;
  std::int64_t Kept = 0;
  std::uint64_t Skipped = 0;
  std::uint64_t Lines = 0;  // line ends in the piece's text (its rows and blank lines)
  bool Full = false;        // stopped collecting: more stars than the memory allows
  // The first bad row: its line, counted from the piece's first (1), and what is wrong with it.
  std::uint64_t ErrorLine = 0;
  std::string ErrorText;
  std::exception_ptr Failure;       // a read error
  std::optional<CsvLayout> Layout;  // a stream piece: the layout of its own header
  bool HeaderMissing = false;
};

// Collects a piece's stars in the thread's scratch list and hands them over in chunks of exactly
// the size they need.
class RowCollector {
 public:
  explicit RowCollector(PieceOut& out) : out_(out), scratch_(Scratch()) { scratch_.clear(); }
  ~RowCollector() { Finish(); }
  RowCollector(const RowCollector&) = delete;
  RowCollector& operator=(const RowCollector&) = delete;

  void Add(const TStar& star) {
    scratch_.push_back(star);
    ++out_.Kept;
    if (scratch_.size() == TStarList::kChunkCapacity) Finish();
  }
  void Finish() { MoveIntoExactChunk(scratch_, out_.Chunks); }

 private:
  static std::vector<TStar>& Scratch() {
    thread_local std::vector<TStar> scratch;
    if (scratch.capacity() < TStarList::kChunkCapacity) scratch.reserve(TStarList::kChunkCapacity);
    return scratch;
  }
  PieceOut& out_;
  std::vector<TStar>& scratch_;
};

// Stars collected by all pieces of a batch beyond what the merge already holds; past the limit
// the pieces stop, and the merge fails at the first that did. A piece adds its stars to the
// count `Batch` at a time and the rest at its end: one shared add per kept star, a cache line
// every thread writes, cost more than the parsing. So a piece may stop a batch late; whether
// the stars pass the limit is told exactly all the same, by the add that passes it.
struct Collecting {
  Collecting(std::int64_t limit, unsigned threads)
      : Limit(limit),
        Batch(std::clamp<std::int64_t>(limit / (16 * std::int64_t{threads}), 1, 256)) {}
  const std::int64_t Limit;
  const std::int64_t Batch;
  std::atomic<std::int64_t> Count{0};
};

class RowParser {
 public:
  RowParser(const CsvLayout& layout, const TableColumns& names, const FieldOfView& fov,
            PieceOut& out, Collecting& collecting)
      : layout_(layout),
        names_(names),
        fov_(fov),
        out_(out),
        collect_(out),
        collecting_(collecting) {
    last_ = *std::max_element(layout.At.begin(), layout.At.end());
    if (layout.IdAt) last_ = std::max(last_, *layout.IdAt);
    // The quick way needs each cell read for one thing only.
    roles_.assign(last_ + 1, kSkip);
    quick_ = true;
    auto give = [&](std::size_t at, std::uint8_t role) {
      if (roles_[at] != kSkip) quick_ = false;
      roles_[at] = role;
    };
    for (std::uint8_t c = 0; c < 4; ++c) give(layout.At[c], c);
    if (layout.IdAt) give(*layout.IdAt, kId);
  }
  RowParser(const RowParser&) = delete;
  RowParser& operator=(const RowParser&) = delete;
  ~RowParser() { Publish(); }  // the piece's last stars count too, however it ended

  // The lines of `text`; the last may lack its line end. False once the piece is done with (an
  // error, or the memory stop).
  bool Lines(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
      if (quick_) {
        Quick quick = Quick::Unsure;
        const char* const next = QuickRow(p, end, quick);
        if (quick == Quick::Stop) return false;
        if (quick == Quick::Read) {
          ++out_.Lines;
          p = next;
          continue;
        }
      }
      const char* nl =
          static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      const std::size_t n = static_cast<std::size_t>((nl ? nl : end) - p);
      std::string_view line(p, n);
      p += nl ? n + 1 : n;
      ++out_.Lines;
      if (line.size() > kMaxCsvLine) return Fail(std::string(kLongLine));
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!Row(line)) return false;
    }
    return true;
  }

  // The line after those read is longer than a line may be.
  void FailOnLongLine() {
    out_.ErrorLine = out_.Lines + 1;
    out_.ErrorText = kLongLine;
  }

 private:
  static constexpr std::uint8_t kSkip = 4;
  static constexpr std::uint8_t kId = 5;
  enum class Quick { Read, Stop, Unsure };

  // The usual row, from its line's start `p` in text that ends at `end`, in one pass: every cell
  // it needs unquoted and without blanks, each number a plain decimal that FastDecimal takes, or
  // empty. Sets `quick` to Read (and returns where the next line starts) or Stop; Unsure for
  // anything else (quotes, blanks, nulls, exponents, long numbers, a missing cell, a long line),
  // which Row then reads from the start and judges.
  const char* QuickRow(const char* p, const char* const end, Quick& quick) {
    const char* const line = p;
    const char sep = layout_.Separator;
    std::array<std::uint64_t, 4> mantissa{};
    std::array<std::size_t, 4> scale{};
    std::array<bool, 4> minus{};
    std::string_view id;
    const char* line_end = nullptr;  // its LF, or `end`
    // Whether the line ends at q (an LF, a CR LF, or the text's end): then line_end is set.
    auto ends_line = [&](const char* q) {
      if (q == end || *q == '\n') {
        line_end = q;
        return true;
      }
      if (*q == '\r' && q + 1 < end && q[1] == '\n') {
        line_end = q + 1;
        return true;
      }
      return false;
    };
    for (std::size_t index = 0; index <= last_; ++index) {
      const std::uint8_t role = roles_[index];
      const char* q = p;
      if (role < 4) {
        const bool negative = q < end && *q == '-';
        q += negative ? 1 : 0;
        std::uint64_t m = 0;
        std::size_t digits = DecimalDigits(q, end, m);
        std::size_t after_point = 0;
        const bool point = q < end && *q == '.';
        if (point) {
          ++q;
          after_point = DecimalDigits(q, end, m);
          digits += after_point;
        }
        if (digits == 0 && (negative || point)) return nullptr;  // "-" or "."
        if (digits > 19 || m > (std::uint64_t{1} << 53)) return nullptr;
        // An empty cell is a null: 0. Divided once the row is read, the four divisions at once.
        mantissa[role] = m;
        scale[role] = after_point;
        minus[role] = negative;
      } else if (role == kSkip && q < end && *q == '"') {
        // A quoted cell not read (Gaia's designation): its closing quote, then the separator.
        for (++q;; q += 2) {
          q = static_cast<const char*>(std::memchr(q, '"', static_cast<std::size_t>(end - q)));
          if (!q) return nullptr;
          if (q + 1 == end || q[1] != '"') break;
        }
        ++q;
      } else {
        q = CellEnd(q, end, sep);
        if (q != p && (*p == '"' || *p == ' ' || *p == '\t')) return nullptr;
        if (role == kId) {
          const char* id_end = q;
          if (q < end && *q == '\n' && id_end != p && id_end[-1] == '\r') --id_end;
          if (id_end != p && (id_end[-1] == ' ' || id_end[-1] == '\t' || id_end[-1] == '\r'))
            return nullptr;
          id = std::string_view(p, static_cast<std::size_t>(id_end - p));
        }
      }
      if (q < end && *q == sep) {
        p = q + 1;
        if (index == last_) {
          const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
          line_end = nl ? static_cast<const char*>(nl) : end;
        }
      } else if (!ends_line(q) || index < last_) {
        return nullptr;
      }
    }
    if (static_cast<std::size_t>(line_end - line) > kMaxCsvLine) return nullptr;
    auto value = [&](std::size_t c) {
      const double d = static_cast<double>(mantissa[c]) / kPow10[scale[c]];
      return minus[c] ? -d : d;
    };
    quick = Quick::Read;
    const char* const next = line_end == end ? end : line_end + 1;
    // The magnitude and the declination first: each half of a field across 0 h asks for both,
    // and most rows fail on one of them before the other values are divided.
    const double magnitude = value(3);
    if (!BrightEnough(magnitude, fov_)) return next;
    const double dec = value(1);
    if (!InsideDec(dec, fov_)) return next;
    const TStar star(value(0), dec, value(2), magnitude);
    if (InsideToolField(star, fov_) && !Collect(star, id)) quick = Quick::Stop;
    return next;
  }

  // A star the field takes, and its identifier; false at the memory stop.
  bool Collect(const TStar& star, std::string_view id) {
    if (++unpublished_ >= collecting_.Batch && !Publish()) return false;
    collect_.Add(star);
    if (layout_.IdAt) out_.Ids.PushBack(id);
    return true;
  }
  // Adds the stars counted since the last call to the shared count; false, the piece full, when
  // that passes the limit.
  bool Publish() {
    const std::int64_t n = std::exchange(unpublished_, 0);
    if (n == 0) return true;
    if (collecting_.Count.fetch_add(n, std::memory_order_relaxed) + n <= collecting_.Limit)
      return true;
    out_.Full = true;
    return false;
  }
  bool Fail(std::string text) {
    out_.ErrorLine = out_.Lines;
    out_.ErrorText = std::move(text);
    return false;
  }

  bool Row(std::string_view line) {
    if (Trim(line).empty()) return true;
    std::array<Cell, 4> value_cells{};
    std::array<bool, 4> found{};
    Cell id_cell;
    bool id_found = false;
    SplitCells(line, layout_.Separator, [&](std::size_t index, const Cell& cell) {
      for (std::size_t c = 0; c < 4; ++c) {
        if (layout_.At[c] == index) {
          value_cells[c] = cell;
          found[c] = true;
        }
      }
      if (layout_.IdAt && *layout_.IdAt == index) {
        id_cell = cell;
        id_found = true;
      }
      return index < last_;
    });
    std::array<double, 4> v{};
    bool finite = true;
    for (std::size_t c = 0; c < 4; ++c) {
      if (!found[c]) return Fail("has no column " + Quoted(names_[c]));
      const Cell& cell = value_cells[c];
      const ValueKind kind =
          cell.Escaped || cell.Malformed ? ValueKind::NotANumber : CellValue(cell.Text, v[c]);
      switch (kind) {
        case ValueKind::Null:
          v[c] = 0;
          break;
        case ValueKind::NotANumber:
          return Fail("column " + Quoted(names_[c]) + ": " + Quoted(Unquote(cell)) +
                      " is no number");
        case ValueKind::Number:
          // A nan parallax or magnitude is a null, as pandas writes one; a position that is not
          // finite is no place at all.
          if (std::isnan(v[c]) && c >= 2) v[c] = 0;
          if (!std::isfinite(v[c])) finite = false;
          break;
      }
    }
    if (!finite) {
      ++out_.Skipped;
      return true;
    }
    const TStar star(v[0], v[1], v[2], v[3]);
    if (!InsideToolField(star, fov_)) return true;
    if (layout_.IdAt && !id_found) return Fail("has no identifier column");
    if (id_cell.Escaped || id_cell.Malformed) return Collect(star, Unquote(id_cell));
    return Collect(star, Trim(id_cell.Text));
  }

  const CsvLayout& layout_;
  const TableColumns& names_;
  const FieldOfView& fov_;
  PieceOut& out_;
  RowCollector collect_;
  Collecting& collecting_;
  std::int64_t unpublished_ = 0;     // stars kept or being kept, not yet in the shared count
  std::size_t last_ = 0;             // the last cell a row needs
  std::vector<std::uint8_t> roles_;  // of each cell up to last_: a value's index, kId or kSkip
  bool quick_ = false;
};

}  // namespace

CsvLayout CsvLayoutOf(std::string_view header, const std::string& path,
                      const TableColumns& columns) {
  if (header.starts_with(kByteOrderMark)) header.remove_prefix(kByteOrderMark.size());
  CsvLayout layout;
  const bool tabs =
      header.find('\t') != std::string_view::npos && header.find(',') == std::string_view::npos;
  layout.Separator = tabs ? '\t' : ',';
  std::vector<std::string> names;
  SplitCells(header, layout.Separator, [&](std::size_t, const Cell& cell) {
    names.push_back(std::string(Trim(Unquote(cell))));
    return true;
  });
  layout.Columns = names.size();
  // A name matches exactly, or else without regard to case; two columns that match alike leave
  // no way to tell which is meant.
  auto find = [&](std::string_view wanted, bool required) -> std::optional<std::size_t> {
    for (const bool exact : {true, false}) {
      std::optional<std::size_t> at;
      for (std::size_t k = 0; k < names.size(); ++k) {
        if (exact ? names[k] != wanted : !EqualNoCase(names[k], wanted)) continue;
        if (at)
          FailOn(path, "two columns are named " + Quoted(names[k]) + " (" +
                           std::to_string(*at + 1) + " and " + std::to_string(k + 1) +
                           ") in line 1");
        at = k;
      }
      if (at) return at;
    }
    if (required) FailOn(path, "no column " + Quoted(wanted) + " in line 1");
    return std::nullopt;
  };
  for (std::size_t c = 0; c < 4; ++c) layout.At[c] = *find(columns[c], true);
  for (std::string_view id : kIdNames) {
    if (const std::optional<std::size_t> at = find(id, false)) {
      layout.IdAt = at;
      layout.IdKind = EqualNoCase(id, "HIP")   ? CatalogIdKind::Hip
                      : EqualNoCase(id, "TYC") ? CatalogIdKind::Tyc
                                               : CatalogIdKind::None;
      break;
    }
  }
  return layout;
}

namespace {

// A range is read in blocks of this size.
constexpr std::size_t kRangeBlock = std::size_t{256} << 10;

// A thread's bytes for a range: one block and the line carried over from the block before. Its
// storage is kept from piece to piece and never zero-filled.
class LineBuffer {
 public:
  // Room for `n` bytes from the start, the first `keep` of them kept.
  char* Room(std::size_t keep, std::size_t n) {
    if (n > capacity_) {
      // Room at once for a block and the line carried before it, which is short but for the
      // rare long line: the pages never written are never given memory.
      const std::size_t grown = std::max({n, 2 * capacity_, 2 * kRangeBlock});
      std::unique_ptr<char[]> more = std::make_unique_for_overwrite<char[]>(grown);
      if (keep > 0) std::memcpy(more.get(), data_.get(), keep);
      data_ = std::move(more);
      capacity_ = grown;
    }
    return data_.get();
  }
  char* Data() { return data_.get(); }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
};

// One input of the read: its descriptor, and for a plain file split into ranges the layout of
// its header and where the rows begin.
struct Input {
  std::string Path;
  UniqueFd Fd;
  std::uint64_t Size = 0;
  bool Stream = false;  // read from its start by one piece (gzip, small, or not seekable)
  bool Gzip = false;
  bool Inflated = false;  // gzip inflated on the calling thread into pieces of whole lines
  std::optional<CsvLayout> Layout;
  std::uint64_t RowsBegin = 0;
  std::uint64_t LinesSoFar = 1;  // of the merge: lines before the next piece's first (header)
};

// One piece of the read: what to make, and what was made of it.
struct Slot {
  enum class Kind { Range, Stream, Text, Failed };
  Kind What = Kind::Range;
  std::size_t InputIndex = 0;
  std::uint64_t Lo = 0, Hi = 0;       // a range of a plain file
  std::unique_ptr<LineBuffer> Text;   // whole lines of an inflated input, from Begin
  std::size_t Begin = 0, Length = 0;  // of those lines in Text
  std::uint64_t DoneBytes = 0;        // of all inputs, once this piece is merged
  PieceOut Out;
};

bool StartsAsGzip(int fd) {
  unsigned char magic[2] = {};
  const ssize_t n = ::pread(fd, magic, 2, 0);
  return n == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
}

// The header line of a plain file and where the line after it begins.
std::string HeaderOf(const Input& in, std::uint64_t& rows_begin) {
  std::string header;
  std::uint64_t pos = 0;
  std::vector<char> buf(64u << 10);
  while (pos < in.Size) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), in.Size - pos));
    PReadExact(in.Fd.Get(), buf.data(), n, pos, in.Path);
    const char* nl = static_cast<const char*>(std::memchr(buf.data(), '\n', n));
    const std::size_t take = nl ? static_cast<std::size_t>(nl - buf.data()) : n;
    header.append(buf.data(), take);
    if (header.size() > kMaxCsvLine) FailOn(in.Path, "line 1 is longer than 1 MiB: no table");
    pos += take;
    if (nl) {
      rows_begin = pos + 1;
      if (!header.empty() && header.back() == '\r') header.pop_back();
      return header;
    }
  }
  rows_begin = in.Size;
  return header;
}

// Takes the lines of `lines` up to the header, the first line that is not blank, and counts them
// in `lines_read`: the header line, or nullopt when `lines` ends first. A header longer than a
// line may be is nullopt with `too_long` set.
std::optional<std::string_view> TakeHeader(std::string_view& lines, std::uint64_t& lines_read,
                                           bool& too_long) {
  while (!lines.empty()) {
    const std::size_t nl = lines.find('\n');
    std::string_view line = lines.substr(0, nl);
    lines.remove_prefix(nl == std::string_view::npos ? lines.size() : nl + 1);
    ++lines_read;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view bare = line;
    if (lines_read == 1 && bare.starts_with(kByteOrderMark))
      bare.remove_prefix(kByteOrderMark.size());
    if (Trim(bare).empty()) continue;
    too_long = line.size() > kMaxCsvLine;
    if (too_long) return std::nullopt;
    return line;
  }
  return std::nullopt;
}

class TableRead {
 public:
  TableRead(const TableColumns& columns, const FieldOfView& fov) : columns_(columns), fov_(fov) {}

  // The lines that start in [lo, hi) of a plain file, the last one read on past hi to its end.
  // Read in blocks small enough to be parsed while they are still in the core's cache, so a
  // thread holds one block and at most one line carried over, whatever the piece's size.
  void Range(const Input& in, std::uint64_t lo, std::uint64_t hi, PieceOut& out,
             Collecting& collecting, LineBuffer& buf) const {
    std::uint64_t base = lo;  // the file offset of buf's first byte, a line start
    std::size_t held = 0;     // bytes in buf
    auto read_block = [&] {
      const std::uint64_t pos = base + held;
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(kRangeBlock, in.Size - pos));
      PReadExact(in.Fd.Get(), buf.Room(held, held + n) + held, n, pos, in.Path);
      held += n;
    };
    if (lo > in.RowsBegin) {
      // The first line start: just after a line end at lo - 1 or later.
      for (base = lo - 1; base < hi; base += held, held = 0) {
        read_block();
        if (const void* nl = std::memchr(buf.Data(), '\n', held)) {
          const std::size_t skip =
              static_cast<std::size_t>(static_cast<const char*>(nl) - buf.Data()) + 1;
          base += skip;
          held -= skip;
          std::memmove(buf.Data(), buf.Data() + skip, held);
          break;
        }
      }
      if (base >= hi) return;
    }
    RowParser parser(*in.Layout, columns_, fov_, out, collecting);
    for (;;) {
      if (base + held < in.Size) read_block();
      const bool ended = base + held == in.Size;
      const char* const text = buf.Data();
      // Whole lines, up to the end of the one that holds the piece's last byte.
      std::size_t take = 0;
      bool last = ended;
      const std::uint64_t to_hi = hi - base;
      if (to_hi <= held) {
        const void* nl = std::memchr(text + to_hi - 1, '\n', held - (to_hi - 1));
        if (nl) {
          take = static_cast<std::size_t>(static_cast<const char*>(nl) - text) + 1;
          last = true;
        }
      }
      if (take == 0) {
        if (ended) {
          take = held;
        } else if (const void* nl = ::memrchr(text, '\n', held)) {
          take = static_cast<std::size_t>(static_cast<const char*>(nl) - text) + 1;
        }
      }
      if (!parser.Lines(std::string_view(text, take)) || last) return;
      held -= take;
      base += take;
      std::memmove(buf.Data(), text + take, held);
      // The line being read is already longer than a line may be.
      if (held > kMaxCsvLine) return parser.FailOnLongLine();
    }
  }

  // Whole lines of an inflated input, its header read already.
  void Text(const Input& in, std::string_view lines, PieceOut& out, Collecting& collecting) const {
    RowParser(*in.Layout, columns_, fov_, out, collecting).Lines(lines);
  }

  // A whole table from its first byte: its header (the first line that is not blank), then its
  // rows, in blocks.
  void Stream(ByteSource& source, const std::string& path, PieceOut& out,
              Collecting& collecting) const {
    std::string text;
    std::vector<std::uint8_t> block(kStreamBlock);
    std::optional<RowParser> parser;
    for (bool ended = false; !ended;) {
      const std::size_t got = source.Read(block.data(), block.size());
      ended = got == 0;
      text.append(reinterpret_cast<const char*>(block.data()), got);
      // Whole lines only, until the text has ended.
      std::size_t cut = text.size();
      if (!ended) {
        const std::size_t nl = text.rfind('\n');
        cut = nl == std::string::npos ? 0 : nl + 1;
      }
      std::string_view lines(text.data(), cut);
      if (!parser) {
        bool too_long = false;
        const std::optional<std::string_view> header = TakeHeader(lines, out.Lines, too_long);
        if (too_long) {
          out.ErrorLine = out.Lines;
          out.ErrorText = kLongLine;
          return;
        }
        if (header) {
          out.Layout = CsvLayoutOf(*header, path, columns_);
          parser.emplace(*out.Layout, columns_, fov_, out, collecting);
        }
      }
      if (parser && !parser->Lines(lines)) return;
      text.erase(0, cut);
      // The line being read is already longer than a line may be.
      if (text.size() > kMaxCsvLine) {
        out.ErrorLine = out.Lines + 1;
        out.ErrorText = kLongLine;
        return;
      }
    }
    if (!parser) out.HeaderMissing = true;
  }

 private:
  const TableColumns& columns_;
  const FieldOfView& fov_;
};

[[noreturn]] void FailOnMemory(const std::string& path, std::uint64_t kept) {
  FailOn(path, "not enough memory for the stars of the field (the memory test failed after " +
                   std::to_string(kept) + " stars; see SIDERALUX_MEMORY_LIMIT)");
}

// Puts the pieces' rows into the table in order: the first failure in the files' order is the
// one told.
class Merge {
 public:
  explicit Merge(const FieldOfView& fov) {
    table_.View = fov;
    table_.Stars.BeginStarList();
  }

  std::int64_t Room(const MemoryBudget& budget) const {
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(budget.RecordsThatFit(table_.Stars.RecordsHeld()), INT64_MAX));
  }

  // `lines_before`: lines of the file before the piece's first (0 for a stream piece, which
  // counts its own); grows by the piece's lines.
  void Add(PieceOut& out, const std::string& path, std::uint64_t& lines_before,
           const CsvLayout* range_layout) {
    if (out.Failure) {
      try {
        std::rethrow_exception(out.Failure);
      } catch (const IoError& e) {
        FailOnIo(e, path);
      }
    }
    if (out.HeaderMissing) FailOn(path, "no header line of column names");
    if (!out.ErrorText.empty()) {
      const bool cell = out.ErrorText.starts_with("column");
      FailOn(path, "line " + std::to_string(lines_before + out.ErrorLine) + (cell ? ", " : " ") +
                       out.ErrorText);
    }
    if (out.Full) FailOnMemory(path, table_.Stars.Size());
    lines_before += out.Lines;
    const CsvLayout& layout = range_layout ? *range_layout : *out.Layout;
    table_.Skipped += out.Skipped;
    if (out.Kept == 0) return;
    const bool with_ids = layout.IdAt.has_value();
    // Tables with and without identifiers: a blank one for each star without.
    if (with_ids && table_.Ids.Empty())
      for (std::size_t s = 0; s < table_.Stars.Size(); ++s) table_.Ids.PushBack("");
    if (!with_ids && !table_.Ids.Empty())
      for (std::int64_t s = 0; s < out.Kept; ++s) out.Ids.PushBack("");
    table_.Stars.AppendChunks(std::move(out.Chunks));
    table_.Ids.Append(std::move(out.Ids));
    if (with_ids) {
      table_.IdKind =
          first_ids_ || table_.IdKind == layout.IdKind ? layout.IdKind : CatalogIdKind::None;
      first_ids_ = false;
    }
  }

  StarTable Finish() {
    table_.Stars.DropListHeader();
    return std::move(table_);
  }

 private:
  StarTable table_;
  bool first_ids_ = true;
};

}  // namespace

namespace {

// Inflated text is handed to the workers in pieces of this much. A gzip input of more than
// kInflatedBytes is inflated on the calling thread while the workers parse, when there are at most
// kInflatedInputs of them: more go faster each on a thread of its own.
constexpr std::size_t kTextPiece = std::size_t{256} << 10;
constexpr std::uint64_t kInflatedBytes = std::uint64_t{256} << 10;
constexpr std::size_t kInflatedInputs = 3;

// The text of a gzip input in pieces of whole lines, inflated on the calling thread.
class InflatedText {
 public:
  explicit InflatedText(const Input& in)
      : source_(std::make_unique<FileSource>(in.Fd.Get(), 0, in.Path), in.Path) {}

  // The next lines into `buf`, from its start: their length, 0 at the text's end or when the line
  // being read is longer than a line may be (LongLine). The last line may lack its line end.
  std::size_t Next(LineBuffer& buf) {
    while (!ended_) {
      char* const text = buf.Room(0, carry_.size() + kTextPiece);
      std::memcpy(text, carry_.data(), carry_.size());
      const std::size_t got =
          source_.Read(reinterpret_cast<std::uint8_t*>(text + carry_.size()), kTextPiece);
      ended_ = got < kTextPiece;
      const std::size_t held = carry_.size() + got;
      std::size_t take = held;
      if (!ended_) {
        const void* nl = ::memrchr(text, '\n', held);
        take = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text) + 1 : 0;
      }
      carry_.assign(text + take, held - take);
      if (take > 0) return take;
      if (carry_.size() > kMaxCsvLine) {
        long_line_ = true;
        return 0;
      }
    }
    return 0;
  }
  bool LongLine() const { return long_line_; }
  std::uint64_t CompressedBytesRead() const { return source_.CompressedBytesRead(); }

 private:
  GzipSource source_;
  std::string carry_;  // the start of a line whose end is not inflated yet
  bool ended_ = false;
  bool long_line_ = false;
};

}  // namespace

StarTable ReadCsvTables(const std::vector<std::string>& paths, const TableColumns& columns,
                        const FieldOfView& fov, const MemoryBudget& budget) {
  std::vector<Input> inputs(paths.size());
  std::uint64_t total_bytes = 0;
  std::size_t large_gzip = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    Input& in = inputs[i];
    in.Path = paths[i];
    try {
      in.Fd = OpenRegularFile(in.Path);
      struct stat st {};
      if (::fstat(in.Fd.Get(), &st) != 0) ThrowIoError(errno, in.Path, "cannot stat");
      in.Size = static_cast<std::uint64_t>(st.st_size);
      in.Gzip = StartsAsGzip(in.Fd.Get());
      in.Stream = in.Gzip || in.Size <= kCsvPieceBytes;
      if (!in.Stream) in.Layout = CsvLayoutOf(HeaderOf(in, in.RowsBegin), in.Path, columns);
      if (in.Gzip && in.Size > kInflatedBytes) ++large_gzip;
    } catch (const IoError& e) {
      if (e.Errno == EINVAL) FailOn(in.Path, "not a regular file");
      FailOnIo(e, in.Path);
    }
    total_bytes += in.Size;
  }
  // A few large gzip inputs: each inflated here while the workers parse its lines.
  for (Input& in : inputs) {
    in.Inflated = in.Gzip && in.Size > kInflatedBytes && large_gzip <= kInflatedInputs;
    if (in.Inflated) in.LinesSoFar = 0;
  }

  Merge merge(fov);
  const TableRead read(columns, fov);
  const unsigned threads = UsableCpuCount();
  // Every thread busy to the end, and the pieces made ahead of the merge bounded: the memory is
  // that of the stars kept and of a few pieces.
  Collecting collecting(merge.Room(budget), threads);
  struct Local {
    LineBuffer Buf;
  };
  OrderedPieces<Slot, Local> ordered(
      4 * std::size_t{threads}, [&](std::uint64_t, Slot& slot, Local& local) {
        if (slot.What == Slot::Kind::Failed) return;  // made by the calling thread
        slot.Out = PieceOut();
        const Input& in = inputs[slot.InputIndex];
        try {
          switch (slot.What) {
            case Slot::Kind::Stream: {
              std::unique_ptr<ByteSource> source =
                  std::make_unique<FileSource>(in.Fd.Get(), 0, in.Path);
              if (in.Gzip) source = std::make_unique<GzipSource>(std::move(source), in.Path);
              read.Stream(*source, in.Path, slot.Out, collecting);
              break;
            }
            case Slot::Kind::Range:
              read.Range(in, slot.Lo, slot.Hi, slot.Out, collecting, local.Buf);
              break;
            case Slot::Kind::Text:
              read.Text(in, std::string_view(slot.Text->Data() + slot.Begin, slot.Length), slot.Out,
                        collecting);
              break;
            case Slot::Kind::Failed:
              break;
          }
        } catch (...) {
          slot.Out.Failure = std::current_exception();
        }
      });
  // Workers for more than one piece.
  std::uint64_t planned = 0;
  for (const Input& in : inputs)
    planned += in.Inflated ? 2 : in.Stream ? 1 : (in.Size - in.RowsBegin) / kCsvPieceBytes + 1;
  if (planned > 1) ordered.StartWorkers(threads - 1);

  ProgressBar bar("read");
  std::vector<std::unique_ptr<LineBuffer>> spare;  // text buffers merged, to be filled again
  std::uint64_t produced = 0;
  auto merge_next = [&] {
    Slot& slot = *ordered.Next();
    Input& in = inputs[slot.InputIndex];
    std::uint64_t no_lines = 0;
    const bool own_lines = in.Stream && !in.Inflated;
    merge.Add(slot.Out, in.Path, own_lines ? no_lines : in.LinesSoFar,
              own_lines ? nullptr : &*in.Layout);
    if (slot.Text) spare.push_back(std::move(slot.Text));
    const std::uint64_t done = slot.DoneBytes;
    ordered.Done();
    bar.Update(done, total_bytes);
  };
  // The slot of the next piece, once its ring place is free; published by `publish`.
  auto next_slot = [&](std::size_t input, Slot::Kind what, std::size_t ahead) -> Slot& {
    while (produced - ordered.Used() >= std::min(ahead, ordered.Ring())) merge_next();
    Slot& slot = ordered.SlotOf(produced);
    slot.What = what;
    slot.InputIndex = input;
    return slot;
  };
  auto publish = [&] { ordered.Publish(++produced); };

  // A piece that fails the read, told when its turn comes, after what came before it.
  auto publish_failure = [&](std::size_t input, PieceOut failure) {
    Slot& slot = next_slot(input, Slot::Kind::Failed, ordered.Ring());
    slot.Out = std::move(failure);
    publish();
  };
  // A gzip input inflated here, a piece at a time; the workers have enough with a few pieces
  // ahead. False when it failed.
  auto inflate = [&](std::size_t i, std::uint64_t bytes_before) {
    Input& in = inputs[i];
    const std::size_t ahead = std::size_t{threads} + 2;
    std::optional<InflatedText> text;
    std::uint64_t header_lines = 0;
    PieceOut failure;
    for (;;) {
      Slot& slot = next_slot(i, Slot::Kind::Text, ahead);
      if (!slot.Text) {
        if (spare.empty()) {
          slot.Text = std::make_unique<LineBuffer>();
        } else {
          slot.Text = std::move(spare.back());
          spare.pop_back();
        }
      }
      std::string_view lines;
      try {
        if (!text) text.emplace(in);
        lines = std::string_view(slot.Text->Data(), text->Next(*slot.Text));
        if (lines.empty()) {
          if (!text->LongLine() && in.Layout) return true;  // the text's end
          failure.ErrorLine = (in.Layout ? 0 : header_lines) + 1;
          if (text->LongLine())
            failure.ErrorText = kLongLine;
          else
            failure.HeaderMissing = true;
          break;
        }
        if (!in.Layout) {
          bool too_long = false;
          const std::optional<std::string_view> header = TakeHeader(lines, header_lines, too_long);
          if (too_long) {
            failure.ErrorLine = header_lines;
            failure.ErrorText = kLongLine;
            break;
          }
          if (!header) continue;  // blank lines so far
          in.Layout = CsvLayoutOf(*header, in.Path, columns);
          in.LinesSoFar = header_lines;
        }
      } catch (...) {
        failure.Failure = std::current_exception();
        break;
      }
      slot.Begin = static_cast<std::size_t>(lines.data() - slot.Text->Data());
      slot.Length = lines.size();
      slot.DoneBytes = bytes_before + text->CompressedBytesRead();
      publish();
    }
    publish_failure(i, std::move(failure));
    return false;
  };

  std::uint64_t bytes_before = 0;  // of the inputs before the one being read
  bool failed = false;             // a piece that fails the read is published: none after it
  for (std::size_t i = 0; i < inputs.size() && !failed; ++i) {
    Input& in = inputs[i];
    if (!in.Stream) {
      for (std::uint64_t lo = in.RowsBegin; lo < in.Size; lo += kCsvPieceBytes) {
        Slot& slot = next_slot(i, Slot::Kind::Range, ordered.Ring());
        slot.Lo = lo;
        slot.Hi = std::min(in.Size, lo + kCsvPieceBytes);
        slot.DoneBytes = bytes_before + slot.Hi;
        publish();
      }
    } else if (!in.Inflated) {
      next_slot(i, Slot::Kind::Stream, ordered.Ring()).DoneBytes = bytes_before + in.Size;
      publish();
    } else {
      failed = !inflate(i, bytes_before);
    }
    bytes_before += in.Size;
  }
  ordered.Finish();
  while (ordered.Used() < produced) merge_next();
  ordered.Stop();
  // A file that grew or shrank while it was read gave rows of two files.
  for (const Input& in : inputs) {
    struct stat st {};
    if (::fstat(in.Fd.Get(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) != in.Size)
      FailOn(in.Path, "the file changed size while it was read");
  }
  return merge.Finish();
}

StarTable ReadCsvText(std::string_view text, const std::string& path, const TableColumns& columns,
                      const FieldOfView& fov, const MemoryBudget& budget) {
  Merge merge(fov);
  MemorySource source(std::span<const char>(text.data(), text.size()));
  PieceOut out;
  Collecting collecting(merge.Room(budget), 1);
  try {
    TableRead(columns, fov).Stream(source, path, out, collecting);
  } catch (const IoError&) {
    out.Failure = std::current_exception();
  }
  std::uint64_t lines = 0;
  merge.Add(out, path, lines, nullptr);
  return merge.Finish();
}

}  // namespace slx
