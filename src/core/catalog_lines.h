// Splitting catalogue text into lines. A line ends at CR, CR LF or LF alone; a line longer than
// kWholeLineLength characters is cut to its first ones and the rest up to its line end skipped
// (the keep rule reads only the first 255 of them, ViewerLine); the first
// Ctrl-Z (26) ends the text; the last line counts without a line end, but an empty piece after
// the last line end is not a line.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace slx {

// The viewer reads the first 255 characters of a line.
inline constexpr std::size_t kMaxLineLength = 255;
// The splitter hands on this much of a line, so that the tools see every field of a catalogue
// line (HIPPARCOS prints 450 characters); the viewer's values come from ViewerLine alone.
inline constexpr std::size_t kWholeLineLength = 1024;
inline constexpr char kEndOfFileChar = 26;

// The part of a line the keep rule reads.
inline std::string_view ViewerLine(std::string_view line) {
  return line.substr(0, std::min(line.size(), kMaxLineLength));
}

// A byte that ends a line (CR or LF).
inline bool IsLineEnd(std::uint8_t c) { return c == '\n' || c == '\r'; }

// The first CR, LF or Ctrl-Z in [p, end), or end. Vectorised.
const char* FindLineBreak(const char* p, const char* end);

// Fed with the text in pieces of any size (a piece may end between CR and LF); gives each line
// to on_line(std::string_view) as it completes. The view is valid only during the call. Lines
// that lie wholly in one piece are not copied; no allocation.
class CatalogLineSplitter {
 public:
  // Returns false once the Ctrl-Z has been met: the rest is ignored, and so is later input.
  template <typename OnLine>
  bool Feed(std::string_view bytes, OnLine&& on_line);
  // The end of the text: gives the last line when it had no line end.
  template <typename OnLine>
  void Finish(OnLine&& on_line);
  bool Ended() const { return ended_; }

 private:
  void Carry(const char* p, std::size_t n) {
    const std::size_t take = std::min(n, kWholeLineLength - carry_len_);
    std::memcpy(carry_.data() + carry_len_, p, take);
    carry_len_ += take;
  }

  std::array<char, kWholeLineLength> carry_{};  // the start of a line split between pieces
  std::size_t carry_len_ = 0;
  bool in_line_ = false;   // bytes of the current line were seen in an earlier piece
  bool after_cr_ = false;  // the previous piece ended with CR: an LF first belongs to it
  bool ended_ = false;
};

template <typename OnLine>
bool CatalogLineSplitter::Feed(std::string_view bytes, OnLine&& on_line) {
  if (ended_) return false;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  if (after_cr_ && p < end) {
    after_cr_ = false;
    if (*p == '\n') ++p;
  }
  while (p < end) {
    const char* q = FindLineBreak(p, end);
    if (q == end) {
      Carry(p, end - p);
      in_line_ = true;
      return true;
    }
    const char c = *q;
    if (c == kEndOfFileChar) {
      if (in_line_) {
        Carry(p, q - p);
        on_line(std::string_view(carry_.data(), carry_len_));
      } else if (q > p) {
        on_line(std::string_view(p, std::min<std::size_t>(q - p, kWholeLineLength)));
      }
      in_line_ = false;
      carry_len_ = 0;
      ended_ = true;
      return false;
    }
    if (in_line_) {
      Carry(p, q - p);
      on_line(std::string_view(carry_.data(), carry_len_));
      in_line_ = false;
      carry_len_ = 0;
    } else {
      on_line(std::string_view(p, std::min<std::size_t>(q - p, kWholeLineLength)));
    }
    p = q + 1;
    if (c == '\r') {
      if (p == end) {
        after_cr_ = true;
      } else if (*p == '\n') {
        ++p;
      }
    }
  }
  return true;
}

template <typename OnLine>
void CatalogLineSplitter::Finish(OnLine&& on_line) {
  if (ended_) return;
  ended_ = true;
  if (in_line_) on_line(std::string_view(carry_.data(), carry_len_));
  in_line_ = false;
  carry_len_ = 0;
}

}  // namespace slx
