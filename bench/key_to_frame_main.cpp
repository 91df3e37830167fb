// key_to_frame: the anaglyph view's answer to "+" and "-" at a million stars, from the key read to
// the new frame presented, through a real presenter: half blocks on a pseudo-terminal of 200x60
// cells (its output read and thrown away as fast as it comes), or offscreen with no frames saved.
// The keys alternate "+" and "-" and are all typed before the first frame, so each wait for a key
// ends at once; the loop is the view's own: clear, draw, caption, present, read the key. Prints
// the median time over the keys in seconds.
//
//   key_to_frame --presenter blocks|offscreen [--star-by-star] [--keys N] [--stars N]
//
// --star-by-star  the drawing of before: every star projected and drawn one at a time through
//                 TGraph::PieSlice at each key, on one thread
// --keys N        keys timed (default 40); --stars N  stars in the list (default 1,000,000)
//
// Exit status 0 with the time on standard output; 1 when the presenter could not start; 2 for a
// wrong command line.

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_stars.h"
#include "core/projection.h"
#include "gfx/graph.h"
#include "gfx/keyboard.h"
#include "gfx/keys.h"
#include "gfx/presenters.h"
#include "sky/anaglyph.h"
#include "sky/projected_sky.h"

namespace {

using Clock = std::chrono::steady_clock;
using slx::bench::kWholeSky;

constexpr std::string_view kUsage =
    "usage: key_to_frame --presenter blocks|offscreen [--star-by-star] [--keys N] [--stars N]\n";

// A pseudo-terminal whose output is read and dropped on a thread of its own.
class DrainedPty {
 public:
  bool Open() {
    winsize size{};
    size.ws_col = 200;
    size.ws_row = 60;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return false;
    termios mode{};
    tcgetattr(slave_, &mode);
    cfmakeraw(&mode);  // the typed keys wait as they are, not for a line's end
    tcsetattr(slave_, TCSANOW, &mode);
    drain_ = std::thread([this] {
      char buf[1 << 16];
      while (!stop_.load() && read(master_, buf, sizeof buf) > 0) {
      }
    });
    return true;
  }
  bool Type(std::string_view keys) const {
    return write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
  }
  int Slave() const { return slave_; }
  ~DrainedPty() {
    stop_ = true;
    if (slave_ >= 0) close(slave_);  // the master's read then ends
    if (drain_.joinable()) drain_.join();
    if (master_ >= 0) close(master_);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread drain_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string presenter;
  bool star_by_star = false;
  long keys = 40;
  long count = 1'000'000;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const std::string_view next = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--presenter" && (next == "blocks" || next == "offscreen")) {
      presenter = next;
      ++i;
    } else if (arg == "--star-by-star") {
      star_by_star = true;
    } else if ((arg == "--keys" || arg == "--stars") && slx::bench::ParseCount(next)) {
      (arg == "--keys" ? keys : count) = *slx::bench::ParseCount(next);
      ++i;
    } else {
      presenter.clear();
      break;
    }
  }
  if (presenter.empty()) {
    std::fputs(kUsage.data(), stderr);
    return 2;
  }

  std::string typed;
  for (long k = 0; k <= keys; ++k) typed += k % 2 == 0 ? '+' : '-';
  slx::TGraphConfig config{.Graphics = presenter, .Term = "xterm-256color"};
  DrainedPty pty;
  if (presenter == "blocks") {
    if (!pty.Open()) {
      std::fputs("key_to_frame: no pseudo-terminal\n", stderr);
      return 1;
    }
    config.TerminalFd = pty.Slave();
  } else {
    config.Keys = typed;
  }

  const slx::TStarList stars = slx::bench::MakeStars(count);
  slx::TKeyboard keyboard;
  slx::TGraph graph(keyboard, slx::ConfiguredPresenters(config));
  int driver = slx::Detect;
  int mode = 0;
  graph.InitGraph(driver, mode, "");
  if (graph.GraphResult() != slx::grOk) {
    std::fprintf(stderr, "key_to_frame: %s\n", graph.ErrorText().c_str());
    return 1;
  }
  // Typed once the presenter has the terminal: taking it over drops what was typed before.
  if (presenter == "blocks" && !pty.Type(typed)) {
    std::fputs("key_to_frame: could not type the keys\n", stderr);
    return 1;
  }
  const double scale = slx::SkyScale(graph.GetMaxX(), graph.GetMaxY(), kWholeSky);
  const slx::ProjectedSky sky(stars, kWholeSky, scale, graph.GetMaxY());
  double depth = 1.0;
  std::vector<double> seconds;
  Clock::time_point key_read{};
  for (long k = 0; k <= keys; ++k) {
    if (star_by_star) {
      slx::DrawAnaglyphStarByStar(graph, stars, kWholeSky, scale, depth);
    } else {
      slx::DrawAnaglyph(graph, sky, depth);
    }
    graph.SetColor(slx::White);
    graph.OutTextXY(1, 1, slx::kAnaglyphCaption);
    const int key = graph.ReadKey();  // presents the frame, then reads the next key
    const Clock::time_point now = Clock::now();
    if (k > 0) seconds.push_back(std::chrono::duration<double>(now - key_read).count());
    key_read = now;
    if (key != '+' && key != '-') {
      std::fprintf(stderr, "key_to_frame: key %d instead of + or -\n", key);
      return 1;
    }
    graph.ClearDevice();
    depth = key == '+' ? depth * slx::kDepthStep : depth / slx::kDepthStep;
  }
  graph.CloseGraph();
  std::sort(seconds.begin(), seconds.end());
  std::printf("%.6f\n", seconds[seconds.size() / 2]);
  return 0;
}
