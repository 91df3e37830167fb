// ShowAbout: the about box of command cmAbout.
#pragma once

#include "app/app_context.h"

namespace slx {

void ShowAbout(AppContext& context);

}  // namespace slx
