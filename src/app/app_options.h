// The command line: what the main routine reads before the application starts.
#pragma once

#include <string>
#include <vector>

namespace slx {

struct AppOptions {
  // Each --drive argument as given ("D=/media/cdrom"), in command-line order; later ones win
  // over earlier ones and over SIDERALUX_DRIVES for the same letter.
  std::vector<std::string> DriveArgs;
  // --demo: drive D: is the demo catalogues' directory, and the catalogue dialog proposes it.
  bool Demo = false;
};

enum class CommandLineAction { Run, Version, Help, Error };

struct CommandLine {
  CommandLineAction Action = CommandLineAction::Run;
  AppOptions Options;
  std::string Error;  // what was wrong, iff Action is Error
};

// args: the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
// The full --help text (usage, options, commands, environment, exit status, the manual page)
// and the one usage line shown after an error.
std::string UsageText();
std::string UsageLine();

}  // namespace slx
