// The offscreen presenter: numbered PNG frames and scripted keys, driven through TGraph.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/glasses.h"
#include "gfx/graph.h"
#include "gfx/presenters.h"
#include "gfx/terminal_presenters.h"
#include "png_read.h"
#include "term/errno_reason.h"

namespace slx {
namespace {

namespace fs = std::filesystem;

// Runs TGraph on the offscreen presenter and checks the files it leaves, the keys it returns and
// the errors it reports. A typical test makes a TempDir, a keyboard and a graph configured by
// Offscreen, calls Init, draws, and then calls ReadKey, which saves a frame if it has to wait and
// takes the next key from the script. The saved frames are read back with ReadPngFile. The graph
// is declared after the directory and the keyboard, so it is destroyed before them.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "slx-gfx-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so it needs writable memory, and pattern
    // holds the real name afterwards.
    const char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    path_ = pattern;
  }
  ~TempDir() {
    // With an error code remove_all does not throw a file system error out of the destructor. A
    // directory that a test has already removed is not an error.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// The fields not named here, such as Glasses, keep the defaults of TGraphConfig. An empty path for
// the frames means that none are saved.
TGraphConfig Offscreen(const fs::path& frames, std::string keys) {
  return {.Graphics = "offscreen", .FramesDir = frames.string(), .Keys = std::move(keys)};
}

// Returns void because ASSERT_EQ needs that. A failed assertion leaves Init only, and the calling
// test goes on.
void Init(TGraph& graph) {
  int driver = Detect;
  int mode = 0;
  graph.InitGraph(driver, mode, "");
  ASSERT_EQ(graph.GraphResult(), grOk) << graph.ErrorText();
}

TEST(Offscreen, EachWaitForAKeySavesADecodableFrame) {
  TempDir dir;
  const fs::path frames = dir.Path() / "frames";  // created on demand
  TKeyboard keyboard;
  // Three keys, yet five reads and four frames: Left arrives as 0 and then its scan code 75, and
  // the second of these is already at hand, so nothing waits and nothing is saved.
  TGraph graph(keyboard, ConfiguredPresenters(Offscreen(frames, "+<Left><Esc>")));
  Init(graph);
  EXPECT_EQ(graph.PresenterName(), "offscreen");
  graph.SetColor(Red);
  graph.PieSlice(100, 50, 0, 360, 4);
  graph.SetColor(White);
  graph.OutTextXY(1, 1, "Esc");
  EXPECT_EQ(graph.ReadKey(), '+');  // frame 1
  graph.ClearDevice();
  graph.SetColor(Green);
  graph.PieSlice(600, 470, 0, 360, 2);
  EXPECT_EQ(graph.ReadKey(), 0);                                   // frame 2
  EXPECT_EQ(graph.ReadKey(), 75);                                  // no wait, no frame
  EXPECT_EQ(graph.ReadKey(), 27);                                  // frame 3
  EXPECT_EQ(graph.ReadKey(), 27) << "the script is used up: Esc";  // frame 4
  graph.CloseGraph();

  EXPECT_TRUE(fs::exists(frames / "frame-0001.png"));
  EXPECT_TRUE(fs::exists(frames / "frame-0004.png"));
  EXPECT_FALSE(fs::exists(frames / "frame-0005.png"));
  const test::RgbPicture first = test::ReadPngFile((frames / "frame-0001.png").string());
  ASSERT_EQ(first.error, "");
  ASSERT_EQ(first.width, 640);
  ASSERT_EQ(first.height, 480);
  // 50 - 4 = 46 is the top of the circle, where the outline in the current colour runs. Row 60
  // below lies outside the radius.
  EXPECT_EQ(first.At(100, 46), (TRgb{0xAA, 0, 0}));        // the red outline
  EXPECT_EQ(first.At(100, 50), (TRgb{0xFF, 0xFF, 0xFF}));  // the solid white fill
  EXPECT_EQ(first.At(100, 60), (TRgb{0, 0, 0}));
  EXPECT_EQ(first.At(600, 470), (TRgb{0, 0, 0}));  // not drawn yet
  const test::RgbPicture second = test::ReadPngFile((frames / "frame-0002.png").string());
  ASSERT_EQ(second.error, "");
  EXPECT_EQ(second.At(100, 50), (TRgb{0, 0, 0}));      // cleared
  // Again the top of the outline, 470 - 2 = 468.
  EXPECT_EQ(second.At(600, 468), (TRgb{0, 0xAA, 0}));  // the green outline
  for (const auto& entry : fs::directory_iterator(frames))
    EXPECT_EQ(entry.path().extension(), ".png") << "no temporary file is left";
}

// With a panel (a view's), each frame gets the panel's text beside it: the panel with no
// pointer, since nothing points here, its lines and then the scale's marks.
TEST(Offscreen, APanelIsWrittenBesideEachFrame) {
  TempDir dir;
  TKeyboard keyboard;
  TGraph graph(keyboard, ConfiguredPresenters(Offscreen(dir.Path(), "+-")));
  // Counts the calls and goes into the panel's text, which shows that the panel is asked for anew
  // for each frame and not kept from the first.
  int asked = 0;
  graph.SetPanel([&asked](std::optional<TPixel> pixel) {
    EXPECT_FALSE(pixel);
    ++asked;
    TPanel panel;
    panel.Lines = {{"Zorné pole", White}, {"hloubka " + std::to_string(asked)}, {"bad\x1b[2J"}};
    panel.RATicks = {{639, "0h"}, {320, "12h"}};
    panel.DecTicks = {{159, "+90"}};
    return panel;
  });
  Init(graph);
  EXPECT_EQ(graph.ReadKey(), '+');
  EXPECT_EQ(graph.ReadKey(), '-');
  graph.CloseGraph();
  const auto read = [&](const char* name) {
    std::ifstream in(dir.Path() / name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  // The lines come first, then the RA ticks as x and the declination ticks as y with their frame
  // positions. The escape byte in the third line becomes '?', while the UTF-8 letter stays.
  EXPECT_EQ(read("frame-0001.txt"),
            "Zorné pole\nhloubka 1\nbad?[2J\nx 639 0h\nx 320 12h\ny 159 +90\n");
  // The length is in bytes: é takes two, so the first line has 11 and a newline, the second 9 and
  // a newline, 22 together.
  EXPECT_EQ(read("frame-0002.txt").substr(0, 22), "Zorné pole\nhloubka 2\n");
  EXPECT_TRUE(fs::exists(dir.Path() / "frame-0002.png"));
  EXPECT_FALSE(fs::exists(dir.Path() / "frame-0003.txt"));
}

// Red-cyan glasses: the saved frame shows the green image in cyan; the red one, and the frame the
// view drew, keep their colours.
TEST(Offscreen, RedCyanGlassesSaveTheGreenImageInCyan) {
  // Red-green is the control: the same drawing must keep its green there.
  for (const char* glasses : {"red-cyan", "red-green"}) {
    TempDir dir;
    TKeyboard keyboard;
    TGraphConfig config = Offscreen(dir.Path(), "");
    config.Glasses = glasses;
    TGraph graph(keyboard, ConfiguredPresenters(config));
    Init(graph);
    graph.SetColor(Red);
    graph.PieSlice(100, 50, 0, 360, 3);
    graph.SetColor(Green);
    graph.PieSlice(300, 50, 0, 360, 3);
    // Called for the frame it saves. The script is empty, so the key itself is of no interest.
    graph.ReadKey();
    graph.CloseGraph();
    EXPECT_EQ(graph.FrameBuffer().At(300, 47), Green) << "the colour number stays";
    EXPECT_EQ(graph.FrameBuffer().Palette(), kDefaultPalette);
    const test::RgbPicture frame = test::ReadPngFile((dir.Path() / "frame-0001.png").string());
    ASSERT_EQ(frame.error, "") << glasses;
    const bool cyan = std::string_view(glasses) == "red-cyan";
    // Row 47 is 50 - 3, the top of the outline, so the colour tested is the one from SetColor and
    // not the fill.
    EXPECT_EQ(frame.At(300, 47), cyan ? (TRgb{0, 0xAA, 0xAA}) : (TRgb{0, 0xAA, 0})) << glasses;
    EXPECT_EQ(frame.At(100, 47), (TRgb{0xAA, 0, 0})) << glasses;
  }
}

TEST(GlassesSetting, NamesAndPalettes) {
  EXPECT_EQ(ParseGlasses(""), TGlasses::RedGreen);
  EXPECT_EQ(ParseGlasses("red-green"), TGlasses::RedGreen);
  EXPECT_EQ(ParseGlasses("Red-Cyan"), TGlasses::RedCyan);
  // An unknown name gives no value instead of falling back to the default, unlike the empty string
  // above.
  EXPECT_EQ(ParseGlasses("cyan"), std::nullopt);
  EXPECT_EQ(GlassesName(TGlasses::RedCyan), "red-cyan");
  EXPECT_EQ(GlassesPalette(TGlasses::RedGreen), kDefaultPalette);
  const TPalette cyan = GlassesPalette(TGlasses::RedCyan);
  for (int c = 0; c < kColorCount; ++c) {
    // Green is the one entry allowed to differ, and it is checked after the loop.
    if (c == Green) continue;
    EXPECT_EQ(cyan[static_cast<std::size_t>(c)], kDefaultPalette[static_cast<std::size_t>(c)]) << c;
  }
  EXPECT_EQ(cyan[Green], kDefaultPalette[Cyan]);
}

TEST(Offscreen, NumberingGoesOnInTheNextSession) {
  TempDir dir;
  TKeyboard keyboard;
  for (int session = 0; session < 2; ++session) {
    // The second graph shares only the keyboard and the directory with the first. Each session
    // waits twice, so the first saves frames 1 and 2 and the second must go on with 3 and 4.
    TGraph graph(keyboard, ConfiguredPresenters(Offscreen(dir.Path(), "x")));
    Init(graph);
    EXPECT_EQ(graph.ReadKey(), 'x');
    EXPECT_EQ(graph.ReadKey(), 27);
  }
  for (const char* name : {"frame-0001.png", "frame-0002.png", "frame-0003.png", "frame-0004.png"})
    EXPECT_TRUE(fs::exists(dir.Path() / name)) << name;
  // Four digits are the least width, not a limit: a longer number is written in full.
  EXPECT_EQ(FrameFileName(12345), "frame-12345.png");
}

// A frame number as large as a name may hold: the next one is counted on from it, not wrapped.
TEST(Offscreen, NumberingGoesOnAfterTheLargestFrameNumber) {
  TempDir dir;
  // This is the largest 32-bit int, so the next number needs a wider type. The content is no PNG,
  // as only the name counts for the numbering.
  std::ofstream(dir.Path() / "frame-2147483647.png") << "x";
  TKeyboard keyboard;
  TGraph graph(keyboard, ConfiguredPresenters(Offscreen(dir.Path(), "")));
  Init(graph);
  EXPECT_EQ(graph.ReadKey(), 27);
  EXPECT_EQ(graph.GraphResult(), grOk) << graph.ErrorText();
  EXPECT_TRUE(fs::exists(dir.Path() / "frame-2147483648.png"));
}

TEST(Offscreen, WithoutFramesDirectoryNothingIsWritten) {
  TKeyboard keyboard;
  TGraph graph(keyboard, ConfiguredPresenters(Offscreen("", "")));
  Init(graph);
  // The script still works without a directory: an empty one gives Esc.
  EXPECT_EQ(graph.ReadKey(), 27);
  EXPECT_EQ(graph.GraphResult(), grOk);
}

TEST(Offscreen, WrongKeyScriptIsAStartFailureWithItsReason) {
  TKeyboard keyboard;
  TGraph graph(keyboard, ConfiguredPresenters(Offscreen("", "<Escape>")));
  int driver = Detect;
  int mode = 0;
  // A bad script shows up at detection already, before any InitGraph, and the message names both
  // the variable and the rejected key.
  graph.DetectGraph(driver, mode);
  EXPECT_EQ(graph.GraphResult(), grNotDetected);
  EXPECT_NE(graph.ErrorText().find("SIDERALUX_KEYS"), std::string::npos) << graph.ErrorText();
  EXPECT_NE(graph.ErrorText().find("<Escape>"), std::string::npos) << graph.ErrorText();
}

TEST(Offscreen, FramesDirectoryThatCannotBeMadeIsAStartFailure) {
  TempDir dir;
  // A directory cannot be made below a plain file, whoever runs the test. A directory that is
  // merely missing is created, as the first test shows.
  const fs::path file = dir.Path() / "plain-file";
  std::ofstream(file) << "x";
  const TPresenterStart start = StartPresenter(Offscreen(file / "frames", ""));
  EXPECT_EQ(start.Presenter, nullptr);
  EXPECT_NE(start.Reason.find("plain-file"), std::string::npos) << start.Reason;
}

TEST(Offscreen, FramesDirectoryThatCannotBeWrittenIsAStartFailure) {
  // /proc/self takes no new file, for root too; a directory without write permission for others.
  std::vector<fs::path> dirs = {"/proc/self"};
  TempDir dir;
  // Root is not bound by the permission bits and could write there, so for root only /proc/self is
  // tried.
  if (::geteuid() != 0) {
    fs::create_directory(dir.Path() / "read-only");
    // Only the write permission is missing: execute lets paths inside be looked up, and read lets
    // the loop at the end list the directory.
    fs::permissions(dir.Path() / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
    dirs.push_back(dir.Path() / "read-only");
  }
  for (const fs::path& frames : dirs) {
    TKeyboard keyboard;
    TGraph graph(keyboard, ConfiguredPresenters(Offscreen(frames, "")));
    int driver = Detect;
    int mode = 0;
    graph.InitGraph(driver, mode, "");
    // InitGraph reports through its driver argument as well as through GraphResult, which is why
    // driver is a variable here.
    EXPECT_EQ(driver, grNotDetected) << frames;
    EXPECT_EQ(graph.GraphResult(), grNotDetected);
    // The reason in Czech, as the file error boxes give it, never the system's English text.
    const int fd = ::open((frames / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    // The test tries to create a file itself to learn which error this directory gives. The
    // attempt has to fail, or errno would mean nothing.
    ASSERT_LT(fd, 0) << frames;
    // Saved at once, because later calls may overwrite errno.
    const int err = errno;
    EXPECT_EQ(graph.ErrorText(), "do adresáře pro snímky nelze zapisovat: " + frames.string() +
                                     ": " + ErrnoReason(err));
    EXPECT_EQ(graph.ErrorText().find(std::strerror(err)), std::string::npos) << graph.ErrorText();
    // A refused start must leave no file with this prefix behind.
    for (const auto& entry : fs::directory_iterator(frames))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".frame-probe")) << entry.path();
  }
}

TEST(Offscreen, FrameThatCannotBeSavedIsReported) {
  TempDir dir;
  TKeyboard keyboard;
  TGraph graph(keyboard, ConfiguredPresenters(Offscreen(dir.Path(), "ab")));
  Init(graph);
  EXPECT_EQ(graph.ReadKey(), 'a');
  fs::remove_all(dir.Path());  // the directory goes away under the running view
  // The key is still delivered although the frame is lost; the failure shows only in GraphResult
  // and ErrorText.
  EXPECT_EQ(graph.ReadKey(), 'b');
  EXPECT_EQ(graph.GraphResult(), grError);
  EXPECT_NE(graph.ErrorText().find("frame-0002.png"), std::string::npos) << graph.ErrorText();
}

TEST(Presenters, UnknownKindIsRefusedWithTheChoices) {
  const TPresenterStart start = StartPresenter({.Graphics = "vga"});
  EXPECT_EQ(start.Presenter, nullptr);
  EXPECT_NE(start.Reason.find("vga"), std::string::npos);
  EXPECT_NE(start.Reason.find("blocks"), std::string::npos);
}

TEST(Presenters, KindIsReadFromTheEnvironment) {
  TempDir dir;
  // The environment belongs to the whole process, so the variables are removed at the end to keep
  // them from later tests. The checks in between are EXPECTs, which do not return before that.
  setenv("SIDERALUX_GRAPHICS", "OFFSCREEN", 1);
  setenv("SIDERALUX_FRAMES", dir.Path().c_str(), 1);
  setenv("SIDERALUX_KEYS", "q", 1);
  const TGraphConfig config = TGraphConfig::FromEnvironment();
  // The configuration keeps the spelling as given. Case is ignored only when the presenter is
  // chosen, which then calls itself "offscreen".
  EXPECT_EQ(config.Graphics, "OFFSCREEN");
  EXPECT_EQ(config.FramesDir, dir.Path().string());
  EXPECT_EQ(config.Keys, "q");
  TKeyboard keyboard;
  {
    TGraph graph(keyboard, EnvironmentPresenters());
    Init(graph);
    EXPECT_EQ(graph.PresenterName(), "offscreen");
    EXPECT_EQ(graph.ReadKey(), 'q');  // the script, whether or not stdin is a terminal
  }
  unsetenv("SIDERALUX_GRAPHICS");
  unsetenv("SIDERALUX_FRAMES");
  unsetenv("SIDERALUX_KEYS");
}

}  // namespace
}  // namespace slx
