// The command-line tools: `sideralux scan | render | export | info`, the viewer's scan, star files
// and drawing without the text interface.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/render.h"
#include "cli/star_sources.h"
#include "core/field_of_view_check.h"

namespace slx {

// True when `arg` (the first argument) names a tool: scan, render, export, info.
bool IsCliCommand(std::string_view arg);

struct CliOptions {
  std::string Command;              // scan, render, export, info
  bool Help = false;                // --help: the usage, nothing else done
  std::string Input;                // the first input
  std::vector<std::string> Inputs;  // every input, in order (scan takes several)
  std::string Output;               // empty iff -o was not given
  FieldOfViewTexts Field;
  bool FieldGiven = false;  // any of --ra, --dec, --mag
  // --columns: for a table the names of its RA, Dec, parallax and magnitude columns (Columns,
  // set when four are given); for a catalogue the columns the tables add.
  std::vector<std::string> ColumnNames;
  TableColumns Columns = kGaiaColumns;
  RenderView View = RenderView::Anaglyph3D;
  double Depth = 1.0;
  int Scale = 1;
  TGlasses GlassesKind = TGlasses::RedGreen;
  bool Panel = false;   // --panel: the picture in a margin with its scale and field of view
  bool Caption = true;  // --no-caption: the view's caption and prompt left out
};

// args[0] is the tool's name. Throws CliError (status 2) with what is wrong.
CliOptions ParseCliArgs(const std::vector<std::string>& args);

// The --help text of a tool.
std::string CliUsage(std::string_view command);

// Flushes standard output. When that fails (a full disk, /dev/full), says so on standard error
// after `who` ("sideralux", "sideralux info") and gives 1; 0 otherwise.
int FlushStandardOutput(std::string_view who);

// Runs the tool args[0] with the rest; messages go to standard error. The exit status: 0 done,
// 1 failed (a file, the memory), 2 a wrong command line (nothing done).
int RunCli(const std::vector<std::string>& args);

}  // namespace slx
