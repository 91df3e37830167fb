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

std::string ReadText(const TCatalogFile& file) {
  auto source = file.OpenText();
  std::string out;
  std::uint8_t buf[1000];
  while (const std::size_t n = source->Read(buf, sizeof buf))
    out.append(reinterpret_cast<const char*>(buf), n);
  return out;
}

int OpenErrno(const std::string& path) {
  try {
    TCatalogFile::Open(path);
  } catch (const IoError& e) {
    EXPECT_EQ(e.Path, path);
    return e.Errno;
  }
  return 0;
}

TEST(CatalogFile, PlainAndGzipGiveTheSameText) {
  ScratchDir dir;
  const std::string text = "H|line one\r\nH|line two\r\n";
  auto plain = TCatalogFile::Open(dir.Write("hip_main.dat", text));
  auto gz = TCatalogFile::Open(dir.Write("hip_main.dat.gz", Gzip(text)));
  EXPECT_FALSE(plain->IsGzip());
  EXPECT_TRUE(gz->IsGzip());
  EXPECT_EQ(plain->Size(), text.size());
  EXPECT_EQ(ReadText(*plain), text);
  EXPECT_EQ(ReadText(*gz), text);
  // Every reading starts again at the first byte.
  EXPECT_EQ(ReadText(*gz), text);
}

TEST(CatalogFile, GzipIsToldByItsMagicBytesNotItsName) {
  ScratchDir dir;
  EXPECT_TRUE(TCatalogFile::Open(dir.Write("plain_name.dat", Gzip("x")))->IsGzip());
  EXPECT_FALSE(TCatalogFile::Open(dir.Write("looks.gz", "\x1f"))->IsGzip());
  EXPECT_FALSE(TCatalogFile::Open(dir.Write("empty.gz", ""))->IsGzip());
}

TEST(CatalogFile, OpenFailuresCarryErrno) {
  ScratchDir dir;
  EXPECT_EQ(OpenErrno((dir.Path() / "missing.dat").string()), ENOENT);
  EXPECT_EQ(OpenErrno((dir.Path() / "no_dir" / "x.dat").string()), ENOENT);
  EXPECT_EQ(OpenErrno(dir.Path().string()), EISDIR);
  const std::string fifo = (dir.Path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(OpenErrno(fifo), EINVAL);  // and does not hang waiting for a writer
  if (::geteuid() != 0) {
    const std::string locked = dir.Write("locked.dat", "x");
    ::chmod(locked.c_str(), 0);
    EXPECT_EQ(OpenErrno(locked), EACCES);
  }
}

TEST(CatalogFile, DeletedFileStillReads) {
  ScratchDir dir;
  const std::string path = dir.Write("gone.dat", "T|a\nT|b\n");
  auto file = TCatalogFile::Open(path);
  std::filesystem::remove(path);
  EXPECT_EQ(ReadText(*file), "T|a\nT|b\n");
  EXPECT_EQ(file->Path(), path);
}

}  // namespace
}  // namespace slx
