// Shows a test picture on the presenter SIDERALUX_GRAPHICS chooses and echoes the keys read, so
// each presenter can be tried by hand: stars, a red/green pair, the font, all 16 colours.
// "+" and "-" move the green images, Esc ends.
#include <cstdio>
#include <random>
#include <string>

#include "gfx/graph.h"
#include "gfx/presenters.h"

namespace {

// Rebuilds the whole frame from blank on each call. ClearDevice also drops the recorded text runs,
// so old key lines do not pile up under the new one.
void Draw(slx::TGraph& graph, int shift, const std::string& last_keys) {
  graph.ClearDevice();
  std::array<std::uint8_t, 8> pattern{};
  std::minstd_rand random(42);  // the same sky every time
  for (int i = 0; i < 400; ++i) {
    const int x = static_cast<int>(random() % 640);
    const int y = 20 + static_cast<int>(random() % 460);
    const int r = static_cast<int>(random() % 5);
    graph.SetColor(slx::Red);
    // SetFillPattern takes pattern and colour together, so the current pattern is read back to
    // change the colour alone.
    graph.GetFillPattern(pattern);
    graph.SetFillPattern(pattern, slx::Red);
    graph.PieSlice(x, y, 0, 360, r);
    graph.SetColor(slx::Green);
    graph.GetFillPattern(pattern);
    graph.SetFillPattern(pattern, slx::Green);
    // Where i % 7 is 0 the green disc stays on the red one; with shift 2, star 5 has it 10 pixels
    // to the right. Green is drawn later and covers red where they meet.
    graph.PieSlice(x + shift * (i % 7), y, 0, 360, r);
  }
  for (int c = 0; c < 16; ++c) {
    graph.SetColor(c);
    graph.GetFillPattern(pattern);
    // Colour 0 would vanish on the black background, so its disc is filled with 8.
    graph.SetFillPattern(pattern, c == 0 ? 8 : c);
    graph.PieSlice(20 + 38 * c, 440, 0, 360, 14);
  }
  graph.SetColor(slx::White);
  graph.OutTextXY(1, 1, "Esc = konec        +,- = upravit prostorovy vjem");
  graph.SetColor(slx::Yellow);
  graph.OutTextXY(1, 12, " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_");
  graph.OutTextXY(1, 22, "`abcdefghijklmnopqrstuvwxyz{|}~");
  graph.SetColor(slx::LightCyan);
  graph.OutTextXY(1, 34, "keys: " + last_keys);
}

}  // namespace

int main() {
  slx::TKeyboard keyboard;
  slx::TGraph graph(keyboard, slx::EnvironmentPresenters());
  int driver = slx::Detect;
  int mode = 0;
  graph.DetectGraph(driver, mode);
  if (graph.GraphResult() != slx::grOk) {
    std::printf("Chyba grafiky: %s\n", graph.ErrorText().c_str());
    return 1;
  }
  graph.InitGraph(driver, mode, "");
  if (graph.GraphResult() != slx::grOk) {
    std::printf("Chyba grafiky: %s\n", graph.ErrorText().c_str());
    return 1;
  }
  int shift = 1;
  std::string keys;
  while (true) {
    Draw(graph, shift, keys);
    const int key = graph.ReadKey();
    keys += std::to_string(key) + " ";
    // Keeps the last 60 characters, so the first number may lose digits. With "keys: " that makes
    // 66 glyphs of 8 pixels, 528 of the 640.
    if (keys.size() > 60) keys.erase(0, keys.size() - 60);
    if (key == 27) break;
    if (key == '+') ++shift;
    if (key == '-') --shift;
  }
  // Copied before CloseGraph, which drops the presenter and leaves PresenterName empty.
  const std::string name(graph.PresenterName());
  graph.CloseGraph();
  std::printf("presenter: %s, keys: %s\n", name.c_str(), keys.c_str());
  return 0;
}
