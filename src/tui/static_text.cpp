#include "tui/static_text.h"

#include "tui/palette.h"
#include "tui/text.h"

namespace slx {

TStaticText::TStaticText(const TRect& bounds, const std::string& text)
    : TView(bounds), text_(DecodeUtf8(text)) {}

std::vector<std::u32string> TStaticText::WrapLines(std::u32string_view text, int width,
                                                   bool* centred) {
  std::vector<std::u32string> lines;
  const bool centre = !text.empty() && text.front() == static_cast<char32_t>(kCentreMark);
  if (centred) *centred = centre;
  if (centre) text.remove_prefix(1);
  if (width <= 0) return lines;
  const auto w = static_cast<std::size_t>(width);
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t end = text.find(U'\n', i);
    if (end == std::u32string_view::npos) end = text.size();
    std::u32string_view para = text.substr(i, end - i);
    while (para.size() > w) {
      std::size_t cut;
      std::size_t next;
      if (para[w] == U' ') {
        cut = w;
        next = w + 1;
      } else if (const auto sp = para.substr(0, w).rfind(U' ');
                 sp != std::u32string_view::npos && sp > 0) {
        cut = sp;
        next = sp + 1;
      } else {
        cut = w;  // a word longer than the line is broken where the line ends
        next = w;
      }
      lines.emplace_back(para.substr(0, cut));
      para.remove_prefix(next);
    }
    lines.emplace_back(para);
    if (end == text.size()) break;
    i = end + 1;
  }
  return lines;
}

void TStaticText::Draw(TCanvas& c) {
  c.Fill(GetExtent(), U' ', palette::kStaticText);
  bool centred = false;
  const auto lines = WrapLines(text_, Size().x, &centred);
  for (std::size_t y = 0; y < lines.size() && static_cast<int>(y) < Size().y; ++y) {
    const int len = static_cast<int>(lines[y].size());
    const int x = centred ? std::max(0, (Size().x - len) / 2) : 0;
    c.Text(x, static_cast<int>(y), lines[y], palette::kStaticText);
  }
}

}  // namespace slx
