// The field-of-view dialog "Parametry zorného pole" and the tests its five entries must pass.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/app_context.h"
#include "core/field_of_view_check.h"
#include "core/sky_state.h"
#include "tui/dialog.h"
#include "tui/view.h"

namespace slx {

// The dialog with its fourteen controls, focus on the RAMin line; not yet loaded.
std::unique_ptr<TDialog> MakeFieldOfViewDialog();

TDataRecord FieldOfViewRecord(const FieldOfViewTexts& texts);
FieldOfViewTexts FieldOfViewTextsFromRecord(const TDataRecord& record);

// The dialog's data record (FieldOfViewTexts, the defaults shown every time) goes through the
// five tests of CheckFieldOfViewTexts: the field of view when all pass, nullopt at the first that
// fails.
std::optional<FieldOfView> CheckFieldOfView(const FieldOfViewTexts& texts);

// Shows the dialog until the user enters acceptable values (which then become the field of view)
// or cancels (nothing changes). A rejected entry brings the dialog back with the defaults, without
// a word. True when the values were accepted.
bool EditFieldOfView(AppContext& context);

}  // namespace slx
