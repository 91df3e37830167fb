// The identifier of each star of a table, held compactly: a catalogue number or a Gaia source_id
// takes 4 or 8 bytes instead of a string's 32 and its text, so a table keeps a few bytes per star
// beside the star list. Any other text is kept as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace slx {

class IdColumn {
 public:
  // The longest text one identifier gives back from CopyTo when it is a number.
  static constexpr std::size_t kMaxNumberText = 20;

  IdColumn() = default;
  IdColumn(std::initializer_list<std::string_view> ids) {
    for (std::string_view id : ids) PushBack(id);
  }

  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  void Clear();

  void PushBack(std::string_view id);
  // Moves every identifier of `other` to the end, in order.
  void Append(IdColumn&& other);
  // Keeps the first `n` identifiers (n <= Size()).
  void KeepFirst(std::size_t n);

  // The text of identifier `i`: exactly what was pushed.
  std::string operator[](std::size_t i) const;
  // Writes it to `out`, which has room for MaxSize() bytes; returns its length.
  std::size_t CopyTo(std::size_t i, char* out) const;
  std::size_t MaxSize() const;
  // Bytes held, for the measurements.
  std::size_t Bytes() const;

  friend bool operator==(const IdColumn& a, const std::vector<std::string>& b);

 private:
  enum class Code : std::uint8_t {
    Number32,  // a decimal number below 2^32 without leading zeros
    Tyc32,     // "T1-T2-T3": 14, 14 and 4 bits
    Number64,  // a decimal number below 2^64 without leading zeros
    Text,      // anything else: Small holds the end of each text in Chars
  };
  struct Block {
    Code Kind = Code::Text;
    std::size_t First = 0;  // index of its first identifier in the column
    std::size_t Count = 0;
    std::size_t Longest = 0;
    std::vector<std::uint32_t> Small;
    std::vector<std::uint64_t> Large;
    std::string Chars;
  };
  static bool Fits(Code kind, std::string_view id);
  static void Put(Block& b, std::string_view id);
  const Block& BlockOf(std::size_t i) const;

  std::vector<Block> blocks_;
  std::size_t size_ = 0;
};

}  // namespace slx
