// The terminal layer's decoder in one table of bytes and neutral values; then the property the
// tables of the text interface and the views rely on: how the bytes are split over reads does
// not change what comes out.
#include "term/input_decoder.h"

#include <gtest/gtest.h>

#include <ostream>

namespace slx {

static void PrintTo(const TTermInput& in, std::ostream* os) {
  *os << "{key " << static_cast<int>(in.Key) << ", ch " << static_cast<std::uint32_t>(in.Ch)
      << (in.Alt ? ", alt" : "");
  if (in.Key == TKeyName::ModeReport) *os << ", mode " << in.Mode.Number << " " << in.Mode.State;
  if (in.Key == TKeyName::Mouse)
    *os << ", mouse " << static_cast<int>(in.Mouse.Action) << " b" << in.Mouse.Button << " "
        << in.Mouse.x << "," << in.Mouse.y;
  *os << "}";
}

namespace {

using std::chrono::milliseconds;

struct Step {
  std::string Bytes;
  int ElapsedMs = 0;  // since the previous step
};

struct Case {
  const char* Name;
  std::vector<Step> Steps;
  std::vector<TTermInput> Expected;
};

constexpr int kLater = static_cast<int>(kEscTimeout.count());

TTermInput Ch(char32_t c, bool alt = false) { return {.Key = TKeyName::Char, .Ch = c, .Alt = alt}; }
TTermInput Key(TKeyName k, bool alt = false) { return {.Key = k, .Alt = alt}; }
TTermInput ModeReport(int number, int state) {
  TTermInput in{.Key = TKeyName::ModeReport};
  in.Mode = {number, state};
  return in;
}
TTermInput Mouse(TMouseAction a, int button, int x, int y) {
  return {.Key = TKeyName::Mouse, .Mouse = {a, button, x, y}};
}

std::vector<TTermInput> DecodeAll(const std::vector<Step>& steps) {
  TInputDecoder decoder;
  std::vector<TTermInput> got;
  for (const Step& s : steps) {
    const auto out = decoder.Feed(s.Bytes, milliseconds(s.ElapsedMs));
    got.insert(got.end(), out.begin(), out.end());
  }
  return got;
}

const Case kCases[] = {
    {"text_and_controls",
     {{"a\x01\r\n\t\x08\x7f"}},
     {Ch('a'), Ch(1), Key(TKeyName::Enter), Key(TKeyName::Enter), Key(TKeyName::Tab),
      Key(TKeyName::Backspace), Key(TKeyName::Backspace)}},
    {"ctrl_space_is_char_zero", {{std::string(1, '\0')}}, {Ch(0)}},
    {"utf8", {{"\xc4\x8d\xf0\x9f\x8c\x9f"}}, {Ch(U'č'), Ch(U'\U0001F31F')}},
    // One U+FFFD per broken part: a bad lead, a sequence cut by a non-continuation byte, an
    // overlong form, a surrogate.
    {"malformed_utf8",
     {{"\xff\xe2\x82x\xc0\x80\xed\xa0\x80"}},
     {Ch(U'\uFFFD'), Ch(U'\uFFFD'), Ch('x'), Ch(U'\uFFFD'), Ch(U'\uFFFD'), Ch(U'\uFFFD'),
      Ch(U'\uFFFD'), Ch(U'\uFFFD')}},
    {"utf8_cut_short", {{"\xe2\x82"}, {"", kLater}}, {Ch(U'\uFFFD')}},
    {"alt_forms",
     {{"\x1bx\x1b+\x1b\r\x1b\xc4\x8d"}},
     {Ch('x', true), Ch('+', true), Key(TKeyName::Enter, true), Ch(U'č', true)}},
    {"esc_esc_is_esc_then_pending",
     {{"\x1b\x1b"}, {"", kLater}},
     {Key(TKeyName::Esc), Key(TKeyName::Esc)}},
    {"lone_esc_waits", {{"\x1b"}, {"", kLater - 1}}, {}},
    {"lone_esc_after_its_timeout", {{"\x1b"}, {"", kLater}}, {Key(TKeyName::Esc)}},
    {"waits_add_up", {{"\x1b"}, {"", kLater / 2}, {"", kLater - kLater / 2}}, {Key(TKeyName::Esc)}},
    {"introducers_alone",
     {{"\x1b["}, {"", kLater}, {"\x1bO"}, {"", kLater}, {"\x1b_"}, {"", kLater}},
     {Key(TKeyName::Esc), Ch('['), Ch('O', true), Ch('_', true)}},
    {"esc_then_cut_utf8", {{"\x1b\xc4"}, {"", kLater}}, {Key(TKeyName::Esc), Ch(U'\uFFFD')}},
    {"keys",
     {{"\x1b[A\x1bOB\x1b[1;5C\x1b[3~\x1b[[C\x1b[24~\x1b[Z\x1bOM\x1bOk\x1b[2$"}},
     {Key(TKeyName::Up), Key(TKeyName::Down), Key(TKeyName::Right), Key(TKeyName::Delete),
      Key(TKeyName::F3), Key(TKeyName::F12), Key(TKeyName::ShiftTab), Key(TKeyName::Enter), Ch('+'),
      Key(TKeyName::Insert)}},
    {"csi_u",
     {{"\x1b[27u\x1b[269u\x1b[13u"}},
     {Key(TKeyName::Esc), Ch(U'č'), Key(TKeyName::Enter)}},
    {"sgr_mouse",
     {{"\x1b[<0;10;5M\x1b[<2;1;1m\x1b[<32;3;4M\x1b[<35;3;4M\x1b[<64;5;6M\x1b[<65;5;6M"}},
     {Mouse(TMouseAction::Press, 0, 9, 4), Mouse(TMouseAction::Release, 2, 0, 0),
      Mouse(TMouseAction::Move, 0, 2, 3), Mouse(TMouseAction::Move, 3, 2, 3),
      Mouse(TMouseAction::WheelUp, 3, 4, 5), Mouse(TMouseAction::WheelDown, 3, 4, 5)}},
    {"x10_mouse",
     {{"\x1b[M \"#\x1b[M#\"#\x1b[M`!!"}},
     {Mouse(TMouseAction::Press, 0, 1, 2), Mouse(TMouseAction::Release, 3, 1, 2)}},
    {"replies_give_nothing",
     {{"\x1b[?62;4c\x1b[>1;2c\x1b_Gi=31;OK\x1b\\a\x1b_Gx\x07"
       "b"}},
     {Ch('a'), Ch('b')}},
    {"reply_cut_by_a_key", {{"\x1b_Gi=31\x1b[A"}}, {Key(TKeyName::Up)}},
    // The answer to a mode request is no key: its final 'y' is not typed.
    {"mode_report",
     {{"\x1b[?1016;2$y\x1b[?1016;0$yq\x1b[?1016;1$"}, {"y"}},
     {ModeReport(1016, 2), ModeReport(1016, 0), Ch('q'), ModeReport(1016, 1)}},
    {"unfinished_reply_ends_at_the_timeout", {{"\x1b_Gi=31"}, {"", kLater}, {"q"}}, {Ch('q')}},
    {"broken_csi_then_key", {{"\x1b[1\x1b[A"}}, {Key(TKeyName::Up)}},
    // Past the limit a sequence is abandoned: its parameter bytes go, what follows is typed.
    {"overlong_csi", {{"\x1b[" + std::string(200, '1') + "~x"}}, {Ch('~'), Ch('x')}},
    {"huge_numbers_saturate", {{"\x1b[" + std::string(40, '9') + "~x"}}, {Ch('x')}},
};

class DecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(DecoderTable, Decodes) { EXPECT_EQ(DecodeAll(GetParam().Steps), GetParam().Expected); }

// Every case sent in two reads split at each byte, or one byte per read, gives the same values
// (the bytes coming within the timeout of each other).
TEST_P(DecoderTable, SplittingTheBytesChangesNothing) {
  const Case& c = GetParam();
  std::string all;
  for (const Step& s : c.Steps) {
    if (s.ElapsedMs > 0) return;  // the timeout belongs to the case
    all += s.Bytes;
  }
  const auto whole = DecodeAll({{all}, {"", kLater}});
  for (std::size_t cut = 1; cut < all.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(DecodeAll({{all.substr(0, cut)}, {all.substr(cut)}, {"", kLater}}), whole);
  }
  std::vector<Step> bytewise;
  for (char b : all) bytewise.push_back({std::string(1, b)});
  bytewise.push_back({"", kLater});
  EXPECT_EQ(DecodeAll(bytewise), whole);
}

INSTANTIATE_TEST_SUITE_P(Table, DecoderTable, ::testing::ValuesIn(kCases),
                         [](const auto& case_info) { return std::string(case_info.param.Name); });

TEST(InputDecoder, TimeLeftTellsHowLongToWait) {
  TInputDecoder decoder;
  EXPECT_EQ(decoder.TimeLeft(), std::nullopt);
  decoder.Feed("\x1b", milliseconds(0));
  ASSERT_TRUE(decoder.TimeLeft().has_value());
  EXPECT_EQ(*decoder.TimeLeft(), kEscTimeout);
  decoder.Feed("", milliseconds(20));
  EXPECT_EQ(*decoder.TimeLeft(), kEscTimeout - milliseconds(20));
  EXPECT_EQ(decoder.Feed("", kEscTimeout), std::vector<TTermInput>{Key(TKeyName::Esc)});
  EXPECT_EQ(decoder.TimeLeft(), std::nullopt);
}

}  // namespace
}  // namespace slx
