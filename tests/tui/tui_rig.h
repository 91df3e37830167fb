// A bare application on the headless backend for testing framework views: script input on
// Backend(), then run a dialog with Exec() (the nested loop takes the script) or the whole
// application with Run().
#pragma once

#include <memory>

#include "tui/application.h"
#include "tui/dialog.h"
#include "tui/headless_backend.h"

namespace slx::testing {

struct TuiRig {
  explicit TuiRig(int columns = 80, int rows = 25) : backend(columns, rows), app(backend) {
    app.Init();
  }

  template <class V>
  std::uint16_t Exec(std::unique_ptr<V>& view) {
    return app.Desktop()->ExecView(view);
  }
  THeadlessBackend& Backend() { return backend; }
  std::string Text(int x, int y, int n) const { return backend.Text(x, y, n); }
  std::string Dump() const {
    std::string out;
    for (const auto& r : backend.Rows()) out += r + "\n";
    return out;
  }
  bool Shows(std::string_view utf8) const {
    for (const auto& r : backend.Rows())
      if (r.find(utf8) != std::string::npos) return true;
    return false;
  }

  THeadlessBackend backend;
  TApplication app;
};

}  // namespace slx::testing
