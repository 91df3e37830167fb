// Validators check what an input line holds. A filter validator refuses every typed character
// outside its set; when a dialog is about to close with anything but cmCancel and the line still
// holds such a character, its Error box appears and the dialog stays open.
#pragma once

#include <string>
#include <string_view>

namespace slx {

class TApplication;

class TValidator {
 public:
  virtual ~TValidator() = default;
  // Whether a text being typed may stand (checked after each keystroke).
  virtual bool IsValidInput(std::u32string_view text) const = 0;
  // Whether a finished text is acceptable (checked when the dialog closes).
  virtual bool IsValid(std::u32string_view text) const = 0;
  // Tells the user why the text is not valid (a message box).
  virtual void Error(TApplication& app) const = 0;
};

class TFilterValidator : public TValidator {
 public:
  // valid_chars: UTF-8 text of every character allowed.
  explicit TFilterValidator(std::string_view valid_chars);
  bool IsValidInput(std::u32string_view text) const override;
  bool IsValid(std::u32string_view text) const override;
  void Error(TApplication& app) const override;

 private:
  std::u32string valid_;
};

}  // namespace slx
