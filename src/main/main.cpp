// The main routine: reads the command line, builds the shared state and the application on the
// terminal, runs it and ends with status 0 (or a run-time error, see run_guard.h). A first
// argument that names a tool runs that tool instead (cli/cli.h).
#include <clocale>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/demo_drive.h"
#include "app/run_guard.h"
#include "app/sky_app.h"
#include "app/version.h"
#include "cli/cli.h"
#include "cli/message_text.h"
#include "core/drive_table.h"
#include "core/memory_budget.h"
#include "core/sky_state.h"
#include "term/signals.h"
#include "tui/ncurses_backend.h"

int main(int argc, char** argv) {
  // A file size limit (ulimit -f) is an error of the write that meets it, said like a full disk,
  // not a signal that kills the program and leaves a temporary file behind.
  std::signal(SIGXFSZ, SIG_IGN);
  // Only the character type comes from the locale: numbers are never read or written through it.
  std::setlocale(LC_CTYPE, "");
  // `sideralux scan|render|export|info ...`: the tools, without the text interface.
  if (argc > 1 && slx::IsCliCommand(argv[1]))
    return slx::RunCli(std::vector<std::string>(argv + 1, argv + argc));
  const slx::CommandLine command_line =
      slx::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (command_line.Action) {
    case slx::CommandLineAction::Version:
      std::printf("%s\n", slx::ProgramVersion());
      return slx::FlushStandardOutput("sideralux");
    case slx::CommandLineAction::Help:
      std::fputs(slx::UsageText().c_str(), stdout);
      return slx::FlushStandardOutput("sideralux");
    case slx::CommandLineAction::Error:
      std::fprintf(stderr, "sideralux: %s\n%s", slx::PrintableText(command_line.Error).c_str(),
                   slx::UsageLine().c_str());
      return 2;
    case slx::CommandLineAction::Run:
      break;
  }
  // SIDERALUX_DRIVES (or the CD mounts), then each --drive on top.
  slx::DriveTableResult drives = slx::DriveTableFromEnvironment(command_line.Options.DriveArgs);
  for (const std::string& warning : drives.Warnings)
    std::fprintf(stderr, "sideralux: %s\n", slx::PrintableText(warning).c_str());
  const slx::ChosenBudget budget = slx::MemoryBudgetFromEnvironment();
  if (!budget.Warning.empty())
    std::fprintf(stderr, "sideralux: %s\n", slx::PrintableText(budget.Warning).c_str());
  if (command_line.Options.Demo) {
    const std::optional<std::string> demo = slx::FindDemoDirectory();
    if (!demo) {
      std::fprintf(stderr,
                   "sideralux: --demo: no demo catalogues found (a directory demo/CATS "
                   "beside the program or share/sideralux/demo/CATS)\n");
      return 1;
    }
    // Marked as a CD so that the catalogue dialog proposes it before any other letter.
    drives.Table.Set('D', *demo, true);
  }
  const int status = slx::GuardedRun(
      [&] {
        slx::SkyState state(budget.Budget);
        state.DataLoaded = false;
        state.CatalogOpen = false;
        slx::TNcursesBackend backend;
        slx::TSkyApp app(backend, state, command_line.Options);
        app.Context().Drives = std::move(drives.Table);
        app.Run();
        app.Done();
      },
      stdout);
  // Ended by a termination signal, with the terminal given back: end by that signal, as its
  // sender expects, rather than by a plain exit status.
  if (const int sig = slx::TerminationSignal(); sig != 0 && status == 128 + sig) {
    std::fflush(nullptr);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
  return status;
}
