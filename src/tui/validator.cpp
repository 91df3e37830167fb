#include "tui/validator.h"

#include "tui/message_box.h"
#include "tui/text.h"

namespace slx {

TFilterValidator::TFilterValidator(std::string_view valid_chars)
    : valid_(DecodeUtf8(valid_chars)) {}

bool TFilterValidator::IsValidInput(std::u32string_view text) const {
  for (char32_t ch : text)
    if (valid_.find(ch) == std::u32string::npos) return false;
  return true;
}

bool TFilterValidator::IsValid(std::u32string_view text) const { return IsValidInput(text); }

void TFilterValidator::Error(TApplication& app) const {
  MessageBox(app, "Invalid character in input", mfError | mfOKButton);
}

}  // namespace slx
