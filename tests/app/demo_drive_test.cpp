// Where --demo looks for the demo catalogues: a build tree, an installed prefix, the configured
// data directory, in that order.
#include "app/demo_drive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace slx {
namespace {

namespace fs = std::filesystem;

class DemoDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "slx-demo-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }
  // Makes DIR/CATS and returns DIR's canonical path.
  std::string MakeDemo(const std::string& dir) {
    fs::create_directories(root_ / dir / "CATS");
    return fs::canonical(root_ / dir).string();
  }
  std::string Path(const std::string& rel) const { return (root_ / rel).string(); }

  fs::path root_;
};

TEST_F(DemoDirectory, BuildTreeFirstThenPrefixThenConfigured) {
  const std::string configured = MakeDemo("configured/demo");
  const std::string installed = MakeDemo("prefix/share/sideralux/demo");
  fs::create_directories(root_ / "prefix/bin");
  // An installed program: the prefix it sits in wins over the configured directory.
  EXPECT_EQ(FindDemoDirectory(DemoDirectoryCandidates(Path("prefix/bin"), configured)), installed);
  // A build tree: the program's own demo directory.
  const std::string build = MakeDemo("prefix/bin/demo");
  EXPECT_EQ(FindDemoDirectory(DemoDirectoryCandidates(Path("prefix/bin"), configured)), build);
  // The program's place unknown: the configured directory.
  EXPECT_EQ(FindDemoDirectory(DemoDirectoryCandidates("", configured)), configured);
}

TEST_F(DemoDirectory, ADirectoryWithoutCatsIsNoDemo) {
  fs::create_directories(root_ / "bin/demo");  // no CATS inside
  fs::create_directories(root_ / "share/sideralux/demo/CATS");
  fs::remove_all(root_ / "share/sideralux/demo/CATS");
  EXPECT_EQ(FindDemoDirectory(DemoDirectoryCandidates(Path("bin"), Path("nowhere"))), std::nullopt);
  EXPECT_EQ(FindDemoDirectory(DemoDirectoryCandidates("", "")), std::nullopt);
}

}  // namespace
}  // namespace slx
