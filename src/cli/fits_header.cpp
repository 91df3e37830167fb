/*
 * Walks a FITS file from header to header and returns the text of the first fault met, or an empty
 * string. For each unit it reads blocks through `read`, collects cards up to END, checks the
 * keywords that give the size of the data, and then jumps over the data without reading them. The
 * position `at` carries the walk from one unit to the next. The order of the checks matters: a
 * length enters the size only once its range is known.
 */
#include "cli/fits_header.h"

#include <charconv>
#include <limits>
#include <optional>
#include <vector>

namespace slx {
namespace {

constexpr std::size_t kCard = 80;
constexpr std::size_t kBlock = 2880;
// No unit is sized beyond this; sizes are added and multiplied below it without overflow.
constexpr std::uint64_t kSizeCap = std::uint64_t{1} << 60;

// Strips blanks only, no tabs or zero bytes; the result points into the text of `s` and lives no
// longer than it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Holds copies, not views, because the block a card was cut from is gone once the next one is
// read.
struct Card {
  std::string Keyword;
  std::string Value;  // columns 11-80 before a comment, trimmed; empty when no "= "
};

Card ParseCard(std::string_view c) {
  Card card;
  card.Keyword = std::string(Trim(c.substr(0, 8)));
  if (c.size() >= 10 && c[8] == '=' && c[9] == ' ') {
    std::string_view v = Trim(c.substr(10));
    if (!v.empty() && v.front() == '\'') {
      // A string: up to its closing quote ('' stands for one), blanks at its end dropped.
      std::string text;
      // Starts after the opening quote. 'It''s' gives It's: the doubled quote adds one and skips
      // its twin, while a single one ends the string and drops the comment after it. Without a
      // closing quote the rest of the card is taken.
      for (std::size_t i = 1; i < v.size(); ++i) {
        if (v[i] != '\'') {
          text += v[i];
        } else if (i + 1 < v.size() && v[i + 1] == '\'') {
          text += '\'';
          ++i;
        } else {
          break;
        }
      }
      card.Value = std::string(Trim(text));
    } else {
      // Without a slash, find gives npos and the whole text stays; "16 / bits" becomes "16".
      card.Value = std::string(Trim(v.substr(0, v.find('/'))));
    }
  }
  return card;
}

// from_chars accepts a minus but no plus, so a leading plus is removed first. The whole text must
// be used up: "16.0" stops at the point and gives nothing, as do an empty text and a number beyond
// long long.
std::optional<long long> WholeNumber(std::string_view text) {
  long long v = 0;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
    return std::nullopt;
  return v;
}

}  // namespace

std::string FitsHeaderFault(const FitsBytesAt& read, std::uint64_t file_size) {
  std::uint64_t at = 0;
  for (int unit = 1; at < file_size; ++unit) {
    const std::string where = "header " + std::to_string(unit) + ": ";
    std::vector<Card> cards;
    bool end = false;
    while (!end) {
      const std::string block = read(at, kBlock);
      if (block.size() < kBlock) {
        // Trailing bytes after the last unit that do not start a header are no unit.
        if (unit > 1 && cards.empty() && !block.starts_with("XTENSION")) return {};
        return where + "the file ends before the END card";
      }
      // Moves by whole blocks, so that after END, wherever it stands in its block, `at` is the
      // first byte of the data. Cards behind END in that block are ignored.
      at += kBlock;
      for (std::size_t i = 0; i < kBlock && !end; i += kCard) {
        Card c = ParseCard(std::string_view(block).substr(i, kCard));
        end = c.Keyword == "END";
        if (!end) cards.push_back(std::move(c));
      }
      // Bounds the memory spent on a header that never ends; it is tested after each block of 36
      // cards.
      if (cards.size() > 100000) return where + "no END card in the first 100000 cards";
    }
    if (unit > 1 && (cards.empty() || cards[0].Keyword.empty())) {
      // Zero padding or other bytes after the last unit.
      return {};
    }
    // The first card of a name wins and later duplicates are not looked at. The pointer goes into
    // `cards`, which no longer changes from here on.
    auto value = [&](std::string_view keyword) -> const std::string* {
      for (const Card& c : cards)
        if (c.Keyword == keyword) return &c.Value;
      return nullptr;
    };
    // Returns the fault, or an empty string after setting `out`; on a fault `out` keeps its old
    // value. Both limits are themselves allowed.
    auto number = [&](std::string_view keyword, long long min, long long max,
                      std::string_view meaning, long long& out) -> std::string {
      const std::string* v = value(keyword);
      if (!v) return where + "no " + std::string(keyword) + " keyword";
      const std::optional<long long> n = WholeNumber(*v);
      if (!n || *n < min || *n > max)
        return where + std::string(keyword) + " = " + *v + " is no " + std::string(meaning);
      out = *n;
      return {};
    };
    const std::string first = unit == 1 ? "SIMPLE" : "XTENSION";
    if (cards.empty() || cards[0].Keyword != first)
      return where + "the first keyword is not " + (unit == 1 ? "SIMPLE" : "XTENSION");
    if (unit == 1 && cards[0].Value != "T") return where + "SIMPLE = " + cards[0].Value + ", not T";
    long long bitpix = 0, naxis = 0;
    if (std::string f = number("BITPIX", -64, 64, "BITPIX (8, 16, 32, 64, -32 or -64)", bitpix);
        !f.empty())
      return f;
    // The range check above lets numbers such as 12 through, so the allowed values are compared
    // singly.
    if (bitpix != 8 && bitpix != 16 && bitpix != 32 && bitpix != 64 && bitpix != -32 &&
        bitpix != -64)
      return where + "BITPIX = " + std::to_string(bitpix) +
             " is no BITPIX (8, 16, 32, 64, -32 or -64)";
    if (std::string f = number("NAXIS", 0, 999, "axis count (0 to 999)", naxis); !f.empty())
      return f;
    const bool table = unit > 1 && (cards[0].Value == "BINTABLE" || cards[0].Value == "TABLE");
    if (table && naxis != 2) return where + "NAXIS = " + std::to_string(naxis) + ", a table has 2";
    // No axes means no data, so the product starts at 0 then and not at 1.
    std::uint64_t elements = naxis > 0 ? 1 : 0;
    for (long long n = 1; n <= naxis; ++n) {
      const std::string key = "NAXIS" + std::to_string(n);
      long long length = 0;
      const bool rows = table && n == 2;
      if (std::string f = number(key, 0, std::numeric_limits<long long>::max(),
                                 rows ? "row count (a whole number, 0 or more)"
                                      : "axis length (a whole number, 0 or more)",
                                 length);
          !f.empty())
        return f;
      const auto len = static_cast<std::uint64_t>(length);
      // Dividing the cap tests the product before it is formed, so it cannot overflow; a zero
      // length is excluded as divisor and makes the product 0.
      if (len != 0 && elements > kSizeCap / len)
        return where + key + " = " + std::to_string(length) + " makes the data too large";
      elements *= len;
    }
    // The first unit keeps these defaults. GCOUNT may only be 1, which is why it is missing from
    // the size below.
    long long pcount = 0, gcount = 1;
    if (unit > 1) {
      if (std::string f = number("PCOUNT", 0, static_cast<long long>(kSizeCap),
                                 "heap size (0 or more)", pcount);
          !f.empty())
        return f;
      if (std::string f = number("GCOUNT", 1, 1, "group count (1)", gcount); !f.empty()) return f;
      if (table) {
        long long fields = 0;
        if (std::string f = number("TFIELDS", 0, 999, "column count (0 to 999)", fields);
            !f.empty())
          return f;
      }
    }
    const std::uint64_t bytes = static_cast<std::uint64_t>(bitpix < 0 ? -bitpix : bitpix) / 8 *
                                (elements + static_cast<std::uint64_t>(pcount));
    if (bytes > kSizeCap) return where + "its data are too large";
    // Rounds up to whole blocks: BITPIX -32 with axes 100 and 50 gives 4 * 5000 = 20000 bytes,
    // padded to 7 blocks or 20160.
    const std::uint64_t padded = (bytes + kBlock - 1) / kBlock * kBlock;
    // Compares the unpadded size, so a last unit without its full padding passes; `at` then lands
    // beyond the file's end and the loop stops.
    if (at + bytes > file_size)
      return where + "its data (" + std::to_string(bytes) + " bytes) end beyond the file (" +
             std::to_string(file_size) + " bytes): cut short";
    at += padded;
  }
  return {};
}

}  // namespace slx
