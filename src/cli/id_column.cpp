/*
 * Keeps a column of ids in little memory and gives each back as exactly the text put in.
 * Neighbouring ids share a block with one coding: 32-bit numbers, packed TYC numbers, 64-bit
 * numbers or plain text. PushBack chooses the block and Put encodes into it; reading finds the
 * block by its First and CopyTo decodes. The blocks stand in the order of First and cover the
 * indexes without gaps, which Append and KeepFirst must preserve.
 */
#include "cli/id_column.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace slx {
namespace {

// The value of a decimal without sign or leading zero that fits `max`; false for anything else.
bool CanonicalNumber(std::string_view s, std::uint64_t max, std::uint64_t& value) {
  // The largest 64-bit number has 20 digits. "007" is refused because it would be printed back as
  // "7"; "0" alone is fine.
  if (s.empty() || s.size() > 20 || (s.size() > 1 && s[0] == '0')) return false;
  if (s[0] < '0' || s[0] > '9') return false;  // from_chars would take no '+' but a '-' is no digit
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && value <= max;
}

// TYC1, TYC2, TYC3 of "T1-T2-T3" packed into 32 bits; false when the text is not such a one.
bool TycCode(std::string_view s, std::uint32_t& code) {
  // A third hyphen ends up in the last part, which then fails as a number.
  const std::size_t a = s.find('-');
  const std::size_t b = a == std::string_view::npos ? a : s.find('-', a + 1);
  if (b == std::string_view::npos) return false;
  std::uint64_t t1 = 0;
  std::uint64_t t2 = 0;
  std::uint64_t t3 = 0;
  if (!CanonicalNumber(s.substr(0, a), (1u << 14) - 1, t1) ||
      !CanonicalNumber(s.substr(a + 1, b - a - 1), (1u << 14) - 1, t2) ||
      !CanonicalNumber(s.substr(b + 1), 15, t3))
    return false;
  // 14, 14 and 4 bits: "1-2-3" becomes 262144 + 32 + 3 = 262179. The limits above keep the parts
  // from overlapping.
  code = static_cast<std::uint32_t>(t1 << 18 | t2 << 4 | t3);
  return true;
}

// Writes no terminating zero and returns the number of characters.
std::size_t PutNumber(std::uint64_t v, char* out) {
  return static_cast<std::size_t>(std::to_chars(out, out + IdColumn::kMaxNumberText, v).ptr - out);
}

}  // namespace

void IdColumn::Clear() {
  blocks_.clear();
  size_ = 0;
}

// Tells whether `id` survives the coding unchanged; Text takes whatever comes.
bool IdColumn::Fits(Code kind, std::string_view id) {
  std::uint64_t v = 0;
  std::uint32_t t = 0;
  switch (kind) {
    case Code::Number32:
      return CanonicalNumber(id, std::numeric_limits<std::uint32_t>::max(), v);
    case Code::Tyc32:
      return TycCode(id, t);
    case Code::Number64:
      return CanonicalNumber(id, std::numeric_limits<std::uint64_t>::max(), v);
    case Code::Text:
      break;
  }
  return true;
}

// Needs an id that passed Fits for the kind of `b`; the results of the parsers are therefore not
// looked at again.
void IdColumn::Put(Block& b, std::string_view id) {
  std::uint64_t v = 0;
  std::uint32_t t = 0;
  switch (b.Kind) {
    case Code::Number32:
      CanonicalNumber(id, std::numeric_limits<std::uint32_t>::max(), v);
      b.Small.push_back(static_cast<std::uint32_t>(v));
      break;
    case Code::Tyc32:
      TycCode(id, t);
      b.Small.push_back(t);
      break;
    case Code::Number64:
      CanonicalNumber(id, std::numeric_limits<std::uint64_t>::max(), v);
      b.Large.push_back(v);
      break;
    case Code::Text:
      b.Chars.append(id);
      // For texts, Small holds end offsets into Chars: "ab" and "cde" give "abcde" with 2 and 5.
      b.Small.push_back(static_cast<std::uint32_t>(b.Chars.size()));
      break;
  }
  ++b.Count;
  b.Longest = std::max(b.Longest, id.size());
}

// Only the last block is tried, and a wider one keeps taking narrower ids: after a 64-bit number,
// "7" is stored in 64 bits too. "7", "1-2-3", "8" make three blocks.
void IdColumn::PushBack(std::string_view id) {
  // A block of texts ends before its offsets would overflow.
  if (blocks_.empty() || !Fits(blocks_.back().Kind, id) ||
      (blocks_.back().Kind == Code::Text &&
       blocks_.back().Chars.size() + id.size() > std::numeric_limits<std::uint32_t>::max())) {
    Block& b = blocks_.emplace_back();
    b.First = size_;
    // Ordered from the tightest coding to Text, which fits every id, so a kind is always found.
    for (Code kind : {Code::Number32, Code::Tyc32, Code::Number64, Code::Text}) {
      if (Fits(kind, id)) {
        b.Kind = kind;
        break;
      }
    }
  }
  Put(blocks_.back(), id);
  ++size_;
}

void IdColumn::Append(IdColumn&& other) {
  blocks_.reserve(blocks_.size() + other.blocks_.size());
  for (Block& b : other.blocks_) {
    // `size_` is still the old size here: with 1000 ids present, a block starting at 0 now starts
    // at 1000.
    b.First += size_;
    b.Small.shrink_to_fit();
    b.Large.shrink_to_fit();
    b.Chars.shrink_to_fit();
    blocks_.push_back(std::move(b));
  }
  size_ += other.size_;
  other.Clear();
}

void IdColumn::KeepFirst(std::size_t n) {
  while (!blocks_.empty() && blocks_.back().First >= n) blocks_.pop_back();
  if (!blocks_.empty()) {
    Block& b = blocks_.back();
    // The loop left only blocks that start before `n`, so the difference is at least 1.
    b.Count = std::min(b.Count, n - b.First);
    // A block fills Small or Large, not both; the minimum keeps the unused one empty instead of
    // padding it with zeros.
    b.Small.resize(std::min(b.Small.size(), b.Count));
    b.Large.resize(std::min(b.Large.size(), b.Count));
    if (b.Kind == Code::Text) b.Chars.resize(b.Count == 0 ? 0 : b.Small[b.Count - 1]);
  }
  size_ = std::min(size_, n);
}

// Needs `i` below the size. With blocks starting at 0, 10 and 25, index 12 finds the one at 25 and
// steps back to the one at 10.
const IdColumn::Block& IdColumn::BlockOf(std::size_t i) const {
  const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), i,
                                      [](std::size_t k, const Block& b) { return k < b.First; });
  return *(after - 1);
}

// `out` needs room for the longest id of the block and for kMaxNumberText characters; no
// terminating zero is written.
std::size_t IdColumn::CopyTo(std::size_t i, char* out) const {
  const Block& b = BlockOf(i);
  const std::size_t k = i - b.First;
  switch (b.Kind) {
    case Code::Number32:
      return PutNumber(b.Small[k], out);
    case Code::Tyc32: {
      const std::uint32_t t = b.Small[k];
      std::size_t n = PutNumber(t >> 18, out);
      out[n++] = '-';
      n += PutNumber(t >> 4 & ((1u << 14) - 1), out + n);
      out[n++] = '-';
      return n + PutNumber(t & 15, out + n);
    }
    case Code::Number64:
      return PutNumber(b.Large[k], out);
    case Code::Text:
      break;
  }
  // A text begins where the one before it ends, the first at 0.
  const std::size_t begin = k == 0 ? 0 : b.Small[k - 1];
  return static_cast<std::size_t>(
      std::copy(b.Chars.begin() + static_cast<std::ptrdiff_t>(begin),
                b.Chars.begin() + static_cast<std::ptrdiff_t>(b.Small[k]), out) -
      out);
}

std::string IdColumn::operator[](std::size_t i) const {
  std::string text(std::max(BlockOf(i).Longest, kMaxNumberText), '\0');
  text.resize(CopyTo(i, text.data()));
  return text;
}

// After KeepFirst this may exceed the longest id left, as Longest is not lowered there.
std::size_t IdColumn::MaxSize() const {
  std::size_t n = 0;
  for (const Block& b : blocks_) n = std::max(n, b.Longest);
  return n;
}

// Counts reserved capacity, not just the part in use.
std::size_t IdColumn::Bytes() const {
  std::size_t n = blocks_.capacity() * sizeof(Block);
  for (const Block& b : blocks_)
    n += b.Small.capacity() * 4 + b.Large.capacity() * 8 + b.Chars.capacity();
  return n;
}

bool operator==(const IdColumn& a, const std::vector<std::string>& b) {
  if (a.Size() != b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace slx
