// The two sky views; each takes the terminal over until the user leaves it.
#pragma once

#include "app/app_context.h"

namespace slx {

void Show2D(AppContext& context);  // cmShow2D: the flat sky map
void Show3D(AppContext& context);  // cmShow3D: the red/green anaglyph

// Whether the stars in memory are projected for the views, their hidden red images found and
// their discs indexed for the pointer.
bool ViewsPrepared(AppContext& context);
// Projects them, finds those and indexes these, for the views to find at their first opening;
// called while the program waits for the user, once the data have changed.
void PrepareViews(AppContext& context);

}  // namespace slx
