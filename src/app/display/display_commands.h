// The two sky views; each takes the terminal over until the user leaves it.
#pragma once

#include "app/app_context.h"

namespace slx {

void Show2D(AppContext& context);  // cmShow2D: the flat sky map
void Show3D(AppContext& context);  // cmShow3D: the red/green anaglyph

}  // namespace slx
