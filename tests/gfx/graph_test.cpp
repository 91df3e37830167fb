// The session state of TGraph: initialisation, statuses, the fill pattern, keys and presenters.
#include "gfx/graph.h"

#include <gtest/gtest.h>

#include "gfx/memory_presenter.h"
#include "gfx_test_util.h"

namespace slx {
namespace {

using test::CountNonBlack;
using test::GraphSession;

// GraphSession calls InitGraph in its constructor, so the checks start from a session already in
// graphics mode with nothing drawn yet.
TEST(InitGraph, SetsTheDocumentedState) {
  GraphSession s;
  ASSERT_TRUE(s.graph.InGraphicsMode());
  EXPECT_EQ(s.graph.GraphResult(), grOk);
  EXPECT_EQ(s.graph.GetMaxX(), 639);
  EXPECT_EQ(s.graph.GetMaxY(), 479);
  EXPECT_EQ(s.graph.GetColor(), White);
  // GetFillPattern returns the eight pattern bytes but not the fill colour. The bytes are compared
  // here, and the colour is shown by the disc drawn further down.
  std::array<std::uint8_t, 8> pattern{};
  s.graph.GetFillPattern(pattern);
  EXPECT_EQ(pattern, (std::array<std::uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(CountNonBlack(s.graph.FrameBuffer()), 0);
  EXPECT_EQ(s.graph.FrameBuffer().Palette(), kDefaultPalette);
  // Solid fill in colour 15: a disc drawn in another outline colour is white inside.
  s.graph.SetColor(Red);
  s.graph.PieSlice(50, 50, 0, 360, 5);
  EXPECT_EQ(s.graph.FrameBuffer().At(50, 50), White);
  // The disc has radius 5 around (50, 50), so (50, 45) is its topmost point and carries the
  // outline colour, while the centre carries the fill colour.
  EXPECT_EQ(s.graph.FrameBuffer().At(50, 45), Red);
  EXPECT_EQ(s.device.Opens, 1);
}

TEST(InitGraph, DetectGivesTheVgaDriverAndMode) {
  TMemoryDevice device;
  TKeyboard keyboard;
  TGraph graph(keyboard, MemoryPresenters(device));
  int driver = Detect;
  // DetectGraph writes through both references. Starting from -1 means a mode left untouched would
  // fail the check below.
  int mode = -1;
  graph.DetectGraph(driver, mode);
  EXPECT_EQ(graph.GraphResult(), grOk);
  EXPECT_EQ(driver, VGA);
  EXPECT_EQ(mode, VGAHi);
  EXPECT_EQ(graph.PresenterName(), "memory");
  EXPECT_FALSE(graph.InGraphicsMode());
  EXPECT_EQ(device.Opens, 0);  // detection does not take the device over yet
  graph.InitGraph(driver, mode, "");
  EXPECT_TRUE(graph.InGraphicsMode());
  EXPECT_EQ(device.Starts, 1);  // the detected presenter is the one opened
  EXPECT_EQ(device.Opens, 1);
}

// Each component is one of the levels 00, 55, AA and FF. A bright colour is its dark partner with
// 55 added to each component: Blue 00 00 AA becomes LightBlue 55 55 FF.
TEST(PaletteDefaults, StandardVgaColours) {
  EXPECT_EQ(kDefaultPalette[Black], (TRgb{0x00, 0x00, 0x00}));
  EXPECT_EQ(kDefaultPalette[Blue], (TRgb{0x00, 0x00, 0xAA}));
  EXPECT_EQ(kDefaultPalette[Green], (TRgb{0x00, 0xAA, 0x00}));
  EXPECT_EQ(kDefaultPalette[Red], (TRgb{0xAA, 0x00, 0x00}));
  // Brown is the exception to that scheme. Yellow less 55 in each component would be AA AA 00, but
  // the green part here is 55.
  EXPECT_EQ(kDefaultPalette[Brown], (TRgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(kDefaultPalette[LightGray], (TRgb{0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(kDefaultPalette[DarkGray], (TRgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(kDefaultPalette[LightBlue], (TRgb{0x55, 0x55, 0xFF}));
  EXPECT_EQ(kDefaultPalette[Yellow], (TRgb{0xFF, 0xFF, 0x55}));
  EXPECT_EQ(kDefaultPalette[White], (TRgb{0xFF, 0xFF, 0xFF}));
}

TEST(FillPattern, SetAndGetRoundTrip) {
  GraphSession s;
  // Eight different bytes, so that a row lost, repeated or stored out of order would show in the
  // comparison.
  const std::array<std::uint8_t, 8> pattern = {1, 2, 3, 4, 5, 6, 7, 8};
  s.graph.SetFillPattern(pattern, Green);
  std::array<std::uint8_t, 8> read{};
  s.graph.GetFillPattern(read);
  EXPECT_EQ(read, pattern);
  EXPECT_EQ(s.graph.GraphResult(), grOk);
}

// A refused call must leave both halves of the fill setting alone: the pattern is read back after
// each attempt, and the colour is checked at the end by drawing.
TEST(FillPattern, ColourAboveFifteenIsRefusedAndChangesNothing) {
  GraphSession s;
  const std::array<std::uint8_t, 8> kept = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  s.graph.SetFillPattern(kept, Red);
  ASSERT_EQ(s.graph.GraphResult(), grOk);
  // 16 is the first value past the range, and 255 and -1 lie far outside it. Cutting them to four
  // bits would give the valid colours 0, 15 and 15, so the test also shows that the value is
  // refused and not masked.
  for (int bad : {16, 255, -1}) {
    s.graph.SetFillPattern({0x0F, 0, 0, 0, 0, 0, 0, 0}, bad);
    EXPECT_EQ(s.graph.GraphResult(), grError) << bad;
    EXPECT_EQ(s.graph.GraphResult(), grOk) << "reset after reading";
    std::array<std::uint8_t, 8> read{};
    s.graph.GetFillPattern(read);
    EXPECT_EQ(read, kept) << bad;
  }
  s.graph.SetColor(Red);
  // The centre lies 6 pixels from the outline, so it shows the fill colour. A session starts with
  // white fill, so red there can only come from the SetFillPattern call before the loop.
  s.graph.PieSlice(40, 40, 0, 360, 6);
  EXPECT_EQ(s.graph.FrameBuffer().At(40, 40), Red);  // still filled with red
  s.graph.SetFillPattern(kept, 15);                  // the highest colour is fine
  EXPECT_EQ(s.graph.GraphResult(), grOk);
}

TEST(SetColor, OutOfRangeIsRefused) {
  GraphSession s;
  s.graph.SetColor(Green);
  s.graph.SetColor(16);
  EXPECT_EQ(s.graph.GraphResult(), grError);
  EXPECT_EQ(s.graph.GetColor(), Green);
}

// The status is read once: GraphResult returns it and puts it back to grOk. Code that needs the
// value twice must keep its own copy.
TEST(GraphResult, ReportsTheLatestFailureOnceThenOk) {
  TMemoryDevice device;
  TKeyboard keyboard;
  TGraph graph(keyboard, MemoryPresenters(device));
  EXPECT_EQ(graph.GraphResult(), grOk);
  graph.ClearDevice();  // before InitGraph
  EXPECT_EQ(graph.GraphResult(), grNoInitGraph);
  EXPECT_EQ(graph.GraphResult(), grOk);

  // This failure is deliberately left unread, so the grOk below must come from InitGraph and not
  // from an earlier read.
  graph.PieSlice(10, 10, 0, 360, 3);  // fails again, and a successful InitGraph clears it
  int driver = Detect;
  int mode = 0;
  graph.InitGraph(driver, mode, "");
  EXPECT_EQ(graph.GraphResult(), grOk);
  EXPECT_TRUE(graph.ErrorText().empty());

  graph.SetColor(99);
  graph.SetFillPattern({}, 42);  // the latest failure is the one reported
  graph.ClearDevice();           // a success does not clear it
  EXPECT_EQ(graph.GraphResult(), grError);
  // GraphResult has already reset the status here, yet the text of the failure can still be read.
  // The number 42 shows that it belongs to the second failure and not to colour 99.
  EXPECT_NE(graph.ErrorText().find("42"), std::string::npos);
  EXPECT_EQ(graph.GraphResult(), grOk);
}

TEST(GraphResult, DrawingOutsideGraphicsModeChangesNothing) {
  TMemoryDevice device;
  TKeyboard keyboard;
  TGraph graph(keyboard, MemoryPresenters(device));
  graph.PieSlice(10, 10, 0, 360, 3);
  graph.OutTextXY(0, 0, "ABC");
  EXPECT_EQ(graph.GraphResult(), grNoInitGraph);
  // The frame buffer can be read without a session, and it is still black after both refused
  // calls.
  EXPECT_EQ(CountNonBlack(graph.FrameBuffer()), 0);
}

// What OutTextXY writes is kept as text beside the pixels, once per place, until the screen is
// cleared.
TEST(OutTextXY, KeepsTheTextRunsUntilTheScreenIsCleared) {
  test::GraphSession s;
  s.graph.SetColor(Yellow);
  s.graph.OutTextXY(1, 1, "Esc = konec        +");
  s.graph.OutTextXY(1, 1, "Esc = konec        +");  // drawn again over the same picture
  s.graph.SetColor(Red);
  // The run keeps the coordinates as passed, so x stays -4 although the text starts left of the
  // screen.
  s.graph.OutTextXY(-4, 470, "x");
  s.graph.OutTextXY(5, 5, "");
  const std::vector<TTextRun>& texts = s.graph.FrameBuffer().Texts();
  // Four calls leave two runs: the repeated text counts once and the empty string adds none.
  // ASSERT stops the test here, before the indexing below could go past the end.
  ASSERT_EQ(texts.size(), 2u);
  // A run holds the colour current when it was written, so this one stays yellow after the later
  // SetColor(Red).
  EXPECT_EQ(texts[0], (TTextRun{.x = 1, .y = 1, .Color = Yellow, .Text = "Esc = konec        +"}));
  EXPECT_EQ(texts[1], (TTextRun{.x = -4, .y = 470, .Color = Red, .Text = "x"}));
  EXPECT_GT(CountNonBlack(s.graph.FrameBuffer()), 0) << "and drawn in pixels";
  s.graph.ClearDevice();
  EXPECT_TRUE(s.graph.FrameBuffer().Texts().empty());
}

TEST(Detection, NoPresenterReportsNotDetectedWithTheReason) {
  TMemoryDevice device;
  device.FailStart = "žádný terminál";
  TKeyboard keyboard;
  TGraph graph(keyboard, MemoryPresenters(device));
  int driver = Detect;
  int mode = 0;
  graph.DetectGraph(driver, mode);
  // On failure the status is also written into driver, as in the BGI interface, so a caller can
  // notice it without GraphResult.
  EXPECT_EQ(driver, grNotDetected);
  EXPECT_EQ(graph.GraphResult(), grNotDetected);
  EXPECT_EQ(graph.ErrorText(), "žádný terminál");
  EXPECT_EQ(graph.GraphResult(), grOk);
  EXPECT_EQ(graph.ErrorText(), "žádný terminál");  // kept for the error box

  // DetectGraph left an error code in driver, so it has to be set to Detect again before the next
  // attempt.
  driver = Detect;
  graph.InitGraph(driver, mode, "");
  EXPECT_FALSE(graph.InGraphicsMode());
  EXPECT_EQ(graph.GraphResult(), grNotDetected);
  EXPECT_EQ(graph.ReadKey(), key::Esc);  // a view that goes on anyway still ends
}

TEST(Detection, AnEmptySourceStillGivesAReason) {
  TKeyboard keyboard;
  // The source hands back a default-built result, so the text expected below has to come from
  // TGraph itself.
  TGraph graph(keyboard, [] { return TPresenterStart{}; });
  int driver = Detect;
  int mode = 0;
  graph.DetectGraph(driver, mode);
  EXPECT_EQ(graph.GraphResult(), grNotDetected);
  EXPECT_FALSE(graph.ErrorText().empty());
}

TEST(Detection, PresenterThatCannotOpenFailsInitGraph) {
  TMemoryDevice device;
  device.FailOpen = "okno nelze otevřít";
  TKeyboard keyboard;
  TGraph graph(keyboard, MemoryPresenters(device));
  int driver = Detect;
  int mode = 0;
  // Detection succeeds because the presenter can be started. The failure appears only when
  // InitGraph opens it, with the same status as a failed detection but with the device's own text.
  graph.DetectGraph(driver, mode);
  ASSERT_EQ(graph.GraphResult(), grOk);
  graph.InitGraph(driver, mode, "");
  EXPECT_EQ(graph.GraphResult(), grNotDetected);
  EXPECT_EQ(graph.ErrorText(), "okno nelze otevřít");
  EXPECT_FALSE(graph.InGraphicsMode());
}

TEST(Detection, WrongDriverOrModeIsRefused) {
  TMemoryDevice device;
  TKeyboard keyboard;
  TGraph graph(keyboard, MemoryPresenters(device));
  // Each call has one wrong value beside a valid one, so the two statuses can be told apart. Both
  // are refused before the device is opened.
  int driver = 3;
  int mode = VGAHi;
  graph.InitGraph(driver, mode, "");
  EXPECT_EQ(graph.GraphResult(), grInvalidDriver);
  driver = VGA;
  mode = 7;
  graph.InitGraph(driver, mode, "");
  EXPECT_EQ(graph.GraphResult(), grInvalidMode);
  EXPECT_EQ(device.Opens, 0);
}

// The device is declared outside the inner block and outlives the graph, so its counters can still
// be read after the destructor has run.
TEST(CloseGraph, GivesTheDeviceBackAndTheDestructorDoesToo) {
  TMemoryDevice device;
  TKeyboard keyboard;
  {
    TGraph graph(keyboard, MemoryPresenters(device));
    int driver = Detect;
    int mode = 0;
    graph.InitGraph(driver, mode, "");
    ASSERT_TRUE(device.IsOpen);
    graph.CloseGraph();
    EXPECT_FALSE(device.IsOpen);
    EXPECT_FALSE(graph.InGraphicsMode());
    graph.CloseGraph();  // harmless twice
    EXPECT_EQ(device.Closes, 1);
    graph.InitGraph(driver, mode, "");  // a new session on a fresh presenter
    EXPECT_TRUE(device.IsOpen);
    // CloseGraph gives up the presenter, so the second InitGraph starts another. After DetectGraph
    // alone, InitGraph uses the one already started.
    EXPECT_EQ(device.Starts, 2);
  }
  EXPECT_FALSE(device.IsOpen);
  // One close comes from the first CloseGraph and one from the destructor; the repeated CloseGraph
  // adds none.
  EXPECT_EQ(device.Closes, 2);
}

// ReadKey presents the finished picture, then waits; a key without a character gives 0 and its
// scan code at the next call, which does not wait and presents nothing.
TEST(ReadKey, SplitsCharacterAndScanCode) {
  GraphSession s;
  // Two keys with a character give one code each and two without give two each, so six ReadKey
  // calls use up four events and present four frames.
  s.device.Keys = {CharKey('+'), ScanKey(scan::Left), ScanKey(scan::AltX), kEscKey};
  s.graph.PieSlice(100, 100, 0, 360, 3);
  EXPECT_EQ(s.graph.ReadKey(), '+');
  ASSERT_EQ(s.device.Frames.size(), 1u);
  EXPECT_EQ(s.device.Frames[0].At(100, 100), White);
  EXPECT_EQ(s.graph.ReadKey(), 0);
  EXPECT_EQ(s.graph.ReadKey(), 75);
  EXPECT_EQ(s.graph.ReadKey(), 0);
  EXPECT_EQ(s.graph.ReadKey(), 45);
  EXPECT_EQ(s.graph.ReadKey(), 27);
  EXPECT_EQ(s.device.KeysRead, 4);
  EXPECT_EQ(s.device.Frames.size(), 4u);
  EXPECT_EQ(s.graph.ReadKey(), 27) << "an exhausted script keeps giving Esc";
}

TEST(ReadKey, PendingScanCodeSurvivesIntoTheNextSession) {
  TMemoryDevice device;
  TKeyboard keyboard;  // the application's, for the whole run
  device.Keys = {ScanKey(scan::F1)};
  {
    TGraph view(keyboard, MemoryPresenters(device));
    int driver = Detect;
    int mode = 0;
    view.InitGraph(driver, mode, "");
    EXPECT_EQ(view.ReadKey(), 0);  // the flat map ends on any key
    view.CloseGraph();
  }
  EXPECT_TRUE(keyboard.KeyPending());
  TGraph next(keyboard, MemoryPresenters(device));
  int driver = Detect;
  int mode = 0;
  next.InitGraph(driver, mode, "");
  next.PieSlice(100, 100, 0, 360, 3);
  // Counted after InitGraph and the drawing, so the differences below are frames presented by
  // ReadKey alone.
  const std::size_t frames = device.Frames.size();
  // The pending code is held by the TKeyboard that both graphs share, not by the closed session,
  // so the keyboard must outlive each of them.
  EXPECT_EQ(next.ReadKey(), 59);
  EXPECT_EQ(device.KeysRead, 1) << "a pending code is returned without waiting";
  // ... but only once the new session's picture has been shown.
  ASSERT_EQ(device.Frames.size(), frames + 1);
  EXPECT_EQ(device.Frames.back().At(100, 100), White);
  EXPECT_FALSE(keyboard.KeyPending());
  EXPECT_EQ(next.ReadKey(), key::Esc);  // waits: the script is used up
  EXPECT_EQ(device.Frames.size(), frames + 2);
}

// A termination signal while a view is open: the view must end instead of waiting for keys.
TEST(ReadKey, AStopRequestGivesEscWithoutWaitingOrPresenting) {
  TMemoryDevice device;
  TKeyboard keyboard;
  bool stop = false;
  // The lambda captures stop by reference, so setting the variable later is seen by the next
  // ReadKey.
  TGraph graph(keyboard, MemoryPresenters(device), [&stop] { return stop; });
  int driver = Detect;
  int mode = 0;
  graph.InitGraph(driver, mode, "");
  device.Keys = {CharKey('+'), ScanKey(scan::Left), CharKey('x')};
  EXPECT_EQ(graph.ReadKey(), '+');
  EXPECT_EQ(graph.ReadKey(), 0);
  // Set between the two halves of the Left key: its 0 has been returned and its scan code 75 is
  // still pending.
  stop = true;
  EXPECT_EQ(graph.ReadKey(), 75) << "the scan code of a key already read still comes";
  EXPECT_EQ(graph.ReadKey(), 27);
  EXPECT_EQ(graph.ReadKey(), 27);
  EXPECT_EQ(device.KeysRead, 2);
  EXPECT_EQ(device.Frames.size(), 2u);
  EXPECT_EQ(device.Keys.size(), 1u) << "the keys typed stay unread";
}

TEST(Keyboard, SplitsEachEventInOnePlace) {
  TKeyboard keyboard;
  const std::vector<TKeyEvent> events = {CharKey('a'), ScanKey(scan::Up), CharKey(27),
                                         ScanKey(scan::F10), ScanKey(0)};
  std::size_t next = 0;
  // Called only when no scan code is pending. One call too many would make at() throw instead of
  // reading past the events.
  auto wait = [&] { return events.at(next++); };
  std::vector<int> got;
  got.reserve(8);
  for (int i = 0; i < 8; ++i) got.push_back(keyboard.ReadKey(wait));
  // Five events give 1 + 2 + 1 + 2 + 2 = 8 codes. The last event has scan code 0, so its second 0
  // is the code itself; whether a code is pending cannot be judged by its being non-zero.
  EXPECT_EQ(got, (std::vector<int>{'a', 0, 72, 27, 0, 68, 0, 0}));
  EXPECT_EQ(next, events.size());
}

TEST(Keys, AltAndFunctionKeysHaveTheirPcScanCodes) {
  EXPECT_EQ(AltKey('x'), ScanKey(45));
  EXPECT_EQ(AltKey('X'), ScanKey(45));
  // Letter codes follow the rows of the keyboard, not the alphabet, and do not depend on case.
  EXPECT_EQ(AltKey('q'), ScanKey(16));
  EXPECT_EQ(AltKey('a'), ScanKey(30));
  EXPECT_EQ(AltKey('m'), ScanKey(50));
  EXPECT_EQ(AltKey('1'), ScanKey(120));
  // The digits follow the key row, where 0 comes after 9, so Alt+1 is 120 and Alt+0 is 129.
  EXPECT_EQ(AltKey('0'), ScanKey(129));
  EXPECT_EQ(AltKey('+'), std::nullopt);
  EXPECT_EQ(FunctionKey(1), ScanKey(59));
  EXPECT_EQ(FunctionKey(10), ScanKey(68));
  // F1 to F10 are 58 plus the number, for example 58 + 10 = 68. F12 lies outside that run, so the
  // formula does not hold for it.
  EXPECT_EQ(FunctionKey(12), ScanKey(134));
  EXPECT_EQ(FunctionKey(13), std::nullopt);
}

TEST(GraphErrorMsg, NamesTheStatus) {
  EXPECT_EQ(GraphErrorMsg(grNoInitGraph), "graphics not initialized (use InitGraph)");
  EXPECT_NE(GraphErrorMsg(grNotDetected), GraphErrorMsg(grError));
}

}  // namespace
}  // namespace slx
