// ParseReal: the one conversion from text to a real, for the field-of-view entries and the
// catalogue columns. Locale-independent, allocation-free.
#pragma once

#include <string_view>

namespace slx {

struct ParsedReal {
  double Value = 0;  // 0 when !ok; never -0
  bool Ok = false;
};

// Grammar: blanks (character 32 only), an optional sign, digits, an optional point with digits
// on at least one side (a lone point is 0), an optional E/e exponent with an optional sign and at
// least one digit, nothing after. The exponent must lie in -63..63, and the value must fit a
// 6-byte real (magnitude below 2^127 after rounding to 40 significant bits). The value is the
// correctly rounded double of the decimal text.
ParsedReal ParseReal(std::string_view text);

}  // namespace slx
