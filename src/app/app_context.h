// What every command operation works on: the application, the shared state and the options.
// One is made by TSkyApp for its whole life; tests reach it through TSkyApp::Context().
#pragma once

#include <utility>

#include "app/app_options.h"
#include "app/display/graphics_context.h"
#include "core/drive_table.h"
#include "core/sky_state.h"
#include "sky/projected_sky_cache.h"

namespace slx {

class TApplication;

struct AppContext {
  // A constructor rather than an aggregate, so that fields with defaults (Drives) need no
  // initializer where the context is made.
  AppContext(TApplication& app, SkyState& state, AppOptions options)
      : App(app), State(state), Options(std::move(options)) {}

  TApplication& App;  // the TSkyApp that made this context, as the framework sees it
  SkyState& State;
  AppOptions Options;
  DriveTable Drives;  // drive letters of the catalogue paths; main() fills it from the options
  GraphicsContext Graphics;  // the views' keyboard and presenters, for the whole run
  // The stars as the views last projected them, kept for the next opening; forgotten by every
  // operation that changes the list.
  ProjectedSkyCache Skies;
};

}  // namespace slx
