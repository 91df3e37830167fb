// What every command operation works on: the application, the shared state and the options.
// One is made by TSkyApp for its whole life; tests reach it through TSkyApp::Context().
#pragma once

#include "app/app_options.h"
#include "core/sky_state.h"

namespace slx {

class TSkyApp;

struct AppContext {
  TSkyApp& App;
  SkyState& State;
  AppOptions Options;
};

}  // namespace slx
