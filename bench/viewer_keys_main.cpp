// viewer_keys: the real viewer on a pseudo-terminal, driven the way a user drives it, with the
// moments a user waits for timed. The program is started on a terminal of COLSxROWS with a drive D
// holding CATS/tyc_main.dat (or hip_main.dat); this program plays the terminal: it answers the
// graphics query as a terminal without pixel graphics does (so the view shows in character
// blocks), reads everything the viewer writes, and types:
//
//   Alt-K o, Down (TYCHO), Enter    the catalogue opened
//   Alt-K d, Tab x4, LIMIT, Enter   the widest field read at that limiting magnitude: the scan
//   Enter                           the count box closed; the read is done --scans times, the
//                                   data cleared before each next one (Alt-D v, Enter)
//   Alt-Z 3, a pointer move, Esc    after each read: the 3-D view's first opening, to its frame,
//                                   and at once the pointer over a star, to its panel
//   Alt-Z 3                         the 3-D view opened: the menu pick to the first frame written
//   + - + - ...                     each key to its frame written
//   Esc                             back to the desktop
//   Alt-Z 3, pointer moves          the 3-D view opened again, and at once the pointer moved over
//                                   the picture (SGR motion reports, as a terminal with its mouse
//                                   reporting on sends them): each report to the panel written
//                                   that names the star under it; the first one also waits for
//                                   whatever the view still does after its first frame
//   Alt-Z 2, a key                  the flat map opened and closed
//   Alt-X                           the end
//
// A frame counts as presented when its last byte has been read from the terminal: the end of the
// synchronized update that closes every frame. Prints, in seconds:
//
//   scan_s BEST MEDIAN        the scan (Enter in the field dialog to the count box)
//   stars N                   the count the box shows
//   first_open_3d_s MEDIAN MAX  the 3-D view's first opening after each read: projected anew
//   open_3d_s MEDIAN MAX      over the openings after the last read and its first: drawn from the
//                             projection kept since
//   key_3d_s MEDIAN MAX       over all keys of all openings
//   pointer_first_s MEDIAN MAX  the first report of each later opening, right after its frame
//   pointer_after_read_s MEDIAN MAX  the same at the first opening after each read
//   pointer_s MEDIAN MAX      over all later reports
//   open_2d_s MEDIAN MAX
//
//   viewer_keys [--catalog tyc|hip] [--limit M] [--scans N] [--opens N] [--keys N]
//               [--size COLSxROWS] DRIVE_DIR [SIDERALUX]
//
// SIDERALUX defaults to the viewer built next to this program (../sideralux). Exit status 0 with
// the figures on standard output; 1 when the viewer did not do what was asked in time; 2 for a
// wrong command line.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kUsage =
    "usage: viewer_keys [--catalog tyc|hip] [--limit M] [--scans N] [--opens N] [--keys N] "
    "[--size COLSxROWS] "
    "DRIVE_DIR [SIDERALUX]\n";

constexpr std::string_view kFrameEnd = "\x1b[?2026l";          // the last bytes of every frame
constexpr std::string_view kAttributesQuery = "\x1b[c";        // asked when a view opens
constexpr std::string_view kAttributesReply = "\x1b[?62;22c";  // a terminal without sixels
constexpr std::string_view kDesktop = "Konec";                 // in the status line
constexpr std::string_view kCountBox = "nalezeno";
// A line of the panel that names a star in the anaglyph: its red-to-green offset.
constexpr std::string_view kStarPanel = "\u010d\u2192z";

constexpr int kStepMs = 20000;  // a step the viewer must finish within
constexpr int kQuietMs = 150;   // no output for this long: the screen is drawn

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Viewer {
 public:
  Viewer(const std::string& program, const std::string& drive, int cols, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw Failure("no pseudo-terminal");
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LC_ALL");
      setenv("SIDERALUX_DRIVES", "", 1);
      // The terminal this program plays, and nothing else: no tmux, no window, no forced kind.
      for (const char* name : {"TMUX", "TMUX_PANE", "DISPLAY", "WAYLAND_DISPLAY",
                               "SIDERALUX_GRAPHICS", "SIDERALUX_KEYS", "SIDERALUX_FRAMES"})
        unsetenv(name);
      const std::string drive_arg = "D=" + drive;
      execl(program.c_str(), program.c_str(), "--drive", drive_arg.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;
  ~Viewer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  void Type(std::string_view keys) {
    mark_ = seen_.size();
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      throw Failure("could not type");
  }

  // Reads until `text` has come since the last Type; the time it came.
  Clock::time_point WaitFor(std::string_view text, int timeout_ms = kStepMs) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (seen_.find(text, mark_) == std::string::npos) {
      if (!ReadSome(end)) throw Failure("no \"" + Printable(text) + "\" in time");
    }
    return Clock::now();
  }

  // Reads until the viewer has written nothing for a while: the screen is drawn.
  void WaitQuiet() {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kStepMs);
    while (Clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, kQuietMs) == 0) return;
      ReadSome(end);
    }
    throw Failure("the screen does not settle");
  }

  // Reads until `text` and then `after` have come since the last Type; the time the latter came.
  Clock::time_point WaitForThen(std::string_view text, std::string_view after) {
    WaitFor(text);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kStepMs);
    while (seen_.find(after, seen_.find(text, mark_)) == std::string::npos) {
      if (!ReadSome(end)) throw Failure("no \"" + Printable(after) + "\" in time");
    }
    return Clock::now();
  }

  // Everything written since the last Type.
  std::string_view SinceType() const { return std::string_view(seen_).substr(mark_); }

  void WaitExit() {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kStepMs);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > end) throw Failure("the viewer did not end");
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        char buf[65536];
        if (read(master_, buf, sizeof buf) <= 0) usleep(1000);
      }
    }
    pid_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw Failure("the viewer failed");
  }

 private:
  static std::string Printable(std::string_view text) {
    std::string out;
    for (const char c : text) out += c == '\x1b' ? std::string("\\e") : std::string(1, c);
    return out;
  }

  // Reads what is there, waiting at most until `end`; answers the device attributes query as a
  // terminal would. False when nothing came in time or the terminal closed.
  bool ReadSome(Clock::time_point end) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return true;  // the caller looks at the time
    char buf[1 << 16];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    const std::size_t old_size = seen_.size();
    seen_.append(buf, static_cast<std::size_t>(n));
    // Only a query that ends in the new bytes is new, though it may have begun before them.
    std::size_t at =
        old_size >= kAttributesQuery.size() ? old_size - kAttributesQuery.size() + 1 : 0;
    while ((at = seen_.find(kAttributesQuery, at)) != std::string::npos) {
      if (write(master_, kAttributesReply.data(), kAttributesReply.size()) < 0)
        throw Failure("could not answer the terminal query");
      at += kAttributesQuery.size();
    }
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string seen_;
  std::size_t mark_ = 0;
};

// The pointer over the stars of the picture (64x24 cells at the top left at 80x25; the widest
// field, twice as wide as high, fills its lower two thirds): a report of motion with no button
// held, at the k-th cell of the n-th opening's walk, 1-based; no two in a row at the same cell.
std::string PointerReport(long n, long k) {
  const long col = 4 + (n * 7 + k * 11) % 56;
  const long row = 10 + (n * 3 + k * 5) % 13;
  return "\x1b[<35;" + std::to_string(col) + ";" + std::to_string(row) + "M";
}

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

std::pair<double, double> MedianMax(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.back()};
}

struct Options {
  std::string catalog = "tyc";
  std::string limit = "20";
  long scans = 3;
  long opens = 5;
  long keys = 20;
  int cols = 80;
  int rows = 25;
  std::string drive;
  std::string program;
};

std::optional<long> Count(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 1) return std::nullopt;
  return v;
}

std::optional<Options> Parse(int argc, char** argv) {
  Options o;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_next = i + 1 < argc;
    if (arg == "--catalog" && has_next) {
      o.catalog = argv[++i];
      if (o.catalog != "tyc" && o.catalog != "hip") return std::nullopt;
    } else if (arg == "--limit" && has_next) {
      o.limit = argv[++i];
    } else if ((arg == "--scans" || arg == "--opens" || arg == "--keys") && has_next) {
      const std::optional<long> v = Count(argv[++i]);
      if (!v) return std::nullopt;
      (arg == "--scans" ? o.scans : arg == "--opens" ? o.opens : o.keys) = *v;
    } else if (arg == "--size" && has_next) {
      if (std::sscanf(argv[++i], "%dx%d", &o.cols, &o.rows) != 2 || o.cols < 80 || o.rows < 25)
        return std::nullopt;
    } else if (!arg.empty() && arg[0] != '-') {
      rest.emplace_back(arg);
    } else {
      return std::nullopt;
    }
  }
  if (rest.empty() || rest.size() > 2) return std::nullopt;
  o.drive = rest[0];
  if (rest.size() == 2) {
    o.program = rest[1];
  } else {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string self = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : argv[0];
    self.erase(self.rfind('/') == std::string::npos ? 0 : self.rfind('/'));
    o.program = (self.empty() ? "." : self) + "/../sideralux";
  }
  return o;
}

// The count in the box: the digits after "nalezeno".
std::string CountShown(std::string_view text) {
  const std::size_t at = text.find(kCountBox);
  std::string digits;
  for (std::size_t i = at + kCountBox.size(); i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (!digits.empty()) {
      break;
    }
  }
  return digits.empty() ? "?" : digits;
}

void Run(const Options& o) {
  Viewer v(o.program, o.drive, o.cols, o.rows);
  v.WaitFor(kDesktop);
  v.WaitQuiet();
  v.Type("\x1bk");
  v.WaitQuiet();
  v.Type("o");
  v.WaitQuiet();
  if (o.catalog == "tyc") {
    v.Type("\x1b[B");
    v.WaitQuiet();
  }
  v.Type("\r");
  v.WaitQuiet();
  // Each read is a fresh scan of the whole file: the viewer keeps nothing of the one before.
  std::vector<double> scans;
  std::vector<double> firsts;
  std::vector<double> read_points;
  std::string stars;
  for (long n = 0; n < o.scans; ++n) {
    if (n > 0) {  // the data cleared first: a catalogue is read into an empty memory
      v.Type(
          "\x1b"
          "d");
      v.WaitQuiet();
      v.Type("v");
      v.WaitQuiet();
      v.Type("\r");
      v.WaitQuiet();
    }
    v.Type("\x1bk");
    v.WaitQuiet();
    v.Type("d");
    v.WaitQuiet();
    v.Type("\t\t\t\t");
    v.WaitQuiet();
    v.Type(o.limit);
    v.WaitQuiet();
    const Clock::time_point scan_start = Clock::now();
    v.Type("\r");
    scans.push_back(Seconds(scan_start, v.WaitFor(kCountBox, 120000)));
    v.WaitQuiet();
    stars = CountShown(v.SinceType());
    v.Type("\r");
    v.WaitQuiet();
    // The 3-D view's first opening after this read: the stars projected anew.
    v.Type("\x1bz");
    v.WaitQuiet();
    const Clock::time_point pick = Clock::now();
    v.Type("3");
    firsts.push_back(Seconds(pick, v.WaitFor(kFrameEnd)));
    // And at once the pointer over a star: the index under it is made anew too.
    const Clock::time_point moved = Clock::now();
    v.Type(PointerReport(n, 0));
    read_points.push_back(Seconds(moved, v.WaitForThen(kStarPanel, kFrameEnd)));
    v.Type("\x1b");
    v.WaitFor(kDesktop);
    v.WaitQuiet();
  }

  std::vector<double> opens;
  std::vector<double> keys;
  for (long n = 0; n < o.opens; ++n) {
    v.Type("\x1bz");
    v.WaitQuiet();
    const Clock::time_point pick = Clock::now();
    v.Type("3");
    opens.push_back(Seconds(pick, v.WaitFor(kFrameEnd)));
    for (long k = 0; k < o.keys; ++k) {
      const Clock::time_point typed = Clock::now();
      v.Type(k % 2 == 0 ? "+" : "-");
      keys.push_back(Seconds(typed, v.WaitFor(kFrameEnd)));
    }
    v.Type("\x1b");
    v.WaitFor(kDesktop);
    v.WaitQuiet();
  }
  std::vector<double> first_points;
  std::vector<double> points;
  for (long n = 0; n < o.opens; ++n) {
    v.Type("\x1bz");
    v.WaitQuiet();
    v.Type("3");
    v.WaitFor(kFrameEnd);
    for (long k = 0; k <= o.keys; ++k) {
      const Clock::time_point moved = Clock::now();
      v.Type(PointerReport(n, k));
      (k == 0 ? first_points : points)
          .push_back(Seconds(moved, v.WaitForThen(kStarPanel, kFrameEnd)));
    }
    v.Type("\x1b");
    v.WaitFor(kDesktop);
    v.WaitQuiet();
  }
  std::vector<double> flat;
  for (long n = 0; n < o.opens; ++n) {
    v.Type("\x1bz");
    v.WaitQuiet();
    const Clock::time_point pick = Clock::now();
    v.Type("2");
    flat.push_back(Seconds(pick, v.WaitFor(kFrameEnd)));
    v.Type("a");
    v.WaitFor(kDesktop);
    v.WaitQuiet();
  }
  v.Type("\x1bx");
  v.WaitExit();

  std::printf("scan_s %.6f %.6f\n", *std::min_element(scans.begin(), scans.end()),
              MedianMax(scans).first);
  std::printf("stars %s\n", stars.c_str());
  const auto print = [](const char* name, const std::vector<double>& times) {
    const auto [median, max] = MedianMax(times);
    std::printf("%s %.6f %.6f\n", name, median, max);
  };
  print("first_open_3d_s", firsts);
  print("open_3d_s", opens);
  print("key_3d_s", keys);
  print("pointer_first_s", first_points);
  print("pointer_after_read_s", read_points);
  print("pointer_s", points);
  print("open_2d_s", flat);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = Parse(argc, argv);
  if (!options) {
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  try {
    Run(*options);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "viewer_keys: %s\n", failure.what());
    return 1;
  }
  return 0;
}
