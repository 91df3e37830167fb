// The field-of-view dialog "Parametry zorného pole" and the tests its five entries must pass.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/app_context.h"
#include "core/sky_state.h"
#include "tui/dialog.h"
#include "tui/view.h"

namespace slx {

// The dialog's data record, in the order of its input lines; the defaults are shown every time.
struct TFieldOfViewTexts {
  std::string RAMinText = "0";
  std::string RAMaxText = "360";
  std::string DecMinText = "-90";
  std::string DecMaxText = "90";
  std::string LimitMagText = "10";  // its line takes at most 5 characters
};

// The only characters the five lines take.
inline constexpr const char* kFieldOfViewChars = "+-.0123456789";

// The dialog with its fourteen controls, focus on the RAMin line; not yet loaded.
std::unique_ptr<TDialog> MakeFieldOfViewDialog();

TDataRecord FieldOfViewRecord(const TFieldOfViewTexts& texts);
TFieldOfViewTexts FieldOfViewTextsFromRecord(const TDataRecord& record);

// The five tests in their order: 0 <= RAMin <= 360; 0 <= RAMax <= 360 and RAMax > RAMin;
// -90 <= DecMin <= 90; -90 <= DecMax <= 90 and DecMax > DecMin; LimitMag converts and
// -2 <= LimitMag <= 20. A coordinate text that does not convert counts as 0. Gives the field of
// view when all pass, nullopt at the first that fails.
std::optional<FieldOfView> CheckFieldOfView(const TFieldOfViewTexts& texts);

// Shows the dialog until the user enters acceptable values (which then become the field of view)
// or cancels (nothing changes). A rejected entry brings the dialog back with the defaults, without
// a word. True when the values were accepted.
bool EditFieldOfView(AppContext& context);

}  // namespace slx
