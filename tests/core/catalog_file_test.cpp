/*
 * Opens catalogue files and reads their text, plain or gzip, through one interface. Opening
 * decides from the name whether the bytes will be inflated and reports failure as an IoError with
 * the path and errno; damage inside a gzip file shows only when its text is read. An opened
 * catalogue can give its text repeatedly and goes on doing so after its name is removed from the
 * directory.
 */
#include "core/catalog_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/io_error.h"
#include "core_test_util.h"

namespace slx {
namespace {

using testing::Gzip;
using testing::ScratchDir;

// Asks for a new source on each call, so two calls on one catalogue read the text twice.
std::string ReadText(const OpenedCatalog& file) {
  auto source = file.OpenText();
  std::string out;
  std::uint8_t buf[1000];
  while (const std::size_t n = source->Read(buf, sizeof buf))
    out.append(reinterpret_cast<const char*>(buf), n);
  return out;
}

// Returns the errno of a failed open, or 0 if the file opened.
int OpenErrno(const std::string& path) {
  try {
    OpenedCatalog::Open(path);
  } catch (const IoError& e) {
    EXPECT_EQ(e.Path, path);
    return e.Errno;
  }
  return 0;
}

TEST(CatalogFile, PlainAndGzipGiveTheSameText) {
  ScratchDir dir;
  const std::string text = "H|line one\r\nH|line two\r\n";
  auto plain = OpenedCatalog::Open(dir.Write("hip_main.dat", text));
  auto gz = OpenedCatalog::Open(dir.Write("hip_main.dat.gz", Gzip(text)));
  EXPECT_FALSE(plain->IsGzip());
  EXPECT_TRUE(gz->IsGzip());
  EXPECT_EQ(plain->Size(), text.size());
  EXPECT_EQ(ReadText(*plain), text);
  EXPECT_EQ(ReadText(*gz), text);
  // Every reading starts again at the first byte.
  EXPECT_EQ(ReadText(*gz), text);
}

TEST(CatalogFile, GzipIsToldByItsNameNotItsFirstBytes) {
  ScratchDir dir;
  // The first two bytes are those of a gzip file. The | after them is no hex digit and so ends the
  // escape.
  const std::string starts_like_gzip = "\x1f\x8b|a plain line\r\nH|line two\r\n";
  const struct {
    const char* Name;
    std::string Content;
    bool Gzip;
  } cases[] = {
      {"hip_main.dat", starts_like_gzip, false},
      {"plain_name.dat", Gzip("x"), false},  // read as the bytes it holds
      {"hip_main.dat.gz", Gzip("x"), true},
      {"HIP_MAIN.DAT.GZ", Gzip("x"), true},
      {"hip_main.dat.Gz", Gzip("x"), true},
      {"looks.gz", "\x1f", true},  // and then fails to inflate
      {"hip_main.gzip", Gzip("x"), false},
      {"gz", Gzip("x"), false},
  };
  // A name counts as gzip if it ends in .gz in upper, lower or mixed case; "gz" without a dot does
  // not.
  for (const auto& c : cases) {
    const auto file = OpenedCatalog::Open(dir.Write(c.Name, c.Content));
    EXPECT_EQ(file->IsGzip(), c.Gzip) << c.Name;
    if (!c.Gzip) {
      EXPECT_EQ(ReadText(*file), c.Content) << c.Name;
    }
  }
  // Uses the file the loop left behind. The loop has already opened it without error, so the
  // failure comes from inflating its single byte.
  EXPECT_THROW(ReadText(*OpenedCatalog::Open((dir.Path() / "looks.gz").string())), IoError);
}

TEST(CatalogFile, OpenFailuresCarryErrno) {
  ScratchDir dir;
  EXPECT_EQ(OpenErrno((dir.Path() / "missing.dat").string()), ENOENT);
  EXPECT_EQ(OpenErrno((dir.Path() / "no_dir" / "x.dat").string()), ENOENT);
  EXPECT_EQ(OpenErrno(dir.Path().string()), EISDIR);
  const std::string fifo = (dir.Path() / "fifo").string();
  // Opening a pipe for reading normally waits for a writer, and this test has none.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(OpenErrno(fifo), EINVAL);  // and does not hang waiting for a writer
  const int socket = testing::BindSocket(dir.Path() / "socket");
  EXPECT_EQ(OpenErrno((dir.Path() / "socket").string()), EINVAL);  // no open takes a socket
  ::close(socket);
  // Root may read a file whatever its mode, so the check would fail there.
  if (::geteuid() != 0) {
    const std::string locked = dir.Write("locked.dat", "x");
    ::chmod(locked.c_str(), 0);
    EXPECT_EQ(OpenErrno(locked), EACCES);
  }
}

TEST(CatalogFile, DeletedFileStillReads) {
  ScratchDir dir;
  const std::string path = dir.Write("gone.dat", "T|a\nT|b\n");
  auto file = OpenedCatalog::Open(path);
  // On POSIX systems the data stays until the last descriptor is closed, so the opened catalogue
  // must hold one and not reopen by path.
  std::filesystem::remove(path);
  EXPECT_EQ(ReadText(*file), "T|a\nT|b\n");
  EXPECT_EQ(file->Path(), path);
}

}  // namespace
}  // namespace slx
