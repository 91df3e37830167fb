// The tools' output files keep what the viewer's save keeps: the file's owner, group, mode and
// links (written in place where a new file could not be the same file), a link that leads
// nowhere is refused; and inputs that are no regular file are refused before they are opened.
#include "cli/safe_output.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "cli/cli_error.h"
#include "cli/star_sources.h"
#include "cli/table_writers.h"
#include "cli_test_util.h"
#include "core/core_test_util.h"

namespace slx {
namespace {

namespace fs = std::filesystem;

// Sets up awkward output paths and inputs in scratch folders, calls WriteTable or ReadInput on
// them, and then inspects the file system as well as the error text. Output tests loop over the
// table formats and check contents, identity or mode, and that no extra directory entry stays
// behind. Two helpers change the state of the process: AsUnprivileged drops root rights in a
// child, since they cannot be regained, and FileSizeLimit lowers a limit that its destructor puts
// back.
constexpr uid_t kNobody = 65534;
constexpr gid_t kShared = 4242;  // a group the file's owner shares with user 65534

// A file that cannot be opened reads as an empty string, so callers that must tell a missing file
// from an empty one check for existence first.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Format {
  const char* Name;
  TableFormat Format;
  const char* Head;  // how the written file starts
};
const Format kFormats[] = {{"csv", TableFormat::Csv, "RA,Dec,"},
                           {"vot", TableFormat::VoTable, "<?xml"},
                           {"fits", TableFormat::Fits, "SIMPLE  ="}};

// Counts links as entries too, dangling ones included, because the iterator lists names without
// following them.
std::size_t Entries(const fs::path& dir) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    static_cast<void>(e);
    ++n;
  }
  return n;
}

// Runs `body` as user 65534 with the supplementary group kShared in a child when the tests run
// as root; the child's exit status says whether its checks held.
void AsUnprivileged(const std::function<void()>& body) {
  // The threadsafe style starts the test program afresh for the child instead of going on from a
  // bare fork, which is unreliable once other threads run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The groups and the group id must change before setuid, since giving up root also gives up the
  // right to change them. Status 2 means that this switch failed and 1 that a check in the body
  // failed; the parent accepts only 0.
  EXPECT_EXIT(
      {
        const gid_t groups[] = {kShared};
        if (::setgroups(1, groups) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
          std::_Exit(2);
        body();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ToolOutput, AGroupSharedFileOfAnotherOwnerIsWrittenInPlaceAndKeepsItsIdentity) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up another user's file";
  const StarTable table = testing::HardTable(3000, true);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.Name);
    testing::ScratchDir dir;
    // The sticky bit also matters: it lets other users add files but not rename over or delete one
    // owned by root, so writing in place is the way left to the child.
    fs::permissions(dir.Path(), fs::perms(01777));  // anyone may create files here
    const std::string path = (dir.Path() / (std::string("shared.") + f.Name)).string();
    std::ofstream(path) << "old contents\n";
    ASSERT_EQ(::chown(path.c_str(), 0, kShared), 0);
    // Group write permission is what lets the child, a member of kShared but not the owner, write
    // to the file.
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // The checks are made in the child: the threadsafe death test runs the test anew there,
    // in a scratch folder of its own.
    AsUnprivileged([&] {
      WriteTable(table, path, f.Format);
      struct stat after {};
      ASSERT_EQ(::stat(path.c_str(), &after), 0);
      // A rename would put a different inode under this name, and with it the child's own user and
      // group.
      EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not a new one by rename";
      EXPECT_EQ(after.st_uid, 0u);
      EXPECT_EQ(after.st_gid, kShared);
      EXPECT_EQ(after.st_mode & 07777, 0664u);
      // Searching backwards from position 0 can match only at the start, so this asks whether the
      // file begins with Head.
      EXPECT_EQ(ReadAll(path).rfind(f.Head, 0), 0u) << "the new contents";
      EXPECT_EQ(Entries(dir.Path()), 1u) << "no temporary file left";
    });
  }
}

TEST(ToolOutput, AHardLinkedFileIsWrittenInPlaceSoEveryNameSeesTheNewTable) {
  const StarTable table = testing::HardTable(500, false);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.Name);
    testing::ScratchDir dir;
    const std::string path = (dir.Path() / (std::string("t.") + f.Name)).string();
    const std::string other = (dir.Path() / "other_name").string();
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before it is linked and overwritten.
    std::ofstream(path) << std::string(100000, 'x');  // longer than some new files: cut
    fs::create_hard_link(path, other);
    WriteTable(table, path, f.Format);
    const std::string now = ReadAll(path);
    EXPECT_EQ(now.rfind(f.Head, 0), 0u);
    // Looks for 51 x in a row, which would be left from the old contents if the file were
    // overwritten but not shortened.
    EXPECT_EQ(now.find('x' + std::string(50, 'x')), std::string::npos) << "old bytes cut off";
    EXPECT_EQ(ReadAll(other), now);
    // Replacing the file by rename would leave this name with a count of 1 and the other name with
    // the old bytes.
    EXPECT_EQ(fs::hard_link_count(path), 2u);
    EXPECT_EQ(Entries(dir.Path()), 2u) << "no temporary file left";
  }
}

TEST(ToolOutput, AnOwnFileReplacedByRenameKeepsItsMode) {
  testing::ScratchDir dir;
  const std::string path = (dir.Path() / "mine.fits").string();
  std::ofstream(path) << "old\n";
  // Mode 0640 differs from the 0644 that a new file gets under the common umask 022, so a mode
  // that was not carried over shows up.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  WriteTable(testing::HardTable(10, false), path, TableFormat::Fits);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits, which st_mode holds next to the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadAll(path).rfind("SIMPLE  =", 0), 0u);
}

TEST(ToolOutput, ADanglingLinkIsRefusedAndNothingAppearsWhereItPoints) {
  const StarTable table = testing::HardTable(10, false);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.Name);
    testing::ScratchDir dir;
    const fs::path nowhere = dir.Path() / "nowhere";
    const std::string link = (dir.Path() / (std::string("link.") + f.Name)).string();
    fs::create_symlink(nowhere, link);
    // The refusal is asked for directly first, then expected again from WriteTable, where the
    // message carries the path in front.
    EXPECT_NE(OutputRefusal(link).find("symbolic link that leads to no file"), std::string::npos);
    try {
      WriteTable(table, link, f.Format);
      ADD_FAILURE() << "written through a dangling link";
    } catch (const CliError& e) {
      EXPECT_EQ(e.Status, kExitFailed);
      EXPECT_EQ(std::string(e.what()),
                link + ": a symbolic link that leads to no file (neither replaced nor followed)");
    }
    // is_symlink looks at the link itself, while exists follows links, so the target is checked
    // under its own path.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(nowhere));
    EXPECT_EQ(Entries(dir.Path()), 1u);
  }
}

// The file size limit (ulimit -f) with SIGXFSZ ignored, as the program runs: writes beyond it fail
// with EFBIG, and the write that crosses it stores only what fits.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // A soft limit may not exceed the hard one, so a hard limit already below the wanted size
    // makes the object report not Ok.
    ok_ = ::getrlimit(RLIMIT_FSIZE, &saved_) == 0 &&
          (saved_.rlim_max == RLIM_INFINITY || saved_.rlim_max >= bytes);
    if (!ok_) return;
    // By default SIGXFSZ ends the process, so it has to be ignored before the limit is lowered for
    // a write to return EFBIG instead.
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_;
    // Only the soft limit is lowered. Lowering the hard one could not be undone without
    // privileges.
    small.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // SIG_ERR is the starting value and means that no handler was replaced, so there is none to
    // put back.
    if (handler_ != SIG_ERR) std::signal(SIGXFSZ, handler_);
  }
  // A copy would restore the limit and the handler a second time, perhaps while another object
  // still relies on them.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Ok() const { return ok_; }

 private:
  rlimit saved_{};
  void (*handler_)(int) = SIG_ERR;
  bool ok_ = false;
};

TEST(ToolOutput, AFileSizeLimitIsToldAsSuchAndLeavesNothing) {
  const StarTable table = testing::HardTable(4000, true);  // over 100 KB in every format
  struct Case {
    const char* Name;
    TableFormat Format;
  };
  const Case cases[] = {{"t.csv", TableFormat::Csv},
                        {"t.vot", TableFormat::VoTable},
                        {"t.fits", TableFormat::Fits},
                        {"t.slx", TableFormat::Slx}};
  for (const bool old_file : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (old_file ? " over an old file" : ""));
      testing::ScratchDir dir;
      const std::string path = (dir.Path() / c.Name).string();
      if (old_file) std::ofstream(path) << "old\n";
      std::string message;
      {
        // 64 KiB is 65536 bytes, below the size of the table in these formats, so the write must
        // cross the limit. The limit holds for the whole process, and the inner block lifts it
        // before the checks below run.
        FileSizeLimit limit(rlim_t{64} * 1024);
        if (!limit.Ok()) GTEST_SKIP() << "the file size limit cannot be set here";
        try {
          WriteTable(table, path, c.Format);
        } catch (const CliError& e) {
          EXPECT_EQ(e.Status, kExitFailed);
          message = e.what();
        }
      }
      // The message stays empty if nothing was thrown, so a write that wrongly succeeds fails
      // here.
      EXPECT_EQ(message, path + ": " + ErrnoText(EFBIG));
      // The old file must survive with its contents, and where there was none, no partly written
      // file may appear.
      EXPECT_EQ(fs::exists(path) ? ReadAll(path) : "none", old_file ? "old\n" : "none");
      EXPECT_EQ(Entries(dir.Path()), old_file ? 1u : 0u) << "no temporary file left";
    }
  }
}

TEST(ToolInput, ASocketOrFifoIsRefusedAsNoRegularFile) {
  testing::ScratchDir dir;
  // The names cover three extensions and one name without any, so the refusal is checked whichever
  // kind of input the name suggests.
  for (const char* name : {"in.csv", "in.fits", "in.slx", "catalogue"}) {
    for (const bool socket : {true, false}) {
      SCOPED_TRACE(std::string(name) + (socket ? " socket" : " fifo"));
      const std::string path = (dir.Path() / name).string();
      // bind and mkfifo both fail on a path that exists, and the socket of the round before still
      // has its name here.
      fs::remove(path);
      if (socket) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(s, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // sun_path is a small fixed array. Strictly less leaves room for the terminating null that
        // the copy below includes.
        ASSERT_LT(path.size(), sizeof addr.sun_path);
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        // bind creates the socket's entry in the folder, and closing the descriptor does not
        // remove it.
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(s);
      } else {
        // Opening a fifo for reading normally blocks until a writer comes, so a reader that opened
        // it before checking its type could hang the test.
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      }
      try {
        ReadInput(
            path, kGaiaColumns,
            FieldOfView{.RAMin = 0, .RAMax = 360, .DecMin = -90, .DecMax = 90, .LimitMag = 20},
            MemoryBudget(1ull << 30));
        ADD_FAILURE() << "read";
      } catch (const CliError& e) {
        EXPECT_EQ(e.Status, kExitFailed);
        EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace slx
