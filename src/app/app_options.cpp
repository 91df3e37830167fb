/*
 * Turns the program's arguments into a CommandLine in one pass from left to right, and holds the
 * usage and help texts. The parser neither prints nor exits: the caller acts on Action, which
 * stays Run unless an argument changes it. The first version or help request, or the first error,
 * ends the pass, so later arguments go unchecked.
 */
#include "app/app_options.h"

#include "core/drive_table.h"

namespace slx {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  // Sets the error in cl and returns a copy, so options gathered before the bad argument are still
  // in the result.
  const auto fail = [&](std::string why) {
    cl.Action = CommandLineAction::Error;
    cl.Error = std::move(why);
    return cl;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Order decides: "--version --bogus" reports the version, while "--bogus --version" is an
    // error.
    if (a == "--version") {
      cl.Action = CommandLineAction::Version;
      return cl;
    }
    if (a == "--help" || a == "-h") {
      cl.Action = CommandLineAction::Help;
      return cl;
    }
    if (a == "--demo") {
      cl.Options.Demo = true;
      continue;
    }
    std::string value;
    if (a == "--drive") {
      if (i + 1 >= args.size()) return fail("option --drive needs an argument L=DIR");
      // The next argument is taken whatever it looks like, and the increment keeps the loop from
      // seeing it again: in "--drive --demo" the second word is the value to check, and Demo stays
      // false.
      value = args[++i];
    } else if (a.rfind("--drive=", 0) == 0) {
      // The prefix is 8 characters long, so "--drive=D=/media/cdrom" leaves "D=/media/cdrom"; a
      // bare "--drive=" leaves an empty value for the check below.
      value = a.substr(8);
    } else {
      // Words without dashes and empty arguments end here too, since this parser takes no
      // positional arguments: "scan" would be reported as an unknown option.
      return fail("unknown option '" + a + "'");
    }
    // The drive table's own rule, so that nothing accepted here is ignored there.
    if (!ParseDriveMapping(value))
      return fail("option --drive needs L=DIR (a drive letter, '=', a directory), not '" + value +
                  "'");
    // The text is kept as given, repeats included, because the order settles which mapping of a
    // letter wins.
    cl.Options.DriveArgs.push_back(value);
  }
  return cl;
}

std::string UsageLine() {
  return "Usage: sideralux [--demo] [--drive L=DIR]...\n"
         "  or:  sideralux scan|render|export|info ARGUMENT... (sideralux COMMAND --help)\n";
}

// Nothing ties this text to ParseCommandLine, so a new option has to be entered in both.
std::string UsageText() {
  return UsageLine() +
         "\n"
         "SIDERALUX 3-D shows stars of the HIPPARCOS and TYCHO catalogues in a full-screen\n"
         "text interface, as a flat sky map or as a red/green anaglyph. With a command it\n"
         "scans, renders, converts or describes star data without the interface.\n"
         "\n"
         "Options:\n"
         "      --demo        map drive D: to the demo catalogues installed with the\n"
         "                    program and propose it in the catalogue dialog\n"
         "      --drive L=DIR map the drive letter L (as in L:\\CATS\\hip_main.dat) to the\n"
         "                    directory DIR; may be given more than once\n"
         "  -h, --help        print this help and exit\n"
         "      --version     print the program's name and version and exit\n"
         "\n"
         "Commands:\n"
         "  scan INPUT... [--ra MIN:MAX] [--dec MIN:MAX] [--mag LIMIT]\n"
         "                  [--columns RA,DEC,PARALLAX,MAG | NAME,...] -o OUT\n"
         "                    select stars from catalogues or tables into a star data\n"
         "                    file (.slx), CSV, FITS or VOTable\n"
         "  render INPUT [--view 2d|3d] [--depth F] [--glasses red-green|red-cyan]\n"
         "               [--scale N] [--ra, --dec, --mag, --columns] -o OUT.png\n"
         "                    draw the sky map or the anaglyph into a PNG\n"
         "  export STARS.SLX -o OUT\n"
         "                    write a star data file as CSV, FITS or VOTable\n"
         "  info STARS.SLX    describe a star data file\n"
         "\n"
         "Environment:\n"
         "  SIDERALUX_DRIVES        drive table, e.g. \"D=/media/cdrom;E=/srv/hipparcos\"\n"
         "                          (default: mounted CD/DVD file systems as D:, E:, ...)\n"
         "  SIDERALUX_MEMORY_LIMIT  memory for stars in bytes, suffix K, M or G allowed\n"
         "                          (default: the memory available at start)\n"
         "  SIDERALUX_GRAPHICS      how the views are shown: auto, kitty, sixel, window,\n"
         "                          blocks or offscreen (default auto)\n"
         "  SIDERALUX_FRAMES        directory where the offscreen presenter saves PNG frames\n"
         "  SIDERALUX_BLOCKS        glyphs of the blocks view: sextants (default),\n"
         "                          quadrants, braille or half\n"
         "  SIDERALUX_KEYS          with offscreen: the keys the views read instead of the\n"
         "                          terminal's, e.g. \"++-<Esc>\" (Esc once used up)\n"
         "  SIDERALUX_GLASSES       red-green (default) or red-cyan\n"
         "\n"
         "Exit status: 0 on success, 1 on failure, 2 on a wrong command line.\n"
         "\n"
         "The keys, the star data file format and examples: man sideralux\n";
}

}  // namespace slx
