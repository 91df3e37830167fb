/*
 * Turns a command line into one run of scan, render, export or info. RunCli has the arguments
 * parsed into CliOptions, answers --help or hands them to Run, and turns a CliError into its
 * message and exit status. Run settles the output name, the field and the kind of input first,
 * then takes the first path that fits: one catalogue scanned straight to its output, an export
 * written piece by piece, or a StarTable held in memory that is reported, drawn or written.
 * Refusals are thrown, so the order of the checks decides which message the user sees.
 */
#include "cli/cli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "cli/cli_error.h"
#include "cli/message_text.h"
#include "cli/safe_output.h"
#include "cli/star_info.h"
#include "cli/table_writers.h"
#include "core/memory_budget.h"
#include "core/star_file_format.h"

namespace slx {
namespace {

// A name added here is accepted by ParseCliArgs at once, but CliUsage shows it the text of info
// and Run writes a table for it until both get a branch of their own.
constexpr std::string_view kCommands[] = {"scan", "render", "export", "info"};

// Text alone: CheckFieldOfViewTexts judges the ranges and FindCatalogColumn the column names, so a
// change there has to be repeated here by hand.
constexpr std::string_view kFieldHelp =
    "  --ra MIN:MAX     right ascension, degrees (default 0:360; 0 <= MIN < MAX <= 360;\n"
    "                   MIN > MAX is a field across 0 h: MIN to 360 and 0 to MAX)\n"
    "  --dec MIN:MAX    declination, degrees (default -90:90; -90 <= MIN < MAX <= 90)\n"
    "  --mag LIMIT      stars brighter than LIMIT (default 10; -2 <= LIMIT <= 20)\n"
    "  --columns RA,DEC,PARALLAX,MAG\n"
    "                   the columns of an input table (default "
    "ra,dec,parallax,phot_g_mean_mag)\n"
    "  --columns NAME,...\n"
    "                   for a catalogue, the columns the tables add: Vmag (or V), BTmag (or BT),\n"
    "                   B_V (or B-V), e_Plx, pmRA, pmDE, SpType (HIPPARCOS only), or all\n";

constexpr std::string_view kOutputHelp =
    "OUT's extension gives the format: .slx (star data file), .csv, .ecsv, .fits or .fit\n"
    "(binary table), .vot or .xml (VOTable); \"-\" writes CSV to standard output.\n";

// For export and info, --ra, --dec, --mag and --columns thus fall through to the unknown option
// error.
bool TakesField(std::string_view command) { return command == "scan" || command == "render"; }

// The value of an option, from "--opt=VALUE" or the next argument.
std::string OptionValue(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
                        const std::string& inline_value, bool has_inline) {
  // has_inline decides, not an empty text: --ra= hands on an empty value and does not take the
  // next argument.
  if (has_inline) return inline_value;
  if (i + 1 >= args.size()) UsageError(std::string(name) + " needs a value");
  // The next argument is taken whatever it starts with, so --dec -10:20 works. `i` moves the
  // caller's loop past it, or the value would be read again as an input or option.
  return args[++i];
}

// A field text as the dialog's line would take it.
std::string FieldText(std::string_view option, std::string_view text) {
  // Only the characters are judged here; an empty text passes. Whether it is a number within its
  // limits is left to CheckFieldOfViewTexts.
  if (text.find_first_not_of(kFieldOfViewChars) != std::string_view::npos)
    UsageError(std::string(option) + ": " + Quoted(text) + " is no number");
  return std::string(text);
}

void SplitRange(std::string_view option, const std::string& value, std::string& min,
                std::string& max) {
  const std::size_t colon = value.find(':');
  if (colon == std::string::npos)
    UsageError(std::string(option) + " takes MIN:MAX, not " + Quoted(value));
  min = FieldText(option, std::string_view(value).substr(0, colon));
  max = FieldText(option, std::string_view(value).substr(colon + 1));
}

double DepthValue(const std::string& text) {
  double v = 0;
  // from_chars stops at the first character it cannot use, so 1.5x is caught by the pointer short
  // of the end. It does read inf and nan, hence the test for a finite value.
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v))
    UsageError("--depth: " + Quoted(text) + " is no finite number");
  return v;
}

int ScaleValue(const std::string& text) {
  int v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < 1 || v > 16)
    UsageError("--scale: " + Quoted(text) + " is no whole number from 1 to 16");
  return v;
}

// The value of an option that takes one of two words.
template <typename T>
T OneOfTwo(std::string_view option, const std::string& word, std::string_view first, T first_value,
           std::string_view second, T second_value) {
  if (word == first) return first_value;
  if (word == second) return second_value;
  UsageError(std::string(option) + " takes " + std::string(first) + " or " + std::string(second) +
             ", not " + Quoted(word));
}

std::vector<std::string> ColumnsValue(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // For "a,b" the first turn takes substr(0, 1), the second starts at 2 and runs to the end.
    // After a trailing comma `start` equals the length, which substr allows, and the empty name is
    // refused below.
    names.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (names.back().empty()) UsageError("--columns: an empty column name in " + Quoted(text));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
}

std::string Joined(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : ",") + n;
  return s;
}

// The columns --columns adds to the tables of a catalogue.
// A star data file and a picture take the viewer's values alone, none of a table's columns.
bool StarsAlone(const CliOptions& o) {
  return o.Command == "render" ||
         (o.Command == "scan" && TableFormatFromName(o.Output) == TableFormat::Slx);
}

// `all` is every column the catalogue inputs print: a TYCHO catalogue has no spectral type, and
// asking one for it is refused rather than answered with a column of nulls.
std::vector<const CatalogColumnInfo*> CatalogExtras(const CliOptions& o) {
  // Points into o.Inputs. One TYCHO input is enough to rule out the HIPPARCOS-only columns for the
  // whole selection, and the message names it.
  const std::string* tycho = nullptr;
  for (const std::string& input : o.Inputs) {
    const InputType type = DetectInput(input);
    if (type.Kind == InputKind::Catalog && type.Tycho) {
      tycho = &input;
      break;
    }
  }
  std::vector<const CatalogColumnInfo*> extra;
  // `all` counts only when it stands alone; in a longer list it is looked up as a column name like
  // the rest.
  if (o.ColumnNames.size() == 1 && o.ColumnNames[0] == "all") {
    for (const CatalogColumnInfo* c : OptionalCatalogColumns())
      if (!(tycho && c->HipOnly)) extra.push_back(c);
    return extra;
  }
  for (const std::string& name : o.ColumnNames) {
    const CatalogColumnInfo* c = FindCatalogColumn(name);
    if (!c)
      UsageError("--columns: a catalogue has no column " + Quoted(name) +
                 " (it adds Vmag, BTmag, B_V, e_Plx, pmRA, pmDE, SpType or all)");
    // The columns found are compared, not the words typed, so V and Vmag together count as a
    // repeat.
    if (std::find(extra.begin(), extra.end(), c) != extra.end())
      UsageError("--columns: " + Quoted(name) + " is named twice");
    if (tycho && c->HipOnly)
      FailOn(*tycho, "a TYCHO catalogue has no column " + std::string(c->Name) +
                         " (only HIPPARCOS prints it); leave it out of --columns");
    extra.push_back(c);
  }
  return extra;
}

void CheckTableColumns(const CliOptions& o) {
  // An empty list keeps the default names in Columns. The count is judged here and not in
  // ParseCliArgs, which does not yet know whether the input is a table or a catalogue.
  if (!o.ColumnNames.empty() && o.ColumnNames.size() != 4)
    UsageError(
        "--columns takes the four names of a table's RA, Dec, parallax and magnitude "
        "columns, not " +
        Quoted(Joined(o.ColumnNames)));
}

std::string Prefix(const CliOptions& o) { return "sideralux " + o.Command + ": "; }

void CheckOutputFormat(const CliOptions& o) {
  if (o.Command == "info") {
    if (!o.Output.empty()) UsageError("info writes to standard output; -o is not taken");
    return;
  }
  if (o.Output.empty()) UsageError("no output given (-o OUT)");
  if (o.Command == "render") {
    if (LowerExtension(o.Output) != ".png")
      UsageError(o.Output + ": render writes a PNG picture; the name must end in .png");
  } else if (!TableFormatFromName(o.Output)) {
    UsageError(o.Output +
               ": unknown output format (the name must end in .slx, .csv, .ecsv, .fits, .fit, .vot "
               "or .xml, or be \"-\" for CSV on standard output)");
  }
  if (o.Output != "-") {
    if (const std::string refusal = OutputRefusal(o.Output); !refusal.empty())
      FailOn(o.Output, refusal);
  }
}

FieldOfView CheckedField(const CliOptions& o) {
  const FieldCheckResult r = CheckFieldOfViewTexts(o.Field);
  if (!r.View && r.Failed == FieldCheck::RAMax) {
    // A field across 0 h: its two halves, MIN to 360 and 0 to MAX, must each be a field.
    FieldOfViewTexts upper = o.Field;
    upper.RAMaxText = std::string("360");  // moved in: GCC 12 at -O3 sees an overlap in the copy
    FieldOfViewTexts lower = o.Field;
    lower.RAMinText = std::string("0");
    const FieldCheckResult a = CheckFieldOfViewTexts(upper);
    const FieldCheckResult b = CheckFieldOfViewTexts(lower);
    // For 350:10 the halves 350:360 and 0:10 pass and 10 < 350, so the field comes back with RAMin
    // 350 and RAMax 10, the greater first, which Run tests with WrapsRA. For 10:10 both halves
    // pass as well, but 10 < 10 does not hold and the refusal stands.
    if (a.View && b.View && b.View->RAMax < a.View->RAMin) {
      FieldOfView v = *a.View;
      v.RAMax = b.View->RAMax;
      return v;
    }
  }
  if (!r.View) UsageError("the field of view is refused: " + std::string(FieldCheckText(r.Failed)));
  return *r.View;
}

std::uint64_t FileBytes(const std::string& path) {
  struct stat st {};
  // A failed stat gives 0 rather than an error; the number serves only the report of info.
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// The stars of a field across 0 h moved by -360 on the side above RAMin, and the field with
// them: one continuous range for the projection.
StarTable Unwrapped(const StarTable& table) {
  StarTable out;
  out.View = table.View;
  // With a field from 350 to 10 the view becomes -10 to 10: a star at 355 moves to -5, one at 5
  // stays. Members of the table other than the stars and the view are not carried over, so Run
  // tells the skipped rows before it calls this.
  out.View.RAMin -= 360;
  out.Stars.BeginStarList();
  table.Stars.ForEach([&](const TStar& s) {
    TStar moved = s;
    if (moved.RA > table.View.RAMax) moved.RA -= 360;
    out.Stars.AppendStar(std::move(moved));
  });
  out.Stars.DropListHeader();
  return out;
}

// A star data file shorter than its header holds no field of view to tell or write: refused.
// Anything else that stat cannot see is left to the loader, which says why.
void CheckStarFileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Exactly kHeaderSize bytes pass: a header without stars still has its field of view.
  if (static_cast<std::uint64_t>(st.st_size) < kHeaderSize)
    FailOn(path, "no star data file: " + std::to_string(st.st_size) + " bytes, fewer than its " +
                     std::to_string(kHeaderSize) + "-byte header");
}

// export and info read star data files only: anything that shows itself as something else is
// refused rather than read as reals. A file that cannot be read is left to the loader.
void CheckIsStarFile(const std::string& path) {
  const InputType type = DetectInput(path);
  if (!type.Opened || type.Kind == InputKind::StarFile) return;
  FailOn(path, "not a star data file: it reads as " + std::string(InputKindText(type.Kind)) +
                   (type.Gzip ? ", gzip-compressed" : "") +
                   " (a star data file is what the viewer saves, or scan -o FILE.slx writes)");
}

int Run(const CliOptions& o) {
  CheckOutputFormat(o);
  const FieldOfView fov = CheckedField(o);
  // The first input's kind, told once: each telling opens the file and reads its start.
  std::optional<InputKind> first_kind;
  auto first_input_kind = [&] {
    if (!first_kind) first_kind = InputKindOf(o.Input);
    return *first_kind;
  };
  // The short circuit keeps export and info from opening the input here. Several inputs do not
  // count as a star data file, whatever the first one is; they go to ReadInputs.
  const bool star_file_input = o.Command == "export" || o.Command == "info" ||
                               (o.Inputs.size() == 1 && first_input_kind() == InputKind::StarFile);
  if (star_file_input && o.FieldGiven)
    UsageError(o.Input +
               ": a star data file keeps its own field of view; --ra, --dec and --mag "
               "apply to catalogues and tables");
  if (star_file_input) CheckStarFileSize(o.Input);
  if (o.Command == "export" || o.Command == "info") CheckIsStarFile(o.Input);
  if (WrapsRA(fov) && o.Command == "scan" && TableFormatFromName(o.Output) == TableFormat::Slx)
    UsageError(
        o.Output +
        ": a star data file's field runs from RAMin up to RAMax, and the viewer draws "
        "no field across 0 h; write it as .csv, .ecsv, .fits or .vot, or draw it with render");
  std::vector<const CatalogColumnInfo*> extra;
  // The first input decides how --columns is read for all of them: as extra columns of a catalogue
  // or as the four column names of a table.
  if (!star_file_input && first_input_kind() == InputKind::Catalog)
    extra = CatalogExtras(o);
  else if (!star_file_input)
    CheckTableColumns(o);
  // The viewer's budget, and its word about a limit that is not understood.
  const ChosenBudget chosen = MemoryBudgetFromEnvironment();
  if (!chosen.Warning.empty())
    std::fprintf(stderr, "%s%s\n", Prefix(o).c_str(), PrintableText(chosen.Warning).c_str());
  const MemoryBudget& budget = chosen.Budget;
  // `extra` is not handed on, since a star data file holds none of those columns; a wrong name was
  // still refused above by CatalogExtras.
  if (o.Command == "scan" && TableFormatFromName(o.Output) == TableFormat::Slx &&
      o.Inputs.size() == 1 && first_input_kind() == InputKind::Catalog) {
    const std::uint64_t n = ScanCatalogToStarFile(o.Input, fov, budget, o.Output);
    if (::isatty(STDERR_FILENO))
      std::fprintf(stderr, "%s%llu stars written to %s\n", Prefix(o).c_str(),
                   static_cast<unsigned long long>(n), PrintableText(o.Output).c_str());
    return kExitOk;
  }
  // Empty for a name that is no table, such as render's OUT.png, and then equal to none of the
  // formats below; *format is thus reached only with a value.
  const std::optional<TableFormat> format = TableFormatFromName(o.Output);
  if (o.Command == "scan" && o.Inputs.size() == 1 &&
      (format == TableFormat::Csv || format == TableFormat::Stdout ||
       format == TableFormat::Ecsv) &&
      first_input_kind() == InputKind::Catalog) {
    const std::uint64_t n = ScanCatalogToCsv(o.Input, fov, budget, extra, o.Output, *format);
    if (o.Output != "-" && ::isatty(STDERR_FILENO))
      std::fprintf(stderr, "%s%llu stars written to %s\n", Prefix(o).c_str(),
                   static_cast<unsigned long long>(n), PrintableText(o.Output).c_str());
    return kExitOk;
  }
  // An export to .slx is not taken here; it goes through LoadStarFileTable and the WriteTable at
  // the end.
  if (o.Command == "export" && TableFormatFromName(o.Output) != TableFormat::Slx) {
    // Read and written piece by piece: the stars are never all held at once.
    const StarFileRows rows(o.Input);
    // Carries only the field of view; its star list stays empty, as the stars come from `rows`.
    StarTable table;
    table.View = rows.View();
    WriteTable(table, rows, o.Output, *TableFormatFromName(o.Output));
    return kExitOk;
  }
  // ReadInputs serves what the direct paths left: tables, several inputs, render, and a catalogue
  // written as FITS or VOTable.
  StarTable table = star_file_input
                        ? LoadStarFileTable(o.Input, budget)
                        : ReadInputs(o.Inputs, o.Columns, fov, budget, extra, !StarsAlone(o));
  if (table.Skipped > 0)
    std::fprintf(stderr, "%s%llu %s skipped: a position or value that is not finite\n",
                 Prefix(o).c_str(), static_cast<unsigned long long>(table.Skipped),
                 table.Skipped == 1 ? "row" : "rows");
  if (o.Command == "info") {
    const std::string report =
        FormatStarFileInfo(o.Input, DescribeStarFile(table, FileBytes(o.Input)));
    std::fputs(report.c_str(), stdout);
    // fputs may only fill the buffer, so a full disk shows at the flush, and its result is the
    // exit status.
    return FlushStandardOutput("sideralux " + o.Command);
  }
  if (o.Command == "render") {
    // Must come before RenderFrame and PanelImage, which both take the view and the stars from
    // `table` and need one rising range.
    if (!star_file_input && WrapsRA(table.View)) table = Unwrapped(table);
    const TFrameBuffer frame = RenderFrame(table.Stars, table.View, o.View, o.Depth, o.Caption);
    std::string error;
    const std::vector<std::uint8_t> png =
        o.Panel
            ? ImagePng(PanelImage(frame, table.Stars, table.View, o.View, o.Depth, o.GlassesKind),
                       o.Scale, o.GlassesKind, error)
            : FramePng(frame, o.Scale, o.GlassesKind, error);
    if (png.empty()) FailOn(o.Output, error);
    // Opened only when the picture is complete, so a failed encoding throws before the output file
    // is begun.
    SafeFile file(o.Output);
    file.Write(png.data(), png.size());
    file.Commit();
    return kExitOk;
  }
  // The format has a value here: CheckOutputFormat refused unknown names for scan and export, and
  // info and render have returned.
  WriteTable(table, o.Output, *TableFormatFromName(o.Output));
  if (o.Output != "-" && o.Command == "scan" && ::isatty(STDERR_FILENO))
    std::fprintf(stderr, "%s%zu stars written to %s\n", Prefix(o).c_str(), table.Stars.Size(),
                 PrintableText(o.Output).c_str());
  return kExitOk;
}

}  // namespace

bool IsCliCommand(std::string_view arg) {
  for (std::string_view c : kCommands)
    if (arg == c) return true;
  return false;
}

std::string CliUsage(std::string_view command) {
  std::string u;
  if (command == "scan") {
    u = "Usage: sideralux scan INPUT... [--ra MIN:MAX] [--dec MIN:MAX] [--mag LIMIT]\n"
        "                      [--columns RA,DEC,PARALLAX,MAG | NAME,...] -o OUT\n"
        "Selects the stars of a field from a HIPPARCOS or TYCHO main catalogue (plain or .gz),\n"
        "as the viewer reads it, or from a CSV, TSV, ECSV, FITS or VOTable table (any of them\n"
        "gzip-compressed; the content tells which) with a position, a parallax and a magnitude,\n"
        "and writes them with their identifiers. Several inputs (the partitions of an archive's\n"
        "export) are one selection, in their order. A table from a catalogue carries the\n"
        "catalogue's own values (the parallax from all its digits) and the magnitude's band.\n\n";
    u += kFieldHelp;
    u += "  -o OUT           the output file\n\n";
    u += kOutputHelp;
  } else if (command == "render") {
    u = "Usage: sideralux render INPUT [--ra MIN:MAX] [--dec MIN:MAX] [--mag LIMIT]\n"
        "                        [--view 2d|3d] [--depth F] [--glasses red-green|red-cyan]\n"
        "                        [--scale N] [--panel] [--no-caption] -o OUT.png\n"
        "Draws the viewer's flat map or anaglyph of a catalogue's field, a table's or a star\n"
        "data file's stars, as the view shows it, into a PNG picture.\n\n";
    u += kFieldHelp;
    u += "  --view 2d|3d     the flat map or the anaglyph (default 3d)\n"
         "  --depth F        the anaglyph's depth factor (default 1; 1.5 is one \"+\")\n"
         "  --glasses KIND   red-green (default) or red-cyan: the colour of the second image\n"
         "  --scale N        each pixel N x N pixels, N from 1 to 16 (default 1)\n"
         "  --panel          the picture in a margin: RA and Dec ticks with labels, the field\n"
         "                   of view, the stars drawn, the depth and glasses of the anaglyph\n"
         "  --no-caption     without the view's caption and prompt\n"
         "  -o OUT.png       the picture\n";
  } else if (command == "export") {
    u = "Usage: sideralux export STARS.SLX -o OUT\n"
        "Writes the stars of a star data file as a table, with its field of view.\n\n"
        "  -o OUT           the output file\n\n";
    u += kOutputHelp;
  } else {
    u = "Usage: sideralux info STARS.SLX\n"
        "Tells a star data file's field of view, its star count, the range of each column, how\n"
        "many stars carry non-zero reserved bytes and whether the file ends in a short block.\n";
  }
  u += "\nExit status: 0 done, 1 failed, 2 wrong command line.\n";
  return u;
}

CliOptions ParseCliArgs(const std::vector<std::string>& args) {
  CliOptions o;
  if (args.empty() || !IsCliCommand(args[0])) UsageError("no such command");
  o.Command = args[0];
  const bool render = o.Command == "render";
  bool inputs_only = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is an input name here, not an option. After "--" so is everything, as in scan -o
    // out.csv -- -stars.gz.
    if (inputs_only || a == "-" || a.empty() || a[0] != '-') {
      if (!o.Input.empty() && o.Command != "scan")
        UsageError("one input only (" + Quoted(o.Input) + " and " + Quoted(a) + ")");
      if (o.Input.empty()) o.Input = a;
      o.Inputs.push_back(a);
      continue;
    }
    if (a == "--") {
      inputs_only = true;
      continue;
    }
    std::string name = a;
    std::string inline_value;
    bool has_inline = false;
    // Only the long form is split, at the first =: --output=a=b names the file a=b, while -o=x
    // stays whole and ends as an unknown option.
    if (const std::size_t eq = a.find('='); a.starts_with("--") && eq != std::string::npos) {
      name = a.substr(0, eq);
      inline_value = a.substr(eq + 1);
      has_inline = true;
    }
    // Called only in the branches that take a value, because it may move `i`: asking it for
    // --panel would swallow the input after it.
    auto value = [&] { return OptionValue(args, i, name, inline_value, has_inline); };
    if (name == "--help" || name == "-h") {
      // Parsing goes on after --help, so a wrong option later in the line is still refused; only a
      // missing input is forgiven at the end.
      o.Help = true;
    } else if (name == "-o" || name == "--output") {
      if (o.Command == "info") UsageError("info writes to standard output; -o is not taken");
      o.Output = value();
      if (o.Output.empty()) UsageError("-o needs a file name");
    } else if (TakesField(o.Command) && name == "--ra") {
      SplitRange(name, value(), o.Field.RAMinText, o.Field.RAMaxText);
      o.FieldGiven = true;
    } else if (TakesField(o.Command) && name == "--dec") {
      SplitRange(name, value(), o.Field.DecMinText, o.Field.DecMaxText);
      o.FieldGiven = true;
    } else if (TakesField(o.Command) && name == "--mag") {
      o.Field.LimitMagText = FieldText(name, value());
      o.FieldGiven = true;
    } else if (TakesField(o.Command) && name == "--columns") {
      // Four names are kept both as table columns and as a list, since a catalogue may be asked
      // for four extra columns; Run picks the reading once it knows the input.
      o.ColumnNames = ColumnsValue(value());
      if (o.ColumnNames.size() == 4)
        std::copy(o.ColumnNames.begin(), o.ColumnNames.end(), o.Columns.begin());
    } else if (render && name == "--view") {
      o.View = OneOfTwo(name, value(), "2d", RenderView::Map2D, "3d", RenderView::Anaglyph3D);
    } else if (render && name == "--depth") {
      o.Depth = DepthValue(value());
    } else if (render && name == "--scale") {
      o.Scale = ScaleValue(value());
    } else if (render && name == "--panel") {
      o.Panel = true;
    } else if (render && name == "--no-caption") {
      o.Caption = false;
    } else if (render && name == "--glasses") {
      o.GlassesKind =
          OneOfTwo(name, value(), "red-green", TGlasses::RedGreen, "red-cyan", TGlasses::RedCyan);
    } else {
      // Options of another tool end here too: --depth is unknown to scan.
      UsageError("unknown option " + name);
    }
  }
  if (!o.Help && o.Input.empty()) UsageError("no input given");
  return o;
}

int FlushStandardOutput(std::string_view who) {
  // Cleared so that a value left by some earlier call is not reported. A write that failed before
  // this flush leaves only the stream's error flag, which ferror tells; with no errno of its own
  // it is given as EIO.
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kExitOk;
  const int err = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "%s: standard output: %s\n", std::string(who).c_str(),
               ErrnoText(err).c_str());
  return kExitFailed;
}

int RunCli(const std::vector<std::string>& args) {
  // Copied out before the try, as the handlers name the command even when parsing failed and gave
  // no CliOptions.
  const std::string command = args.empty() ? std::string() : args[0];
  try {
    const CliOptions o = ParseCliArgs(args);
    if (o.Help) {
      std::fputs(CliUsage(o.Command).c_str(), stdout);
      return FlushStandardOutput("sideralux " + o.Command);
    }
    return Run(o);
  } catch (const CliError& e) {
    std::fprintf(stderr, "sideralux %s: %s\n", command.c_str(), PrintableText(e.what()).c_str());
    if (e.Status == kExitUsage)
      std::fprintf(stderr, "Try 'sideralux %s --help'.\n", command.c_str());
    return e.Status;
  } catch (const std::bad_alloc&) {
    // Printed without building a std::string, as memory has just run out. Exceptions of other
    // types leave RunCli.
    std::fprintf(stderr, "sideralux %s: out of memory\n", command.c_str());
    return kExitFailed;
  }
}

}  // namespace slx
