// TStaticText: text in a dialog, word-wrapped to the view's width; '\n' starts a new line, and a
// text that begins with kCentreMark (character 3) has every line centred.
#pragma once

#include <string>
#include <vector>

#include "tui/view.h"

namespace slx {

class TStaticText : public TView {
 public:
  TStaticText(const TRect& bounds, const std::string& text);
  void Draw(TCanvas& canvas) override;
  const std::u32string& Text() const { return text_; }

  // The lines as drawn for a given width (the centring mark removed); centred tells whether
  // the text asked for centring.
  static std::vector<std::u32string> WrapLines(std::u32string_view text, int width, bool* centred);

 private:
  std::u32string text_;
};

}  // namespace slx
