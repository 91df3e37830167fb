/*
 * Feeds argument lists, without the program's name, to the command-line parser and compares the
 * action, drive arguments, demo flag and presence of an error text with a table. Two plain tests
 * then pin the wording of the help and version texts.
 */
#include "app/app_options.h"

#include <gtest/gtest.h>

#include "app/version.h"

namespace slx {
namespace {

struct ParseCase {
  std::vector<std::string> Args;
  CommandLineAction Action;
  std::vector<std::string> Drives;
  // Last and with a default, so that table rows without the demo flag can leave it out.
  bool Demo = false;
};

class CommandLineParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParsing, GivesActionAndDrives) {
  const CommandLine cl = ParseCommandLine(GetParam().Args);
  EXPECT_EQ(cl.Action, GetParam().Action);
  EXPECT_EQ(cl.Options.DriveArgs, GetParam().Drives);
  EXPECT_EQ(cl.Options.Demo, GetParam().Demo);
  // An error text must be there exactly when the action is Error. The rejected rows also expect no
  // drives and no demo flag, even for "--demo=yes".
  EXPECT_EQ(cl.Error.empty(), GetParam().Action != CommandLineAction::Error) << cl.Error;
}

// "--drive X" and "--drive=X" add to the same list in the order given, and the letter's case is
// kept: "e=/srv/h" stays lower case. A drive needs a letter, an equals sign and a directory, so
// "D", "D=" and "1=/x" are errors.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineParsing,
    ::testing::Values(
        ParseCase{{}, CommandLineAction::Run, {}},
        ParseCase{{"--version"}, CommandLineAction::Version, {}},
        ParseCase{{"--help"}, CommandLineAction::Help, {}},
        ParseCase{{"--drive", "D=/media/cd"}, CommandLineAction::Run, {"D=/media/cd"}},
        ParseCase{{"--drive=e=/srv/h", "--drive", "D=x y"},
                  CommandLineAction::Run,
                  {"e=/srv/h", "D=x y"}},
        ParseCase{{"--demo"}, CommandLineAction::Run, {}, true},
        ParseCase{{"--drive", "E=/x", "--demo"}, CommandLineAction::Run, {"E=/x"}, true},
        ParseCase{{"--demo=yes"}, CommandLineAction::Error, {}},
        ParseCase{{"--drive"}, CommandLineAction::Error, {}},
        ParseCase{{"--drive", "D"}, CommandLineAction::Error, {}},
        ParseCase{{"--drive", "D="}, CommandLineAction::Error, {}},
        ParseCase{{"--drive", "1=/x"}, CommandLineAction::Error, {}},
        ParseCase{{"--frobnicate"}, CommandLineAction::Error, {}},
        ParseCase{{"extra"}, CommandLineAction::Error, {}}));

TEST(CommandLine, HelpNamesEveryOptionAndVariable) {
  const std::string help = UsageText();
  for (const char* word :
       {"--demo", "--drive L=DIR", "--version", "--help", "SIDERALUX_DRIVES",
        "SIDERALUX_MEMORY_LIMIT", "SIDERALUX_GRAPHICS", "SIDERALUX_FRAMES", "SIDERALUX_KEYS",
        "SIDERALUX_GLASSES", "SIDERALUX_BLOCKS", "scan INPUT...", "render INPUT",
        "export STARS.SLX", "info STARS.SLX", "Exit status", "man sideralux"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  // rfind with start 0 can match only at position 0, so the help has to begin with the usage line.
  EXPECT_EQ(help.rfind(UsageLine(), 0), 0u);
}

// The usual form: the command's name, the package's name in parentheses, the version; one line.
TEST(CommandLine, VersionText) {
  EXPECT_STREQ(ProgramVersion(), "sideralux (SIDERALUX 3-D) 1.0.0");
}

}  // namespace
}  // namespace slx
