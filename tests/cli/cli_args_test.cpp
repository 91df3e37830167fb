// The tools' command lines: what each option sets, and every wrong line refused with status 2
// and a message that says what is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_error.h"
#include "core/core_test_util.h"

namespace slx {
namespace {

using Args = std::vector<std::string>;

// Both ways of giving a value are tried: the next argument, as in --ra 75:95, and the same
// argument after an equals sign, as in --dec=-12:+25. Each range is cut at its colon and the
// halves stay texts: the plus of +25 would be lost if the parser stored numbers.
TEST(CliArgs, TakesTheFieldAsTheDialogsTexts) {
  const CliOptions o = ParseCliArgs({"scan", "hip_main.dat", "--ra", "75:95", "--dec=-12:+25",
                                     "--mag", "6.5", "-o", "orion.fits"});
  EXPECT_EQ(o.Input, "hip_main.dat");
  EXPECT_EQ(o.Output, "orion.fits");
  EXPECT_EQ(o.Field.RAMinText, "75");
  EXPECT_EQ(o.Field.RAMaxText, "95");
  EXPECT_EQ(o.Field.DecMinText, "-12");
  EXPECT_EQ(o.Field.DecMaxText, "+25");
  EXPECT_EQ(o.Field.LimitMagText, "6.5");
  EXPECT_TRUE(o.FieldGiven);
}

TEST(CliArgs, ScanTakesManyInputsInTheirOrder) {
  // The output option stands between two inputs and its value must not be counted among them.
  // After -- a word that starts with a dash is an input too, so -c is the third.
  const CliOptions o = ParseCliArgs({"scan", "a.csv.gz", "-o", "x.vot", "b.csv.gz", "--", "-c"});
  EXPECT_EQ(o.Inputs, (Args{"a.csv.gz", "b.csv.gz", "-c"}));
  // Input repeats the first of Inputs.
  EXPECT_EQ(o.Input, "a.csv.gz");
}

TEST(CliArgs, DefaultsAreTheDialogsAndTheViewersOwn) {
  const CliOptions o = ParseCliArgs({"render", "stars.slx", "-o", "a.png"});
  // The expected texts come from a default-constructed dialog rather than literals, so the test
  // fails if the command line and the dialog drift apart.
  const FieldOfViewTexts dialog;
  EXPECT_EQ(o.Field.RAMinText, dialog.RAMinText);
  EXPECT_EQ(o.Field.RAMaxText, dialog.RAMaxText);
  EXPECT_EQ(o.Field.DecMinText, dialog.DecMinText);
  EXPECT_EQ(o.Field.DecMaxText, dialog.DecMaxText);
  EXPECT_EQ(o.Field.LimitMagText, dialog.LimitMagText);
  // The texts are filled in either way; this flag alone tells a default field from one that was
  // asked for.
  EXPECT_FALSE(o.FieldGiven);
  EXPECT_EQ(o.View, RenderView::Anaglyph3D);
  EXPECT_EQ(o.Depth, 1.0);
  EXPECT_EQ(o.Scale, 1);
  EXPECT_EQ(o.GlassesKind, TGlasses::RedGreen);
  EXPECT_EQ(o.Columns, kGaiaColumns);
  EXPECT_FALSE(o.Panel) << "the view's own frame unless asked";
  EXPECT_TRUE(o.Caption);
}

TEST(CliArgs, RenderOptions) {
  const CliOptions o =
      ParseCliArgs({"render", "c.dat", "--view", "2d", "--depth", "2.25", "--scale=3", "--glasses",
                    "red-cyan", "--columns", "RA_ICRS,DE_ICRS,Plx,Gmag", "-o", "a.png"});
  EXPECT_EQ(o.View, RenderView::Map2D);
  // Exact comparison is sound here, as 2.25 has an exact binary form.
  EXPECT_EQ(o.Depth, 2.25);
  EXPECT_EQ(o.Scale, 3);
  EXPECT_EQ(o.GlassesKind, TGlasses::RedCyan);
  EXPECT_EQ(o.Columns, (TableColumns{"RA_ICRS", "DE_ICRS", "Plx", "Gmag"}));
  // Both switches turn round a default checked above: Panel starts false, Caption true.
  const CliOptions panel =
      ParseCliArgs({"render", "c.dat", "--panel", "--no-caption", "-o", "a.png"});
  EXPECT_TRUE(panel.Panel);
  EXPECT_FALSE(panel.Caption);
}

TEST(CliArgs, HelpNeedsNothingElse) {
  for (const char* command : {"scan", "render", "export", "info"}) {
    // There is no input and no -o here, so help has to be honoured before a missing input is
    // refused.
    EXPECT_TRUE(ParseCliArgs({command, "--help"}).Help) << command;
    EXPECT_NE(CliUsage(command).find(std::string("sideralux ") + command), std::string::npos);
  }
}

struct WrongLine {
  Args Line;
  std::string Says;  // part of the message
};

TEST(CliArgs, WrongLinesAreUsageErrors) {
  // Options are checked per command: --view is valid for render but unknown to scan. Number forms
  // differ too: 1e2 is refused as a field bound although it is a usual way to write 100.
  const WrongLine cases[] = {
      {{"scan", "-o", "x.csv"}, "no input"},
      {{"render", "a.dat", "b.dat", "-o", "x.png"}, "one input only"},
      {{"scan", "a.dat", "--bogus", "-o", "x.csv"}, "unknown option --bogus"},
      {{"scan", "a.dat", "-o"}, "-o needs a value"},
      {{"scan", "a.dat", "--ra", "10", "-o", "x.csv"}, "MIN:MAX"},
      {{"scan", "a.dat", "--ra", "1e2:200", "-o", "x.csv"}, "is no number"},
      {{"scan", "a.dat", "--mag", "bright", "-o", "x.csv"}, "is no number"},
      {{"scan", "a.dat", "--columns", "ra,,plx,g", "-o", "x.csv"}, "empty column name"},
      {{"scan", "a.dat", "--view", "2d", "-o", "x.csv"}, "unknown option --view"},
      {{"export", "a.slx", "--mag", "6", "-o", "x.csv"}, "unknown option --mag"},
      {{"info", "a.slx", "-o", "x.csv"}, "-o is not taken"},
      {{"render", "a.slx", "--view", "4d", "-o", "a.png"}, "2d or 3d"},
      {{"render", "a.slx", "--depth", "deep", "-o", "a.png"}, "no finite number"},
      {{"render", "a.slx", "--depth", "inf", "-o", "a.png"}, "no finite number"},
      {{"render", "a.slx", "--scale", "0", "-o", "a.png"}, "from 1 to 16"},
      {{"render", "a.slx", "--scale", "1.5", "-o", "a.png"}, "from 1 to 16"},
      {{"render", "a.slx", "--glasses", "blue", "-o", "a.png"}, "red-green or red-cyan"},
  };
  for (const WrongLine& c : cases) {
    std::string joined;
    for (const std::string& a : c.Line) joined += a + " ";
    try {
      ParseCliArgs(c.Line);
      // Reached only when nothing was thrown. It records the failure and the loop goes on to the
      // next line.
      ADD_FAILURE() << "accepted: " << joined;
    } catch (const CliError& e) {
      EXPECT_EQ(e.Status, kExitUsage) << joined;
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos)
          << joined << "-> " << e.what();
    }
  }
}

// --columns is read for the input it names: four column names of a table, or the catalogue's
// own columns. A wrong list is a usage error and nothing is written.
TEST(CliArgs, ColumnsAreCheckedForTheInputTheyName) {
  testing::ScratchDir dir;
  const std::string csv = (dir.Path() / "t.csv").string();
  // The temporary stream closes at the end of the statement, so the whole file is on disk before
  // RunCli reads it.
  std::ofstream(csv) << "ra,dec,plx,g\n10,20,1,5\n";
  const std::string dat = (dir.Path() / "c.dat").string();
  std::ofstream(dat) << testing::MakeLine({}) << "\n";
  // The list ra,dec,plx,g is right for the table and wrong for the catalogue, so it can be judged
  // only together with its input. That is why these cases go through RunCli, which returns a
  // status, and not through ParseCliArgs alone.
  const struct {
    std::string Input, Columns;
    int Status;
  } cases[] = {
      {csv, "ra,dec,plx", kExitUsage},   {csv, "ra,dec,plx,g,h", kExitUsage},
      {dat, "V,bogus", kExitUsage},      {dat, "V,v", kExitUsage},
      {dat, "ra,dec,plx,g", kExitUsage}, {csv, "ra,dec,plx,g", kExitOk},
      {dat, "V,BT,B-V,e_Plx", kExitOk},  {dat, "all", kExitOk},
  };
  for (const auto& c : cases) {
    const std::string out = (dir.Path() / "out.csv").string();
    // All cases share one output name. Without this, a file left by an earlier success would hide
    // a later run that wrote nothing.
    std::filesystem::remove(out);
    EXPECT_EQ(RunCli({"scan", c.Input, "--columns", c.Columns, "-o", out}), c.Status)
        << c.Input << " " << c.Columns;
    EXPECT_EQ(std::filesystem::exists(out), c.Status == kExitOk) << c.Input << " " << c.Columns;
  }
}

// Names match exactly and with case: Scan is refused, as are the empty string and words that begin
// with a dash.
TEST(CliArgs, OnlyTheFourToolsAreCommands) {
  for (const char* c : {"scan", "render", "export", "info"}) EXPECT_TRUE(IsCliCommand(c)) << c;
  for (const char* c : {"", "--help", "--drive", "Scan", "view", "-o"})
    EXPECT_FALSE(IsCliCommand(c)) << c;
}

}  // namespace
}  // namespace slx
