#include "app/display/graphics_mode.h"

#include <string>
#include <utility>

#include "tui/application.h"
#include "tui/message_box.h"

namespace slx {
namespace {

void ResumeText(TApplication& app) {
  app.InitVideo();
  app.InitEvents();
  app.Redraw();
}

// No graphics: the data stay, the user is told why, and the desktop comes back.
void ReportGraphicsFailure(TApplication& app, int status, const std::string& reason) {
  ResumeText(app);
  const std::string why = reason.empty() ? std::string(GraphErrorMsg(status)) : reason;
  MessageBox(app, "\003Chyba grafiky\n" + why, mfError | mfOKButton);
}

}  // namespace

std::unique_ptr<TGraph> EnterGraphics(AppContext& context, TPanelSource panel) {
  TApplication& app = context.App;
  app.DoneVideo();
  app.DoneEvents();
  // A termination signal ends the view (as Esc would); the event loop then ends the program.
  auto graph = std::make_unique<TGraph>(context.Graphics.Keyboard, context.Graphics.Presenters,
                                        [&app] { return app.Backend().TerminationRequested(); });
  graph->SetPanel(std::move(panel));
  int driver = Detect;
  int mode = 0;
  graph->DetectGraph(driver, mode);
  int status = graph->GraphResult();
  if (status == grOk) {
    graph->InitGraph(driver, mode, "");
    status = graph->GraphResult();
    // A failed InitGraph leaves nothing to draw on: every drawing call would fail.
    if (status == grOk && !graph->InGraphicsMode()) status = grNoInitGraph;
  }
  if (status != grOk) {
    const std::string reason = graph->ErrorText();
    graph.reset();  // the device, if any was taken, is given back before the text returns
    ReportGraphicsFailure(app, status, reason);
    return nullptr;
  }
  graph->ClearDevice();
  return graph;
}

void LeaveGraphics(AppContext& context, TGraph& graph) {
  const std::string lost = graph.LostText();
  graph.CloseGraph();
  ResumeText(context.App);
  // The device went away under the view (the display's connection lost): the view ended as on
  // Esc, the data stay, and the user is told why.
  if (!lost.empty()) MessageBox(context.App, "\003Chyba grafiky\n" + lost, mfError | mfOKButton);
}

}  // namespace slx
