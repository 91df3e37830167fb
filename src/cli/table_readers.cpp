/*
 * Reads VOTable and ECSV tables, plain or gzip, into a StarTable, and can give an input's bytes as
 * one string. ForEachBlock streams the file: the VOTable side feeds the blocks to expat, whose
 * callbacks gather cells or base64 bytes into rows, while the ECSV side cuts them into lines. Both
 * find their columns with PickColumns once the names are known, then pass a row as four doubles
 * and an identifier to TableRows::Row, which applies the field and memory rules. Finish must
 * follow the last row, as it brings the star list into the form that StarTable holds.
 */
#include "cli/table_readers.h"

#include <expat.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "cli/cli_error.h"
#include "cli/message_text.h"
#include "core/ascii_text.h"
#include "core/byte_source.h"
#include "core/io_error.h"

namespace slx {
namespace {

constexpr std::size_t kReadBlock = 256u << 10;

// The file's bytes as a stream: inflated when they start as gzip.
std::unique_ptr<ByteSource> OpenStream(const std::string& path) {
  UniqueFd fd = OpenRegularFile(path);
  std::uint8_t magic[2] = {};
  // pread does not move the file offset, so this look at the first bytes takes nothing away from
  // the source made below. A file of fewer than two bytes fails the count test and is read as
  // plain.
  const bool gzip = ::pread(fd.Get(), magic, 2, 0) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
  auto file = std::make_unique<FileSource>(std::move(fd), path);
  if (!gzip) return file;
  return std::make_unique<GzipSource>(std::move(file), path);
}

// The file's bytes (inflated when gzip), a block at a time, to `use`, then an empty block at the
// end; `use` returns false to read no more. A read fault is told as the tools tell it.
template <class Use>
void ForEachBlock(const std::string& path, Use&& use) {
  try {
    std::unique_ptr<ByteSource> source = OpenStream(path);
    std::vector<std::uint8_t> buf(kReadBlock);
    for (;;) {
      const std::size_t n = source->Read(buf.data(), buf.size());
      // `use` runs before n is tested, so it gets the empty block too, which VoTableReader::Read
      // turns into expat's final call. The view points into buf, which the next Read overwrites:
      // `use` must copy what it needs later.
      if (!use(std::string_view(reinterpret_cast<const char*>(buf.data()), n)) || n == 0) break;
    }
  } catch (const IoError& e) {
    FailOnIo(e, path);
  }
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// A cell's number: empty, null and nan are NaN (a null); nullopt when it is no number.
std::optional<double> NumberOf(std::string_view text) {
  text = Trim(text);
  // A null is no error: the NaN goes on to TableRows::Row, which makes it 0 for a parallax or
  // magnitude and leaves the row out for a coordinate.
  if (text.empty() || EqualNoCase(text, "null") || EqualNoCase(text, "nan") ||
      EqualNoCase(text, "--"))
    return std::numeric_limits<double>::quiet_NaN();
  // from_chars accepts no leading plus sign.
  if (text.front() == '+') text.remove_prefix(1);
  if (EqualNoCase(text, "inf") || EqualNoCase(text, "infinity")) return HUGE_VAL;
  if (EqualNoCase(text, "-inf") || EqualNoCase(text, "-infinity")) return -HUGE_VAL;
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars gives the same error for too large and too small, so the exponent's sign decides:
  // 1e-400 becomes 0, 1e400 infinity and -1e400 minus infinity.
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the doubles: infinite; below them: 0 to double precision.
    const std::string_view mantissa = text.substr(0, text.find_first_of("eE"));
    const bool tiny =
        text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos;
    if (tiny) return 0.0;
    return mantissa.starts_with('-') ? -HUGE_VAL : HUGE_VAL;
  }
  // Text left after the number spoils the cell: 12.5x parses as 12.5 but stops short of the end.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

// Which of a table's columns are read.
struct ColumnPick {
  // Positions among the table's columns, in the order of TableColumns.
  std::array<std::size_t, 4> At{};
  std::optional<std::size_t> IdAt;
  CatalogIdKind IdKind = CatalogIdKind::None;
};

// Looks for each wanted name twice, first as spelled and then in any case, so that in a table with
// both RA and ra the name "ra" finds the second. Among equal names the first is taken.
ColumnPick PickColumns(const std::vector<std::string>& names, const TableColumns& columns,
                       const std::string& path, std::string_view where) {
  ColumnPick pick;
  for (std::size_t c = 0; c < 4; ++c) {
    std::optional<std::size_t> found;
    for (std::size_t k = 0; k < names.size() && !found; ++k)
      if (names[k] == columns[c]) found = k;
    for (std::size_t k = 0; k < names.size() && !found; ++k)
      if (EqualNoCase(names[k], columns[c])) found = k;
    if (!found) {
      std::string has;
      for (const std::string& n : names) has += (has.empty() ? "" : ", ") + n;
      FailOn(path, "no column " + Quoted(columns[c]) + " in " + std::string(where) +
                       " (expected the columns " + columns[0] + ", " + columns[1] + ", " +
                       columns[2] + ", " + columns[3] + "; it has " +
                       (has.empty() ? std::string("none") : has) + "; see --columns)");
    }
    pick.At[c] = *found;
  }
  // The order here is a priority: a table with both ID and HIP uses HIP, wherever the two stand.
  // With none of the names IdAt stays empty and the table gets no identifiers.
  for (const char* id : {"source_id", "HIP", "TYC", "ID"}) {
    for (std::size_t k = 0; k < names.size() && !pick.IdAt; ++k) {
      if (EqualNoCase(names[k], id)) {
        pick.IdAt = k;
        pick.IdKind = EqualNoCase(id, "HIP")   ? CatalogIdKind::Hip
                      : EqualNoCase(id, "TYC") ? CatalogIdKind::Tyc
                                               : CatalogIdKind::None;
      }
    }
  }
  return pick;
}

// The RowSink of a pick.
class RowSink : public TableRows {
 public:
  RowSink(StarTable& table, const FieldOfView& fov, const MemoryBudget& budget,
          const std::string& path, const ColumnPick& pick)
      : TableRows(table, fov, budget, path, pick.IdAt.has_value(), pick.IdKind) {}
};

// --- VOTable -----------------------------------------------------------------------------------

// A FIELD's binary form: the bytes of one value and how many of them a cell holds.
struct VoField {
  std::string Name;
  std::string Datatype;
  std::size_t ValueBytes = 0;  // 0 for bit
  std::size_t Count = 1;       // values per cell when fixed
  bool Variable = false;       // arraysize ends in '*': a 4-byte count leads the cell
};

// 0 means either bit or an unknown name, and Start lets only bit through. A complex value is a
// pair of floats or doubles, hence 8 and 16.
std::size_t ValueBytesOf(std::string_view type) {
  if (type == "boolean" || type == "unsignedByte" || type == "char") return 1;
  if (type == "short" || type == "unicodeChar") return 2;
  if (type == "int" || type == "float") return 4;
  if (type == "long" || type == "double" || type == "floatComplex") return 8;
  if (type == "doubleComplex") return 16;
  return 0;
}

// The most significant byte comes first: the bytes 01 02 give 1 * 256 + 2 = 258.
std::uint64_t BigEndian(const std::uint8_t* p, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// Drives one expat parser as a state machine: FIELD elements fill fields_, DATA picks the columns
// and makes sink_, and from then on rows come from TR and TD text or from the bytes of a STREAM.
// The end of DATA sets done_, which ends the reading. The constructor's arguments are held by
// reference, so they must outlive the reader.
class VoTableReader {
 public:
  VoTableReader(const std::string& path, const TableColumns& columns, const FieldOfView& fov,
                const MemoryBudget& budget, StarTable& table)
      : path_(path), columns_(columns), fov_(fov), budget_(budget), table_(table) {
    // No encoding is named, so expat takes it from the document. Namespaces are not processed,
    // which leaves prefixes in the names for Local to cut off.
    parser_ = XML_ParserCreate(nullptr);
    if (!parser_) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &VoTableReader::OnStart, &VoTableReader::OnEnd);
    XML_SetCharacterDataHandler(parser_, &VoTableReader::OnText);
  }
  ~VoTableReader() { XML_ParserFree(parser_); }
  // The destructor frees the parser, and the parser holds `this` as its user data: a copy would
  // free it twice.
  VoTableReader(const VoTableReader&) = delete;
  VoTableReader& operator=(const VoTableReader&) = delete;

  void Read() {
    ForEachBlock(path_, [&](std::string_view block) {
      Feed(block.data(), block.size(), block.empty());
      // Reading stops after the block in which DATA closed, so the rest of the file is neither
      // read nor checked as XML.
      return !done_;
    });
    if (!sink_) FailOn(path_, "a VOTable without a TABLE of rows");
    sink_->Finish();
  }

 private:
  void Feed(const char* data, std::size_t n, bool last) {
    // A block is at most kReadBlock bytes, so its size fits the int. Stop and Guarded also end in
    // this error status, and expat would then report only an aborted parse, so the kept exception
    // and the kept message are tried first.
    if (XML_Parse(parser_, data, static_cast<int>(n), last ? 1 : 0) == XML_STATUS_ERROR) {
      if (thrown_) std::rethrow_exception(thrown_);
      if (!error_.empty()) FailOn(path_, error_);
      FailOn(path_, std::string("not well-formed XML at line ") +
                        std::to_string(XML_GetCurrentLineNumber(parser_)) + ": " +
                        XML_ErrorString(XML_GetErrorCode(parser_)));
    }
  }

  // An error inside a callback stops the parser; Feed throws it (no exception through expat).
  void Stop(std::string message) {
    // Expat may still make some callbacks after a stop, so only the first message is kept.
    if (error_.empty()) error_ = std::move(message);
    XML_StopParser(parser_, XML_FALSE);
  }

  static std::string_view Attribute(const XML_Char** attrs, std::string_view name) {
    // Expat passes names and values in turn, ended by a null pointer. A missing attribute and an
    // empty one look the same to the caller.
    for (std::size_t i = 0; attrs[i]; i += 2)
      if (name == attrs[i]) return attrs[i + 1];
    return {};
  }

  // The element name without a namespace prefix.
  static std::string_view Local(const XML_Char* name) {
    std::string_view s(name);
    const std::size_t colon = s.rfind(':');
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
  }

  // No exception may unwind through expat's frames (it would leave the parser's own memory
  // behind): one thrown by a handler is kept, the parser stopped, and Feed throws it again.
  template <typename Handler>
  static void Guarded(void* self, Handler&& handler) {
    auto* reader = static_cast<VoTableReader*>(self);
    try {
      handler(*reader);
    } catch (...) {
      if (!reader->thrown_) reader->thrown_ = std::current_exception();
      XML_StopParser(reader->parser_, XML_FALSE);
    }
  }
  // Expat is a C library that takes plain functions, so these static ones reach the reader through
  // the user data.
  static void OnStart(void* self, const XML_Char* name, const XML_Char** attrs) {
    Guarded(self, [&](VoTableReader& r) { r.Start(Local(name), attrs); });
  }
  static void OnEnd(void* self, const XML_Char* name) {
    Guarded(self, [&](VoTableReader& r) { r.End(Local(name)); });
  }
  static void OnText(void* self, const XML_Char* text, int n) {
    Guarded(self,
            [&](VoTableReader& r) { r.Text(std::string_view(text, static_cast<std::size_t>(n))); });
  }

  void Start(std::string_view name, const XML_Char** attrs) {
    // Expat goes on through the block after DATA has closed, and elements found there must not
    // change the table.
    if (done_) return;
    if (name == "TABLE") {
      if (!in_table_) {
        in_table_ = true;
        fields_.clear();
      }
    } else if (name == "FIELD" && in_table_ && !sink_) {
      VoField f;
      f.Name = Attribute(attrs, "name");
      f.Datatype = Attribute(attrs, "datatype");
      f.ValueBytes = ValueBytesOf(f.Datatype);
      if (f.ValueBytes == 0 && f.Datatype != "bit") {
        Stop("FIELD " + Quoted(f.Name) + " has no known datatype " + Quoted(f.Datatype));
        return;
      }
      const std::string_view size = Attribute(attrs, "arraysize");
      if (!size.empty()) {
        f.Variable = size.back() == '*';
        std::size_t count = 1;
        std::size_t start = 0;
        // "10", "10*", "*", "3x2", "3x*": the fixed dimensions multiply.
        while (start < size.size()) {
          std::size_t end = size.find('x', start);
          if (end == std::string_view::npos) end = size.size();
          std::string_view dim = size.substr(start, end - start);
          if (dim.ends_with('*')) dim.remove_suffix(1);
          if (!dim.empty()) {
            std::size_t d = 0;
            const auto r = std::from_chars(dim.data(), dim.data() + dim.size(), d);
            // The limit is tested by division before multiplying, so `count` stays at or below
            // 2^24 and cannot overflow: 4096x8192 fails because 4096 is more than 2^24 / 8192 =
            // 2048.
            if (r.ec != std::errc() || r.ptr != dim.data() + dim.size() || d == 0 ||
                d > (1u << 20) || count > (1u << 24) / d) {
              Stop("FIELD " + Quoted(f.Name) + " has no usable arraysize " + Quoted(size));
              return;
            }
            count *= d;
          }
          start = end + 1;
        }
        // For a variable cell BinaryRow uses the count stored in the cell in place of this one.
        f.Count = count;
      }
      fields_.push_back(std::move(f));
    } else if (name == "DATA" && in_table_ && !sink_) {
      // A VOTable's FIELDs stand before its DATA, so the names are complete here. From now on a
      // non-null sink_ tells the handlers that rows may come.
      std::vector<std::string> names;
      for (const VoField& f : fields_) names.push_back(f.Name);
      pick_ = PickColumns(names, columns_, path_, "the VOTable's first table");
      sink_ = std::make_unique<RowSink>(table_, fov_, budget_, path_, pick_);
    } else if (sink_ && (name == "BINARY" || name == "BINARY2")) {
      binary_ = true;
      // A BINARY2 row starts with a mask of null flags, which a BINARY row does not have.
      nulls_ = name == "BINARY2";
    } else if (sink_ && name == "FITS") {
      Stop("a VOTable whose rows are a FITS file is not read; convert it to TABLEDATA");
    } else if (sink_ && name == "STREAM") {
      if (!Attribute(attrs, "href").empty()) {
        Stop("a VOTable whose rows are in another file (STREAM href) is not read");
        return;
      }
      const std::string_view encoding = Attribute(attrs, "encoding");
      if (encoding != "base64") {
        Stop("a STREAM encoded as " + Quoted(encoding) + "; only base64 is read");
        return;
      }
      in_stream_ = true;
    } else if (sink_ && name == "TR") {
      // Each row starts from empty cells, so a TD that is absent reads as a null and not as the
      // value of the row before.
      cells_.assign(fields_.size(), std::string());
      cell_ = 0;
    } else if (sink_ && name == "TD") {
      in_cell_ = true;
    }
  }

  void End(std::string_view name) {
    if (done_) return;
    if (name == "TD" && in_cell_) {
      in_cell_ = false;
      // Counted at the end tag, so that an empty TD, which brings no text, still takes its place
      // in the row.
      ++cell_;
    } else if (name == "TR" && sink_ && !binary_) {
      TableRow();
    } else if (name == "STREAM") {
      in_stream_ = false;
      // BinaryRows has already removed the complete rows, so bytes left here belong to a row that
      // was cut short.
      if (!bytes_.empty()) Stop("the STREAM ends inside a row");
    } else if (name == "DATA" && sink_) {
      done_ = true;  // the first table's rows only
    }
  }

  void Text(std::string_view text) {
    // Expat may deliver one cell's text in several calls, hence the append. Cells beyond the
    // declared fields are passed over.
    if (in_cell_ && cell_ < cells_.size()) {
      cells_[cell_].append(text);
    } else if (in_stream_) {
      Base64(text);
    }
  }

  void TableRow() {
    std::array<double, 4> v{};
    for (std::size_t c = 0; c < 4; ++c) {
      const std::size_t at = pick_.At[c];
      const std::string& text = at < cells_.size() ? cells_[at] : std::string();
      const std::optional<double> x = NumberOf(text);
      if (!x) {
        // rows_ counts finished rows, so the one at fault, counted from 1, is the next.
        Stop("row " + std::to_string(rows_ + 1) + ", column " + Quoted(columns_[c]) + ": " +
             Quoted(text) + " is no number");
        return;
      }
      v[c] = *x;
    }
    ++rows_;
    const std::string_view id =
        pick_.IdAt && *pick_.IdAt < cells_.size() ? Trim(cells_[*pick_.IdAt]) : "";
    sink_->Row(v, id);
  }

  // The bits left over stay in base64_ between calls, since expat may cut the text inside a group
  // of four characters. Example: TWFu is 19, 22, 5, 46 and gives the bytes 77, 97, 110.
  void Base64(std::string_view text) {
    // Each character's six bits, or kPass for one that is passed over (blanks, line ends,
    // padding).
    static constexpr std::uint8_t kPass = 0xFF;
    static constexpr std::array<std::uint8_t, 256> kDigit = [] {
      std::array<std::uint8_t, 256> d{};
      d.fill(kPass);
      for (int c = 0; c < 26; ++c) {
        d['A' + c] = static_cast<std::uint8_t>(c);
        d['a' + c] = static_cast<std::uint8_t>(26 + c);
      }
      for (int c = 0; c < 10; ++c) d['0' + c] = static_cast<std::uint8_t>(52 + c);
      d['+'] = 62;
      d['/'] = 63;
      return d;
    }();
    // Room for every byte the text can give, written in place and cut to what it gave.
    const std::size_t held = bytes_.size();
    // The extra 3 cover the worst case: 6 bits held from the call before and three characters
    // beyond the last full four make 6 + 18 = 24 bits.
    bytes_.resize(held + text.size() / 4 * 3 + 3);
    std::uint8_t* out = bytes_.data() + held;
    for (char ch : text) {
      const std::uint8_t d = kDigit[static_cast<unsigned char>(ch)];
      if (d == kPass) continue;
      base64_ = base64_ << 6 | d;
      base64_bits_ += 6;
      if (base64_bits_ >= 8) {
        base64_bits_ -= 8;
        *out++ = static_cast<std::uint8_t>(base64_ >> base64_bits_);
        // Drops the bits just written. What stays is 0, 2 or 4 bits, so the accumulator never
        // holds more than 12.
        base64_ &= (1u << base64_bits_) - 1;
      }
    }
    bytes_.resize(static_cast<std::size_t>(out - bytes_.data()));
    BinaryRows();
  }

  // The rows complete in bytes_, each decoded and handed on; the rest waits for more text.
  void BinaryRows() {
    // `at` passes over the complete rows and the erase comes once after the loop, so the
    // unfinished tail is moved once and not for each row. A field takes at least one byte, so each
    // complete row moves `at` on.
    std::size_t at = 0;
    for (;;) {
      const std::optional<std::size_t> used = BinaryRow(at);
      if (!used || !error_.empty()) break;
      at += *used;
    }
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
    // Without an error, what is left is the start of one unfinished row; this keeps a row that
    // never completes from growing without bound.
    if (bytes_.size() > (64u << 20)) Stop("a row of more than 64 MiB");
  }

  // The bytes of the row at `at` when it is complete.
  std::optional<std::size_t> BinaryRow(std::size_t at) {
    // Walks the fields from the row's start on each try, since a variable cell's length is known
    // only once its count has arrived. An empty result means too few bytes so far or an error in
    // error_; in both cases nothing has reached the sink.
    const std::uint8_t* p = bytes_.data() + at;
    const std::size_t have = bytes_.size() - at;
    // One bit for each field, rounded up to whole bytes: 9 fields take 2.
    const std::size_t mask_bytes = nulls_ ? (fields_.size() + 7) / 8 : 0;
    if (have < mask_bytes) return std::nullopt;
    std::size_t pos = mask_bytes;
    std::array<double, 4> v{};
    std::string id;
    for (std::size_t k = 0; k < fields_.size(); ++k) {
      const VoField& f = fields_[k];
      std::size_t count = f.Count;
      if (f.Variable) {
        if (have < pos + 4) return std::nullopt;
        count = static_cast<std::size_t>(BigEndian(p + pos, 4));
        pos += 4;
        // Refused at once instead of waiting for the bytes. It also keeps count * ValueBytes at or
        // below 2^26 * 16 = 2^30.
        if (count > (64u << 20)) {
          Stop("field " + Quoted(f.Name) + " claims " + std::to_string(count) + " values");
          return std::nullopt;
        }
      }
      // Bits are packed eight to a byte: 12 of them take (12 + 7) / 8 = 2 bytes.
      const std::size_t bytes = f.ValueBytes == 0 ? (count + 7) / 8 : count * f.ValueBytes;
      if (have < pos + bytes) return std::nullopt;
      // The first field has the highest bit of the first byte: field 10, counted from 0, is bit 5
      // of byte 1.
      const bool null = nulls_ && (p[k / 8] >> (7 - k % 8) & 1);
      // All four are compared, as one column may have been picked for more than one of them.
      for (std::size_t c = 0; c < 4; ++c)
        if (pick_.At[c] == k) v[c] = null ? std::nan("") : BinaryNumber(f, p + pos, count, c);
      if (pick_.IdAt && *pick_.IdAt == k && !null) id = BinaryText(f, p + pos, count);
      // A null cell still has its bytes in the row, so the position moves on for it too.
      pos += bytes;
    }
    // BinaryNumber returns 0 after an error, and that 0 must not become a star.
    if (!error_.empty()) return std::nullopt;
    ++rows_;
    sink_->Row(v, id);
    return pos;
  }

  double BinaryNumber(const VoField& f, const std::uint8_t* p, std::size_t count,
                      std::size_t column) {
    if (f.Datatype == "char" || f.Datatype == "unicodeChar") {
      // A number stored as text follows the rules of a TABLEDATA cell.
      const std::string text = BinaryText(f, p, count);
      const std::optional<double> x = NumberOf(text);
      if (!x)
        Stop("row " + std::to_string(rows_ + 1) + ", column " + Quoted(columns_[column]) + ": " +
             Quoted(text) + " is no number");
      return x.value_or(0);
    }
    if (count != 1) {
      Stop("column " + Quoted(columns_[column]) + " holds " + std::to_string(count) +
           " values a row, not one");
      return 0;
    }
    const std::uint64_t raw = BigEndian(p, f.ValueBytes);
    if (f.Datatype == "double") return std::bit_cast<double>(raw);
    if (f.Datatype == "float") return std::bit_cast<float>(static_cast<std::uint32_t>(raw));
    if (f.Datatype == "unsignedByte" || f.Datatype == "boolean") return static_cast<double>(raw);
    // The cast to the signed type of the same width brings back the sign: the bytes FF FE are
    // 65534 in `raw` and -2 after it.
    if (f.Datatype == "short") return static_cast<std::int16_t>(raw);
    if (f.Datatype == "int") return static_cast<std::int32_t>(raw);
    if (f.Datatype == "long") return static_cast<double>(static_cast<std::int64_t>(raw));
    Stop("column " + Quoted(columns_[column]) + " is of type " + f.Datatype + ", not a number");
    return 0;
  }

  static std::string BinaryText(const VoField& f, const std::uint8_t* p, std::size_t count) {
    if (f.Datatype == "char") {
      std::string s(reinterpret_cast<const char*>(p), count);
      // Cuts the text at its first NUL, so that padding does not enter it: M31 followed by two
      // NULs becomes M31.
      s.resize(std::strlen(s.c_str()));
      return std::string(Trim(s));
    }
    // Printed from the integer, since a double is exact only up to 2^53: 9007199254740993 would
    // lose its last digit there.
    if (f.Datatype == "long" && count == 1)
      return std::to_string(static_cast<std::int64_t>(BigEndian(p, 8)));
    if ((f.Datatype == "int" || f.Datatype == "short") && count == 1)
      return std::to_string(f.Datatype == "int" ? static_cast<std::int32_t>(BigEndian(p, 4))
                                                : static_cast<std::int16_t>(BigEndian(p, 2)));
    return {};
  }

  const std::string& path_;
  const TableColumns& columns_;
  const FieldOfView& fov_;
  const MemoryBudget& budget_;
  StarTable& table_;
  XML_Parser parser_ = nullptr;
  std::exception_ptr thrown_;  // from a handler, thrown again once expat has returned
  std::string error_;
  std::vector<VoField> fields_;
  ColumnPick pick_;
  // Null until DATA begins, and still null after the whole file when there was no table to read.
  std::unique_ptr<RowSink> sink_;
  bool in_table_ = false;
  bool in_cell_ = false;
  bool in_stream_ = false;
  bool binary_ = false;
  bool nulls_ = false;
  bool done_ = false;
  std::vector<std::string> cells_;
  std::size_t cell_ = 0;
  std::uint64_t rows_ = 0;
  std::uint32_t base64_ = 0;
  int base64_bits_ = 0;
  // Decoded bytes not yet taken as rows; between calls the first of them starts a row.
  std::vector<std::uint8_t> bytes_;
};

// --- ECSV --------------------------------------------------------------------------------------

// The cells of a line: `sep` separates (a run of blanks for a blank), a cell in double quotes may
// hold it and doubled quotes.
void SplitCells(std::string_view line, char sep, std::vector<std::string>& cells) {
  cells.clear();
  std::size_t i = 0;
  // A leading run of blanks would otherwise give an empty first cell and shift every column by
  // one.
  if (sep == ' ')
    while (i < line.size() && line[i] == ' ') ++i;
  std::string cell;
  bool quoted = false;
  // Set once a cell has begun, so that a quoted empty text counts as a cell.
  bool any = false;
  // Runs of plain characters are taken whole.
  while (i < line.size()) {
    const char c = line[i];
    if (quoted) {
      // A quote that is never closed takes the rest of the line.
      const std::size_t q = std::min(line.find('"', i), line.size());
      cell.append(line, i, q - i);
      i = q;
      // A doubled quote stands for one and leaves the cell open: "a""b" gives a"b.
      if (q + 1 < line.size() && line[q + 1] == '"') {
        cell += '"';
        i += 2;
      } else if (q < line.size()) {
        quoted = false;
        ++i;
      }
    } else if (c == '"') {
      quoted = true;
      any = true;
      ++i;
    } else if (c == sep) {
      cells.push_back(std::move(cell));
      // A moved-from string has no defined content, so it is cleared before the next cell.
      cell.clear();
      any = false;
      ++i;
      if (sep == ' ')
        while (i < line.size() && line[i] == ' ') ++i;
    } else {
      std::size_t j = i;
      while (j < line.size() && line[j] != sep && line[j] != '"') ++j;
      cell.append(line, i, j - i);
      any = true;
      i = j;
    }
  }
  // A comma at the end of a line leaves one more, empty cell: a,b, has three.
  if (any || !cell.empty() || sep != ' ' || !cells.empty()) cells.push_back(std::move(cell));
}

}  // namespace

// The list opened here is closed by Finish, and Row must be called only between the two.
TableRows::TableRows(StarTable& table, const FieldOfView& fov, const MemoryBudget& budget,
                     const std::string& path, bool ids, CatalogIdKind id_kind)
    : table_(table), fov_(fov), budget_(budget), path_(path), ids_(ids) {
  table_.View = fov;
  table_.IdKind = id_kind;
  table_.Stars.BeginStarList();
}

void TableRows::Row(const std::array<double, 4>& v, std::string_view id) {
  // A coordinate has to be finite, as a star without a position cannot be tested against the
  // field. For the parallax and the magnitude only infinity drops the row; NaN there is a null and
  // becomes 0 below.
  if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || std::isinf(v[2]) || std::isinf(v[3])) {
    ++table_.Skipped;
    return;
  }
  auto clean = [](double x) { return std::isnan(x) ? 0.0 : x; };
  TStar star(v[0], v[1], clean(v[2]), clean(v[3]));
  // Tested before the memory, so a table far larger than the budget can be read when few of its
  // stars are kept. Stars outside the field do not count as Skipped.
  if (!InsideToolField(star, fov_)) return;
  if (budget_.FreeWith(table_.Stars.RecordsHeld()) < kRoomNeeded)
    FailOn(path_, "not enough memory for the stars of the field (the memory test failed after " +
                      std::to_string(table_.Stars.Size()) + " stars; see SIDERALUX_MEMORY_LIMIT)");
  table_.Stars.AppendStar(std::move(star));
  // Added for kept stars only, and also when `id` is empty, because Ids is matched to Stars by
  // index.
  if (ids_) table_.Ids.PushBack(id);
}

void TableRows::Finish() { table_.Stars.DropListHeader(); }

StarTable ReadVoTable(const std::string& path, const TableColumns& columns, const FieldOfView& fov,
                      const MemoryBudget& budget) {
  StarTable table;
  VoTableReader reader(path, columns, fov, budget, table);
  reader.Read();
  return table;
}

// Blocks end anywhere, so `pending` carries the start of a line over to the next block. line_done
// then decides whether a full line is a comment, blank, the header or a row.
StarTable ReadEcsvTable(const std::string& path, const TableColumns& columns,
                        const FieldOfView& fov, const MemoryBudget& budget) {
  StarTable table;
  std::unique_ptr<RowSink> sink;
  ColumnPick pick;
  char sep = ' ';
  bool header = true;
  std::vector<std::string> cells;
  std::uint64_t line_no = 0;
  std::string pending;
  auto line_done = [&](std::string_view line) {
    // Comments and blank lines count as well, so the number in a message is the line's place in
    // the file.
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A UTF-8 byte order mark would hide the # of the first line from the tests below.
    if (line_no == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    if (line.starts_with("#")) {
      if (line_no == 1 && !line.starts_with("# %ECSV"))
        FailOn(path, "no ECSV table: its first line is not \"# %ECSV\"");
      const std::string_view key = "# delimiter:";
      if (header && line.starts_with(key)) {
        std::string_view d = Trim(line.substr(key.size()));
        // From # delimiter: ',' the trimmed rest is three characters, of which the middle one is
        // taken. A blank has to be quoted, since Trim would remove a bare one.
        if (d.size() >= 3 && (d.front() == '\'' || d.front() == '"')) d = d.substr(1, 1);
        if (d != "," && d != " ")
          FailOn(path, "an ECSV delimiter " + Quoted(d) + "; a comma or a blank is read");
        sep = d[0];
      }
      return;
    }
    if (Trim(line).empty()) return;
    SplitCells(line, sep, cells);
    // The first line that is neither comment nor blank holds the names. The delimiter can no
    // longer change after it, so the rows are split as the names were.
    if (header) {
      header = false;
      pick = PickColumns(cells, columns, path, "the ECSV header line");
      sink = std::make_unique<RowSink>(table, fov, budget, path, pick);
      return;
    }
    std::array<double, 4> v{};
    for (std::size_t c = 0; c < 4; ++c) {
      const std::size_t at = pick.At[c];
      // A line too short to have the cell is an error, unlike an empty cell, which is a null.
      const std::optional<double> x =
          at < cells.size() ? NumberOf(cells[at]) : std::optional<double>();
      if (!x)
        FailOn(path, "line " + std::to_string(line_no) + ", column " + Quoted(columns[c]) + ": " +
                         (at < cells.size() ? Quoted(cells[at]) + " is no number"
                                            : std::string("no such cell")));
      v[c] = *x;
    }
    sink->Row(v, pick.IdAt && *pick.IdAt < cells.size() ? std::string_view(cells[*pick.IdAt])
                                                        : std::string_view());
  };
  ForEachBlock(path, [&](std::string_view chunk) {
    for (;;) {
      const std::size_t nl = chunk.find('\n');
      if (nl == std::string_view::npos) {
        pending.append(chunk);
        // Keeps a file without line ends from being gathered whole: `pending` can pass the limit
        // by one block at most.
        if (pending.size() > (1u << 20))
          FailOn(path, "line " + std::to_string(line_no + 1) + " is longer than 1 MiB");
        return true;
      }
      if (pending.empty()) {
        line_done(chunk.substr(0, nl));
      } else {
        pending.append(chunk.substr(0, nl));
        // line_done sees a view of `pending`, so the clear has to come after it.
        line_done(pending);
        pending.clear();
      }
      chunk.remove_prefix(nl + 1);
    }
  });
  // The last line may have no line end, in which case no block has completed it.
  if (!pending.empty()) line_done(pending);
  if (!sink) FailOn(path, "an ECSV table without its header line of column names");
  sink->Finish();
  return table;
}

std::string ReadWholeInput(const std::string& path, std::uint64_t limit) {
  std::string bytes;
  ForEachBlock(path, [&](std::string_view block) {
    // `limit` applies to the inflated bytes and is tested before the append, so `bytes` never
    // passes it; exactly `limit` bytes are accepted.
    if (bytes.size() + block.size() > limit)
      FailOn(path, "the compressed file holds more than the memory allows (over " +
                       std::to_string(limit) + " bytes; see SIDERALUX_MEMORY_LIMIT)");
    bytes.append(block);
    return true;
  });
  return bytes;
}

}  // namespace slx
