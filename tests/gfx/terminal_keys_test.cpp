// The keys of the views from terminal bytes: bytes and elapsed time through the terminal layer's
// decoder, its values turned into character / scan-code pairs; one table.
#include "gfx/terminal_keys.h"

#include <gtest/gtest.h>

#include <ostream>

namespace slx {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in namespace slx
// itself; from the unnamed namespace below it would not be found. The casts to int make the two
// bytes print as numbers and not as raw characters.
static void PrintTo(const TKeyEvent& k, std::ostream* os) {
  *os << "{char " << int{k.Char} << ", scan " << int{k.Scan} << "}";
}

namespace {

using std::chrono::milliseconds;

// One read from the terminal. Empty Bytes mean that only time passes, which is how the table lets
// a pending Esc run into its timeout.
struct Step {
  std::string Bytes;
  int ElapsedMs;  // since the previous step
};

// Steps are fed in order to one decoder, and Keys is the complete list expected from all of them
// together, so an extra key fails as well as a missing one.
struct DecodeCase {
  const char* Name;
  std::vector<Step> Steps;
  std::vector<TKeyEvent> Keys;
};

// The cast goes through an unsigned byte, so a character above 127 would not arrive as a negative
// value.
constexpr TKeyEvent Ch(char c) { return CharKey(static_cast<std::uint8_t>(c)); }
constexpr int kLater = 250;  // more than the Esc timeout
constexpr int kSoon = 10;    // well within it
// The table relies on these waits lying on the right side of the timeout. If kEscTimeout changes
// so that they no longer do, the build stops here, before any case can fail for a reason that is
// hard to see.
static_assert(milliseconds(kLater) > kEscTimeout);
static_assert(milliseconds(60) < kEscTimeout &&
              milliseconds(120) >= kEscTimeout);  // the summed waits below

class KeyDecoderTable : public ::testing::TestWithParam<DecodeCase> {};

// The decoder lives across the steps of a case, so a sequence cut between two reads is put
// together again. AppendKeyEvents may add no key for an input, which is how replies and mouse
// reports drop out.
TEST_P(KeyDecoderTable, Decodes) {
  const DecodeCase& c = GetParam();
  TInputDecoder decoder;
  std::vector<TKeyEvent> keys;
  for (const Step& step : c.Steps)
    for (const TTermInput& input : decoder.Feed(step.Bytes, milliseconds(step.ElapsedMs)))
      AppendKeyEvents(input, keys);
  EXPECT_EQ(keys, c.Keys);
}

// The same bytes can mean different keys depending on time: Esc and x 10 ms apart are Alt+X, scan
// code 45, but 250 ms apart they are two keys. In the last mouse report three bytes after the M
// belong to the report, so only the plus is a key. The zero byte is built with std::string(1,
// '\0') because a literal would end at it and give an empty string. Literals such as "\x1b" "d"
// are split so that the letter is not read as another hex digit.
const DecodeCase kCases[] = {
    {"plain_characters", {{"a+-Z 9", 0}}, {Ch('a'), Ch('+'), Ch('-'), Ch('Z'), Ch(' '), Ch('9')}},
    {"enter_backspace_tab", {{"\r\n\x7f\x08\t", 0}}, {Ch(13), Ch(13), Ch(8), Ch(8), Ch(9)}},
    {"control_characters", {{"\x01\x1a", 0}}, {Ch(1), Ch(26)}},
    {"ctrl_at_has_no_character", {{std::string(1, '\0'), 0}}, {ScanKey(3)}},
    {"csi_arrows",
     {{"\x1b[A\x1b[B\x1b[C\x1b[D", 0}},
     {ScanKey(72), ScanKey(80), ScanKey(77), ScanKey(75)}},
    {"ss3_arrows",
     {{"\x1bOA\x1bOB\x1bOC\x1bOD", 0}},
     {ScanKey(72), ScanKey(80), ScanKey(77), ScanKey(75)}},
    {"home_end_forms",
     {{"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~", 0}},
     {ScanKey(71), ScanKey(79), ScanKey(71), ScanKey(79), ScanKey(71), ScanKey(79), ScanKey(71),
      ScanKey(79)}},
    {"ins_del_pgup_pgdn",
     {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", 0}},
     {ScanKey(82), ScanKey(83), ScanKey(73), ScanKey(81)}},
    {"f1_to_f4_ss3",
     {{"\x1bOP\x1bOQ\x1bOR\x1bOS", 0}},
     {ScanKey(59), ScanKey(60), ScanKey(61), ScanKey(62)}},
    {"f1_to_f5_tilde",
     {{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", 0}},
     {ScanKey(59), ScanKey(60), ScanKey(61), ScanKey(62), ScanKey(63)}},
    {"f6_to_f12_tilde",
     {{"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~", 0}},
     {ScanKey(64), ScanKey(65), ScanKey(66), ScanKey(67), ScanKey(68), ScanKey(133), ScanKey(134)}},
    {"linux_console_f1_f5", {{"\x1b[[A\x1b[[E", 0}}, {ScanKey(59), ScanKey(63)}},
    {"modifiers_ignored",
     {{"\x1b[1;5A\x1b[1;2P\x1b[15;2~\x1b[1;3H", 0}},
     {ScanKey(72), ScanKey(59), ScanKey(63), ScanKey(71)}},
    {"shift_tab", {{"\x1b[Z", 0}}, {ScanKey(15)}},
    {"alt_x_both_cases", {{"\x1bx\x1bX", 0}}, {ScanKey(45), ScanKey(45)}},
    {"alt_letters_and_digits",
     {{"\x1b"
       "d\x1bk\x1b"
       "1",
       0}},
     {ScanKey(32), ScanKey(37), ScanKey(120)}},
    {"lone_esc_waits_for_its_timeout", {{"\x1b", 0}, {"", kSoon}}, {}},
    {"lone_esc_after_timeout", {{"\x1b", 0}, {"", kLater}}, {kEscKey}},
    {"esc_then_x_in_time_is_alt_x", {{"\x1b", 0}, {"x", kSoon}}, {ScanKey(45)}},
    {"esc_then_x_too_late_is_two_keys", {{"\x1b", 0}, {"x", kLater}}, {kEscKey, Ch('x')}},
    {"timeout_is_the_sum_of_the_waits", {{"\x1b", 0}, {"", 60}, {"", 60}}, {kEscKey}},
    {"esc_esc", {{"\x1b\x1b", 0}, {"", kLater}}, {kEscKey, kEscKey}},
    {"esc_before_plus_is_esc_then_plus", {{"\x1b+", 0}}, {kEscKey, Ch('+')}},
    {"esc_before_minus_is_esc_then_minus", {{"\x1b-", 0}}, {kEscKey, Ch('-')}},
    {"csi_split_over_reads",
     {{"\x1b", 0}, {"[", kSoon}, {"1", kSoon}, {"5~", kSoon}},
     {ScanKey(63)}},
    {"esc_bracket_alone_after_timeout", {{"\x1b[", 0}, {"", kLater}}, {kEscKey, Ch('[')}},
    {"esc_o_alone_after_timeout", {{"\x1bO", 0}, {"", kLater}}, {ScanKey(24)}},
    {"unfinished_csi_dropped_after_timeout", {{"\x1b[1;", 0}, {"", kLater}, {"a", 0}}, {Ch('a')}},
    {"unknown_sequences_give_nothing", {{"\x1b[99~\x1b[5z\x1bOz a", 0}}, {Ch(' '), Ch('a')}},
    {"device_attributes_reply_swallowed", {{"\x1b[?62;4;22cq", 0}}, {Ch('q')}},
    {"kitty_reply_swallowed", {{"\x1b_Gi=31;OK\x1b\\+", 0}}, {Ch('+')}},
    {"kitty_reply_split", {{"\x1b_Gi=31;", 0}, {"OK\x1b\\-", kSoon}}, {Ch('-')}},
    {"broken_csi_then_key", {{"\x1b[1\x1b[A", 0}}, {ScanKey(72)}},
    {"utf8_character",
     {{"\xc4\x8d"
       "a",
       0}},
     {Ch('?'), Ch('a')}},
    {"utf8_split", {{"\xc5", 0}, {"\xbe", kSoon}}, {Ch('?')}},
    {"utf8_cut_short", {{"\xe2\x82", 0}, {"", kLater}}, {Ch('?')}},
    {"stray_continuation_byte", {{"\x80x", 0}}, {Ch('?'), Ch('x')}},
    {"keypad_application_mode", {{"\x1bOk\x1bOm\x1bOM", 0}}, {Ch('+'), Ch('-'), Ch(13)}},
    {"csi_u_keys", {{"\x1b[27u\x1b[43u", 0}}, {kEscKey, Ch('+')}},
    {"mouse_reports_give_no_key", {{"\x1b[<0;3;4M\x1b[<0;3;4m\x1b[M #$+", 0}}, {Ch('+')}},
    {"alt_with_a_character_beyond_ascii", {{"\x1b\xc4\x8d", 0}}, {kEscKey, Ch('?')}},
};

// Each row runs as a test of its own, named after its Name, so a failing sequence can be seen and
// run alone.
INSTANTIATE_TEST_SUITE_P(Keys, KeyDecoderTable, ::testing::ValuesIn(kCases),
                         [](const auto& case_info) { return std::string(case_info.param.Name); });

}  // namespace
}  // namespace slx
