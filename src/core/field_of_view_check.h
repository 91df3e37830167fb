// The field of view as five texts, its defaults and the five tests they must pass: shared by the
// field-of-view dialog and the command line, so both accept and refuse the same fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/sky_state.h"

namespace slx {

// The five texts in the order of the dialog's input lines; the defaults are the dialog's.
struct FieldOfViewTexts {
  std::string RAMinText = "0";
  std::string RAMaxText = "360";
  std::string DecMinText = "-90";
  std::string DecMaxText = "90";
  std::string LimitMagText = "10";  // the dialog's line takes at most 5 characters
};

// The only characters the five texts take in the dialog.
inline constexpr const char* kFieldOfViewChars = "+-.0123456789";

// The five tests, in the order they are made.
enum class FieldCheck {
  Passed,    // all five passed
  RAMin,     // 0 <= RAMin <= 360
  RAMax,     // 0 <= RAMax <= 360 and RAMax > RAMin
  DecMin,    // -90 <= DecMin <= 90
  DecMax,    // -90 <= DecMax <= 90 and DecMax > DecMin
  LimitMag,  // LimitMag converts and -2 <= LimitMag <= 20
};

struct FieldCheckResult {
  std::optional<FieldOfView> View;  // set iff Failed is Passed
  FieldCheck Failed = FieldCheck::Passed;
};

// Makes the five tests in their order and stops at the first that fails. A coordinate text that
// does not convert counts as 0; only the magnitude must really be a number.
FieldCheckResult CheckFieldOfViewTexts(const FieldOfViewTexts& texts);

// What the failed test asks, in words, e.g. "it must hold 0 <= RAMin <= 360"; empty for Passed.
std::string_view FieldCheckText(FieldCheck check);

}  // namespace slx
