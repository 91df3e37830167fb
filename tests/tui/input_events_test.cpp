// The terminal's input as events, in one table: chunks of bytes with the time that passed before
// each, and the events expected from the whole input.
#include "tui/input_events.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tui/text.h"

namespace slx {
namespace {

// One read from the terminal. Empty Bytes with a time mean that nothing arrived while the clock
// went on, which is how timeouts are tested.
struct Chunk {
  std::string Bytes;
  int ElapsedMs = 0;
};

// Expected and received events are both compared through this text, so a field that is not printed
// here is not checked. A failure then shows readable events.
std::string Describe(const TEvent& e) {
  std::ostringstream s;
  switch (e.What) {
    case evKeyDown:
      // The cast makes the stream print the character as a number; like the key code it appears in
      // hex.
      s << "key " << std::hex << e.KeyCode << " char " << static_cast<unsigned>(e.CharCode);
      break;
    case evMouseDown:
      s << "down";
      break;
    case evMouseUp:
      s << "up";
      break;
    case evMouseMove:
      s << "move";
      break;
    case evMouseWheel:
      s << "wheel " << e.Wheel;
      break;
    default:
      // An unforeseen kind of event still gives a text of its own, so it makes the comparison fail
      // instead of passing unseen.
      s << "what " << e.What;
  }
  // evMouse is a mask over the mouse kinds. The buttons are widened to int because a stream prints
  // an eight-bit value as a character.
  if (e.What & evMouse)
    s << " " << e.Where.x << "," << e.Where.y << " b" << int{e.Buttons}
      << (e.Double ? " double" : "");
  return s.str();
}

TEvent Key(TKey k) { return KeyEvent(k); }
// Alt combinations carry a key code but no character, so that an input line does not take them as
// text.
TEvent Alt(TKey k) {
  TEvent e = KeyEvent(k);
  e.CharCode = 0;
  return e;
}
TEvent Ch(char32_t c) { return CharEvent(c); }
// A release reports no button, so b is ignored for evMouseUp. Positions count from 0 while the
// terminal counts from 1: the sequence with "10;5" is expected at 9, 4.
TEvent Mouse(std::uint16_t what, int x, int y, std::uint8_t b = mbLeftButton, bool dbl = false) {
  TEvent e = MouseEvent(what, {x, y}, what == evMouseUp ? 0 : b);
  e.Double = dbl;
  return e;
}
// dir is -1 for the terminal's wheel code 64 and 1 for code 65.
TEvent Wheel(int x, int y, int dir) {
  TEvent e = MouseEvent(evMouseWheel, {x, y}, 0);
  e.Wheel = dir;
  return e;
}

// Expected lists the events of all chunks together, so a case does not say which chunk an event
// came from.
struct Case {
  const char* Name;
  std::vector<Chunk> Input;
  std::vector<TEvent> Expected;
};

// Exactly the timeout, the shortest wait after which a lone Esc counts as a key. The case with
// kLater - 1 pins the other side of that limit.
constexpr int kLater = static_cast<int>(kEscTimeout.count());

// Literals are split where a hex digit follows an escape, as in "\x1b" "D". In the X10 case each
// value is a byte with 32 added: space is button 0, the quote (34) column 2 and the hash (35) row
// 3, which gives 1, 2 counted from 0; a hash in the button's place is 3, the release. For an Esc
// the time counts before the chunk's bytes, so a late "x" follows a finished Esc and is no Alt+X.
const Case kCases[] = {
    {"PlainText", {{"ab"}}, {Ch('a'), Ch('b')}},
    {"Utf8Letters", {{"čř"}}, {Ch(U'č'), Ch(U'ř')}},
    {"Utf8SplitAcrossReads", {{"\xC4"}, {"\x8D"}}, {Ch(U'č')}},
    {"Utf8CutShortBecomesReplacement", {{"\xC4"}, {"", kLater}}, {Ch(kReplacementChar)}},
    {"InvalidByte",
     {{"\xFF"
       "a"}},
     {Ch(kReplacementChar), Ch('a')}},
    {"EnterTabBackspace",
     {{"\r\t\x7f\x08\n"}},
     {Key(kbEnter), Key(kbTab), Key(kbBack), Key(kbBack), Key(kbEnter)}},
    {"ControlLetter", {{"\x01"}}, {[] {
       // The control letter arrives with 1 both as key code and as character, so the event is put
       // together by hand.
       TEvent e = KeyEvent(1);
       e.CharCode = 1;
       return e;
     }()}},
    {"LoneEscAfterTimeout", {{"\x1b"}, {"", kLater}}, {Key(kbEsc)}},
    {"LoneEscNotYet", {{"\x1b"}, {"", kLater - 1}}, {}},
    {"EscThenLetterLateIsEscAndLetter", {{"\x1b"}, {"x", kLater}}, {Key(kbEsc), Ch('x')}},
    {"AltLetter", {{"\x1bx"}}, {Alt(kbAltX)}},
    {"AltUpperLetter",
     {{"\x1b"
       "D"}},
     {Alt(kbAltD)}},
    {"AltSpace", {{"\x1b "}}, {Alt(kbAltSpace)}},
    {"AltDigit",
     {{"\x1b"
       "2"}},
     {Alt(kbAlt2)}},
    {"AltLetterSplit", {{"\x1b"}, {"k", 5}}, {Alt(kbAltK)}},
    {"DoubleEsc", {{"\x1b\x1b"}, {"", kLater}}, {Key(kbEsc), Key(kbEsc)}},
    {"Arrows", {{"\x1b[A\x1b[B\x1b[C\x1b[D"}}, {Key(kbUp), Key(kbDown), Key(kbRight), Key(kbLeft)}},
    {"ArrowsSs3", {{"\x1bOA\x1bOD"}}, {Key(kbUp), Key(kbLeft)}},
    {"ArrowWithModifier", {{"\x1b[1;5C"}}, {Key(kbRight)}},
    {"HomeEndVariants",
     {{"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH\x1bOF\x1b[7~\x1b[8~"}},
     {Key(kbHome), Key(kbEnd), Key(kbHome), Key(kbEnd), Key(kbHome), Key(kbEnd), Key(kbHome),
      Key(kbEnd)}},
    {"InsDelPages",
     {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}},
     {Key(kbIns), Key(kbDel), Key(kbPgUp), Key(kbPgDn)}},
    {"FunctionKeys",
     {{"\x1bOP\x1b[11~\x1b[15~\x1b[21~\x1b[24~"}},
     {Key(kbF1), Key(kbF1), Key(kbF5), Key(kbF10), Key(kbF12)}},
    {"ShiftTab", {{"\x1b[Z"}}, {Key(kbShiftTab)}},
    {"SequenceSplitAcrossReads", {{"\x1b["}, {"2"}, {"1~"}}, {Key(kbF10)}},
    {"UnknownSequenceIgnored", {{"\x1b[99~x"}}, {Ch('x')}},
    {"EscBracketTimeoutIsEscAndBracket", {{"\x1b["}, {"", kLater}}, {Key(kbEsc), Ch('[')}},
    {"EscOTimeoutIsAltO", {{"\x1bO"}, {"", kLater}}, {Alt(kbAltO)}},
    {"SgrClick",
     {{"\x1b[<0;10;5M\x1b[<0;10;5m"}},
     {Mouse(evMouseDown, 9, 4), Mouse(evMouseUp, 9, 4)}},
    {"SgrRightButton", {{"\x1b[<2;1;1M"}}, {Mouse(evMouseDown, 0, 0, mbRightButton)}},
    {"SgrDrag", {{"\x1b[<32;3;4M"}}, {Mouse(evMouseMove, 2, 3)}},
    {"SgrWheel", {{"\x1b[<64;5;6M\x1b[<65;5;6M"}}, {Wheel(4, 5, -1), Wheel(4, 5, 1)}},
    {"SgrDoubleClick",
     {{"\x1b[<0;2;2M\x1b[<0;2;2m"}, {"\x1b[<0;2;2M", 100}},
     {Mouse(evMouseDown, 1, 1), Mouse(evMouseUp, 1, 1),
      Mouse(evMouseDown, 1, 1, mbLeftButton, true)}},
    {"SlowSecondClickIsNoDouble",
     {{"\x1b[<0;2;2M"}, {"\x1b[<0;2;2M", 1000}},
     {Mouse(evMouseDown, 1, 1), Mouse(evMouseDown, 1, 1)}},
    {"SgrSplit", {{"\x1b[<0;1"}, {"2;3M"}}, {Mouse(evMouseDown, 11, 2)}},
    {"X10Mouse", {{"\x1b[M \"#\x1b[M#\"#"}}, {Mouse(evMouseDown, 1, 2), Mouse(evMouseUp, 1, 2)}},
    {"ControlCharAfterEscIsThatKey", {{"\x1b\r"}}, {Key(kbEnter)}},
    // A sequence that never ends is dropped instead of holding every byte that follows.
    {"EndlessSequenceDoesNotSwallowTheText", {{"\x1b[" + std::string(100, '1')}, {"a"}}, {Ch('a')}},
};

class Translator : public ::testing::TestWithParam<Case> {};

TEST_P(Translator, DecodesInput) {
  // One translator serves the whole case, because it has to keep an unfinished sequence or UTF-8
  // character from one Feed to the next.
  TInputEvents t;
  std::vector<TEvent> got;
  for (const Chunk& c : GetParam().Input) {
    // The elapsed time is passed in as a value, so timeouts and double clicks are tested without
    // waiting and do not depend on the machine's speed.
    auto events = t.Feed(c.Bytes, std::chrono::milliseconds(c.ElapsedMs));
    got.insert(got.end(), events.begin(), events.end());
  }
  std::vector<std::string> got_s, want_s;
  for (const TEvent& e : got) got_s.push_back(Describe(e));
  for (const TEvent& e : GetParam().Expected) want_s.push_back(Describe(e));
  // Comparing the complete lists also catches surplus events, as in the case that expects none.
  EXPECT_EQ(got_s, want_s);
}

INSTANTIATE_TEST_SUITE_P(Table, Translator, ::testing::ValuesIn(kCases),
                         [](const auto& case_info) { return std::string(case_info.param.Name); });

}  // namespace
}  // namespace slx
