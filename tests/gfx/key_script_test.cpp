// The SIDERALUX_KEYS syntax.
#include "gfx/key_script.h"

#include <gtest/gtest.h>

namespace slx {
namespace {

// Feeds scripts to ParseKeyScript and compares the keys that come back, or the error text. The
// table covers scripts that parse: each row runs as its own named test and wants an empty error
// and exactly the listed keys, in order. A separate loop covers scripts that must be refused.
// Expected characters go through Ch, whose cast to an unsigned byte keeps a char above 127 from
// turning negative.
constexpr TKeyEvent Ch(char c) { return CharKey(static_cast<std::uint8_t>(c)); }

struct ScriptCase {
  // Ends up in the test's name through the lambda below, so it must be unique and made of letters,
  // digits and underscores.
  const char* Name;
  std::string Script;
  std::vector<TKeyEvent> Keys;
};

class KeyScriptTable : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(KeyScriptTable, Parses) {
  const TKeyScript parsed = ParseKeyScript(GetParam().Script);
  EXPECT_EQ(parsed.Error, "");
  EXPECT_EQ(parsed.Keys, GetParam().Keys);
}

// F1 to F10 run on from scan code 59, so F10 is 59 + 9 = 68, while F12 lies outside that run at
// 134.
INSTANTIATE_TEST_SUITE_P(
    Scripts, KeyScriptTable,
    ::testing::Values(
        ScriptCase{"empty", "", {}},
        ScriptCase{"plain", "+-a Z", {Ch('+'), Ch('-'), Ch('a'), Ch(' '), Ch('Z')}},
        ScriptCase{"esc_enter", "<Esc><Enter>", {kEscKey, Ch(13)}},
        ScriptCase{"names_in_any_case", "<ESC><enter><lEfT>", {kEscKey, Ch(13), ScanKey(75)}},
        ScriptCase{"arrows",
                   "<Left><Right><Up><Down>",
                   {ScanKey(75), ScanKey(77), ScanKey(72), ScanKey(80)}},
        ScriptCase{"navigation",
                   "<Home><End><PgUp><PgDn><Ins><Del>",
                   {ScanKey(71), ScanKey(79), ScanKey(73), ScanKey(81), ScanKey(82), ScanKey(83)}},
        ScriptCase{"function_keys",
                   "<F1><F5><F10><F12>",
                   {ScanKey(59), ScanKey(63), ScanKey(68), ScanKey(134)}},
        ScriptCase{"alt_keys", "<AltX><altd><Alt1>", {ScanKey(45), ScanKey(32), ScanKey(120)}},
        ScriptCase{"less_than", "<lt>x<LT>", {Ch('<'), Ch('x'), Ch('<')}},
        ScriptCase{"greater_than_is_plain", ">a>", {Ch('>'), Ch('a'), Ch('>')}},
        ScriptCase{"tab_space_backspace", "<Tab><Space><Backspace>", {Ch(9), Ch(' '), Ch(8)}},
        ScriptCase{"non_ascii_is_one_key", "\xc4\x8d+", {Ch('?'), Ch('+')}},
        ScriptCase{"mixed", "++<Left>-<Esc>", {Ch('+'), Ch('+'), ScanKey(75), Ch('-'), kEscKey}}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(KeyScript, WrongScriptsAreReportedWithThePlace) {
  struct Case {
    std::string Script;
    // Must occur somewhere in the message: a wrong name with its brackets, or for a '<' that is
    // never closed its place counted from 1, so "a<Esc" gives 2.
    std::string InError;
  };
  for (const Case& c :
       {Case{"ab<Foo>", "<Foo>"}, Case{"<F13>", "<F13>"}, Case{"<F0>", "<F0>"},
        Case{"<Alt+>", "<Alt+>"}, Case{"<>", "<>"}, Case{"a<Esc", "2"}, Case{"x<", "2"}}) {
    const TKeyScript parsed = ParseKeyScript(c.Script);
    EXPECT_NE(parsed.Error, "") << c.Script;
    EXPECT_NE(parsed.Error.find(c.InError), std::string::npos) << c.Script << ": " << parsed.Error;
  }
}

}  // namespace
}  // namespace slx
