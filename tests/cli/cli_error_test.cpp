// A failed read in the words the tools print, whichever reader met it.
#include "cli/cli_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace slx {
namespace {

IoError Error(int err, const std::string& what, bool damaged = false, bool changed = false) {
  IoError e(err, "/data/cat.dat.gz", what);
  e.Damaged = damaged;
  e.Changed = changed;
  return e;
}

TEST(IoFailure, NamesTheFileAndSaysWhyInWords) {
  struct Case {
    IoError Error;
    std::string Text;
  };
  const Case cases[] = {
      {Error(EIO, "inflate: invalid block", true), "the compressed data are damaged"},
      // The plain scan's and the star file's check of the size, and the gzip scan's of the
      // file against its access points: neither is an input/output error of the disk.
      {Error(EIO, "the file changed size while it was read: /data/cat.dat.gz", false, true),
       "the file changed size while it was read"},
      {Error(EIO, "the file changed while it was read: /data/cat.dat.gz", false, true),
       "the file changed while it was read"},
      {Error(EINVAL, "not a regular file: /data/cat.dat.gz"), "not a regular file"},
      {Error(EINVAL, "pread"), "Invalid argument"},
      {Error(EIO, "read"), "Input/output error"},
      {Error(EACCES, "open"), "Permission denied"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IoFailureText(c.Error), c.Text) << c.Error.what();
    try {
      FailOnIo(c.Error, "given.dat");
      ADD_FAILURE() << "no failure";
    } catch (const CliError& e) {
      EXPECT_EQ(e.Status, kExitFailed);
      EXPECT_EQ(std::string(e.what()), "/data/cat.dat.gz: " + c.Text);
    }
  }
  // An error that names no file is the given file's.
  try {
    FailOnIo(IoError(EIO, "", "read"), "given.dat");
    ADD_FAILURE() << "no failure";
  } catch (const CliError& e) {
    EXPECT_EQ(std::string(e.what()), "given.dat: Input/output error");
  }
}

}  // namespace
}  // namespace slx
