#include "app/app_options.h"

#include "core/drive_table.h"

namespace slx {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  const auto fail = [&](std::string why) {
    cl.Action = CommandLineAction::Error;
    cl.Error = std::move(why);
    return cl;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--version") {
      cl.Action = CommandLineAction::Version;
      return cl;
    }
    if (a == "--help" || a == "-h") {
      cl.Action = CommandLineAction::Help;
      return cl;
    }
    std::string value;
    if (a == "--drive") {
      if (i + 1 >= args.size()) return fail("option --drive needs an argument L=DIR");
      value = args[++i];
    } else if (a.rfind("--drive=", 0) == 0) {
      value = a.substr(8);
    } else {
      return fail("unknown option '" + a + "'");
    }
    // The drive table's own rule, so that nothing accepted here is ignored there.
    if (!ParseDriveMapping(value))
      return fail("option --drive needs L=DIR (a drive letter, '=', a directory), not '" + value +
                  "'");
    cl.Options.DriveArgs.push_back(value);
  }
  return cl;
}

std::string UsageLine() { return "Usage: sideralux [--drive L=DIR]... [--version] [--help]\n"; }

std::string UsageText() {
  return UsageLine() +
         "\n"
         "SIDERALUX 3-D shows stars of the HIPPARCOS and TYCHO catalogues in a full-screen\n"
         "text interface, as a flat sky map or as a red/green anaglyph.\n"
         "\n"
         "Options:\n"
         "  --drive L=DIR   map the drive letter L (as in L:\\CATS\\hip_main.dat) to the\n"
         "                  directory DIR; may be given more than once\n"
         "  --version       print the version and exit\n"
         "  --help          print this help and exit\n"
         "\n"
         "Environment:\n"
         "  SIDERALUX_DRIVES        drive table, e.g. \"D=/media/cdrom;E=/srv/hipparcos\"\n"
         "                          (default: mounted CD/DVD file systems as D:, E:, ...)\n"
         "  SIDERALUX_MEMORY_LIMIT  memory for stars in bytes, suffix K, M or G allowed\n"
         "                          (default: the memory available at start)\n"
         "  SIDERALUX_GRAPHICS      how the views are shown: auto, kitty, sixel, window,\n"
         "                          blocks or offscreen (default auto)\n"
         "  SIDERALUX_FRAMES        directory where the offscreen presenter saves PNG frames\n"
         "  SIDERALUX_KEYS          with offscreen: the keys the views read instead of the\n"
         "                          terminal's, e.g. \"++-<Esc>\" (Esc once used up)\n";
}

}  // namespace slx
