// TSkyApp: the application. Menu bar and status line, the dispatch of the ten commands to their
// operations, and the idle step that enables commands from CatalogOpen and DataLoaded and has the
// views' stars projected.
#pragma once

#include <memory>

#include "app/app_context.h"
#include "app/commands.h"
#include "tui/application.h"

namespace slx {

class TSkyApp : public TApplication {
 public:
  // Builds the screen at once (menu bar, desktop, status line). `state` and `backend` must
  // outlive the application.
  TSkyApp(TBackend& backend, SkyState& state, AppOptions options = {});

  // The framework first, then commands 120..129 run their operation and are cleared.
  void HandleEvent(TEvent& event) override;
  // Enables and disables the commands from the two flags; projects the stars for the views while
  // the program waits for the user (PrepareViews).
  void Idle() override;

  AppContext& Context() { return context_; }

 protected:
  std::unique_ptr<TMenuBar> InitMenuBar() override;
  std::unique_ptr<TStatusLine> InitStatusLine() override;

 private:
  AppContext context_;
  bool prepare_at_next_idle_ =
      false;  // the data changed; the screen shows it by the next idle step
};

}  // namespace slx
