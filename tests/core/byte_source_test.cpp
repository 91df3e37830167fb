/*
 * Checks byte sources that are stacked: a GzipSource owns an inner source, pulls compressed bytes
 * from it and hands out text, while a FileSource or MemorySource supplies raw bytes. Reading goes
 * on until Read returns 0, and faults arrive as an IoError whose Damaged flag tells bad data from
 * a failed read. MemorySource limits the size of each read and can fail at a chosen byte, which
 * lets the tests place boundaries and errors where they want. Resuming joins two sources: a point
 * marked on one starts another, whose inner source must begin at the point's compressed offset.
 */
#include "core/byte_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "core/io_error.h"
#include "core_test_util.h"

namespace slx {
namespace {

using testing::Gzip;
using testing::ScratchDir;

// Reads until the source gives 0 bytes. Short reads are normal and are simply appended, so the
// result must not depend on the block size, which the tests vary.
std::string ReadAll(ByteSource& source, std::size_t block = 4096) {
  std::string out;
  std::vector<std::uint8_t> buf(block);
  while (const std::size_t n = source.Read(buf.data(), buf.size()))
    out.append(reinterpret_cast<const char*>(buf.data()), n);
  return out;
}

// Checks that `fn` throws IoError with `err` and a message containing `text`.
template <typename Fn>
void ExpectIoError(Fn&& fn, int err, const std::string& text, bool damaged = false) {
  // An exception of another type is not caught here and fails the test by itself. An empty `text`
  // matches any message.
  try {
    fn();
    ADD_FAILURE() << "no IoError";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Errno, err) << e.what();
    EXPECT_EQ(e.Damaged, damaged) << e.what();
    EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
  }
}

// The same size and seed give the same text on each run. With 40 different characters it
// compresses, but not so far that the stream becomes trivially short.
std::string RandomText(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, ' ');
  for (char& c : s) c = static_cast<char>('0' + rng() % 40);
  return s;
}

TEST(GzipSource, InflatesOneMember) {
  const std::string text = RandomText(300000, 1);
  // The inner source gives at most 1000 bytes at a time and the reader asks for 777, so neither
  // size lines up with the other.
  GzipSource source(std::make_unique<MemorySource>(Gzip(text), 1000));
  EXPECT_EQ(ReadAll(source, 777), text);
  EXPECT_EQ(source.Read(nullptr, 0), 0u);
}

TEST(GzipSource, ConcatenatedMembersReadAsOneText) {
  const std::string a = RandomText(70000, 2), b = RandomText(10, 3), c = RandomText(123457, 4);
  // The empty member must not end the text: a Read that returned 0 after inflating it would be
  // taken for the end, and c would be lost.
  const std::string gz = Gzip(a) + Gzip(b) + Gzip("") + Gzip(c, 1);
  const std::string want = a + b + c;
  // With one byte per read, each member's header and trailer arrive in pieces.
  for (std::size_t max_read : {1ul, 13ul, 65536ul, SIZE_MAX}) {
    GzipSource source(std::make_unique<MemorySource>(gz, max_read));
    EXPECT_EQ(ReadAll(source), want) << max_read;
  }
}

TEST(GzipSource, ARequestBeyondOneGibCountsOnlyWhatItGave) {
  // zlib takes at most 2^30 bytes a call; the count handed back must be the bytes written.
  const std::size_t max = (std::size_t{1} << 30) + 4096;
  // The room is over 1 GiB but takes memory only for the pages that are touched, about 5000 bytes'
  // worth here.
  void* const room = ::mmap(nullptr, max, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(room, MAP_FAILED);
  // Releases the mapping also when an ASSERT leaves the test early.
  const std::unique_ptr<void, std::function<void(void*)>> unmap(room,
                                                                [](void* p) { ::munmap(p, max); });
  const std::string text = RandomText(5000, 8);
  GzipSource source(std::make_unique<MemorySource>(Gzip(text)));
  auto* const buf = static_cast<std::uint8_t*>(room);
  const std::size_t n = source.Read(buf, max);
  ASSERT_EQ(n, text.size());
  EXPECT_EQ(std::string(buf, buf + n), text);
  EXPECT_EQ(source.Read(buf, max), 0u);
}

// Every check holds for ISA-L (where built) and for zlib, the fallback.
const Inflater kInflaters[] = {Inflater::Fast, Inflater::Zlib};

TEST(GzipSource, CorruptOrTruncatedStreamIsADamagedEioError) {
  const std::string gz = Gzip(RandomText(100000, 5));
  std::string corrupt = gz;
  // A plain gzip header takes 10 bytes, so these positions lie in the compressed data and the
  // stream is still recognised as gzip.
  for (std::size_t i = 20; i < 60; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
  // The deflate data intact, the trailer's CRC or length wrong: only the checks can tell.
  std::string bad_crc = gz, bad_length = gz;
  // A member ends in eight bytes, the CRC and then the length, four each with the lowest byte
  // first. Offsets 8 and 4 from the end are therefore the low bytes of each.
  bad_crc[gz.size() - 8] = static_cast<char>(bad_crc[gz.size() - 8] ^ 1);
  bad_length[gz.size() - 4] = static_cast<char>(bad_length[gz.size() - 4] ^ 1);
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Text;  // in the message
  };
  // Cases with a fault of reading are looked for by their name in the message, the others by the
  // word "corrupt". Cutting three bytes leaves the data whole and the trailer short; cutting at
  // half ends inside the data.
  const Case cases[] = {
      {"cat.gz", corrupt, "cat.gz"},
      {"cut.gz", gz.substr(0, gz.size() - 3), "cut.gz"},
      {"cut_in_data.gz", gz.substr(0, gz.size() / 2), "cut_in_data.gz"},
      {"crc.gz", bad_crc, "corrupt"},
      {"length.gz", bad_length, "corrupt"},
      {"", gz + "garbage after the member", "corrupt"},
      {"", "not gzip at all", "corrupt"},
  };
  for (const Inflater kind : kInflaters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.Name << (kind == Inflater::Zlib ? " zlib" : " fast"));
      // The source is built inside the lambda, so an error thrown by the constructor counts as
      // well.
      ExpectIoError(
          [&] {
            GzipSource source(std::make_unique<MemorySource>(c.Bytes, 5000), c.Name, kind);
            ReadAll(source);
          },
          EIO, c.Text, true);
    }
  }
}

TEST(GzipSource, ResumesFromEveryMarkedPoint) {
  // Several members, one of them empty, so that points fall inside and between members.
  const std::string a = RandomText(700000, 9), b = RandomText(3, 10), c = RandomText(400000, 11);
  const std::string gz = Gzip(a) + Gzip(b) + Gzip("") + Gzip(c, 1);
  const std::string text = a + b + c;
  for (const Inflater kind : kInflaters) {
    GzipSource source(std::make_unique<MemorySource>(gz, 70000), {}, kind);
    // Where the fast inflater is not built, asking for it gives zlib.
    EXPECT_EQ(source.Kind(), FastInflaterBuilt() ? kind : Inflater::Zlib);
    std::vector<InflatePoint> points;
    // A point is also taken before the first read, so resuming from the very start is covered.
    points.push_back(source.Mark());
    // The text has 1,100,003 bytes, so reads of at most 99,991 take at least 12 turns. That gives
    // more than the 10 points required below.
    std::vector<std::uint8_t> buf(99991);
    while (source.Read(buf.data(), buf.size()) > 0) points.push_back(source.Mark());
    ASSERT_EQ(source.TextOffset(), text.size());
    ASSERT_GT(points.size(), 10u);
    for (const InflatePoint& point : points) {
      SCOPED_TRACE(point.TextOffset());
      EXPECT_LT(point.Bytes(), std::size_t{100} << 10);  // a window and a state
      // The inner source has to start at the point's compressed offset, hence the substr. No
      // inflater is named: its kind comes from the point.
      GzipSource resumed(std::make_unique<MemorySource>(gz.substr(point.CompressedOffset()), 4096),
                         point);
      EXPECT_EQ(resumed.Kind(), source.Kind());
      EXPECT_EQ(ReadAll(resumed, 65536), text.substr(point.TextOffset()));
      // The count includes the bytes before the point, so it ends at the size of the whole stream.
      EXPECT_EQ(resumed.CompressedBytesRead(), gz.size());
    }
    // The CRC of the member resumed in is still checked: it covers the text before the point.
    std::string bad_crc = gz;
    const std::size_t trailer = Gzip(a).size() - 8;
    bad_crc[trailer] = static_cast<char>(bad_crc[trailer] ^ 1);
    // Point 3 comes after at most 3 × 99,991 = 299,973 bytes, well inside the first member of
    // 700,000. Its checksum can be verified only if the point carries the sum of the text already
    // read.
    GzipSource resumed(std::make_unique<MemorySource>(bad_crc.substr(points[3].CompressedOffset())),
                       points[3]);
    ExpectIoError([&] { ReadAll(resumed); }, EIO, "corrupt", true);
  }
}

TEST(GzipSource, ErrorOfTheInnerSourcePassesThrough) {
  auto inner = std::make_unique<MemorySource>(Gzip(RandomText(500000, 6)), 4096);
  // The inner source fails after 10,000 compressed bytes. The error must arrive with Damaged
  // false: the file could not be read, which says nothing about its contents.
  inner->FailAfter(10000, EIO);
  GzipSource source(std::move(inner));
  ExpectIoError([&] { ReadAll(source); }, EIO, "read error");
}

TEST(FileSource, ReadsTheWholeFileAndReportsOpenErrors) {
  ScratchDir dir;
  const std::string text = RandomText(3 * 1024 * 1024 + 17, 7);
  const std::string path = dir.Write("plain.dat", text);
  auto source = FileSource::Open(path);
  EXPECT_EQ(ReadAll(*source, 1 << 20), text);
  EXPECT_EQ(source->Offset(), text.size());
  ExpectIoError([&] { FileSource::Open(path + ".missing"); }, ENOENT, "plain.dat.missing");
}

TEST(FileSource, BorrowedDescriptorsReadIndependently) {
  ScratchDir dir;
  const std::string path = dir.Write("f", "0123456789");
  UniqueFd fd(::open(path.c_str(), O_RDONLY));
  ASSERT_TRUE(fd.Valid());
  // Both sources share one descriptor but keep their own offsets. If they used the descriptor's
  // position, reading b to its end would leave nothing for a, which must go on at byte 3.
  FileSource a(fd.Get(), 0), b(fd.Get(), 4);
  std::uint8_t buf[3];
  ASSERT_EQ(a.Read(buf, 3), 3u);
  EXPECT_EQ(std::string(buf, buf + 3), "012");
  EXPECT_EQ(ReadAll(b), "456789");
  EXPECT_EQ(ReadAll(a), "3456789");
}

TEST(FileSource, ReadErrorOfADirectoryDescriptor) {
  ScratchDir dir;
  // A directory can be opened for reading, but reading from it fails. The error therefore comes
  // from Read, and the message uses the name given to the source.
  UniqueFd fd(::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY));
  ASSERT_TRUE(fd.Valid());
  FileSource source(fd.Get(), 0, "the dir");
  std::uint8_t buf[16];
  ExpectIoError([&] { source.Read(buf, sizeof buf); }, EISDIR, "the dir");
}

// The scan reads a file with fewer threads when it is not in the page cache: the probe must tell
// a file just read from one whose pages were dropped.
TEST(PageCached, TellsReadPagesFromDroppedOnes) {
  ScratchDir dir;
  const std::string text = RandomText(1 << 20, 3);
  const std::string path = dir.Write("cached.dat", text);
  UniqueFd fd(::open(path.c_str(), O_RDONLY));
  ASSERT_TRUE(fd.Valid());
  FileSource source(fd.Get(), 0);
  ASSERT_EQ(ReadAll(source, 1 << 16), text);
  EXPECT_TRUE(PageCached(fd.Get(), 0));
  EXPECT_TRUE(PageCached(fd.Get(), text.size() - 1));
  EXPECT_TRUE(PageCached(fd.Get(), text.size() + 4096)) << "past the end there is nothing to read";
  // Pages not yet written to disk cannot be dropped, so they are flushed before the kernel is
  // asked to let them go.
  ASSERT_EQ(::fdatasync(fd.Get()), 0);
  ASSERT_EQ(::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_DONTNEED), 0);
  if (PageCached(fd.Get(), text.size() / 2))
    GTEST_SKIP() << "this file system keeps the pages (tmpfs) or cannot read without waiting";
  // Reading a single byte is enough to bring its page back into the cache.
  FileSource again(fd.Get(), text.size() / 2);
  std::uint8_t byte = 0;
  ASSERT_EQ(again.Read(&byte, 1), 1u);
  EXPECT_TRUE(PageCached(fd.Get(), text.size() / 2));
}

TEST(UniqueFd, ClosesOnceAndMoves) {
  ScratchDir dir;
  const std::string path = dir.Write("f", "x");
  int raw;
  {
    UniqueFd a(::open(path.c_str(), O_RDONLY));
    raw = a.Get();
    UniqueFd b(std::move(a));
    EXPECT_FALSE(a.Valid());  // NOLINT(bugprone-use-after-move): the moved-from state is checked
    EXPECT_EQ(b.Get(), raw);
    UniqueFd c;
    c = std::move(b);
    EXPECT_EQ(c.Get(), raw);
    // F_GETFD succeeds on an open descriptor, which shows that neither move closed it. After the
    // scope the same call must fail with EBADF.
    EXPECT_NE(::fcntl(raw, F_GETFD), -1);
  }
  EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST(MemorySource, HandsOutPiecesAndFailsOnRequest) {
  MemorySource source(std::string("abcdefgh"), 3);
  // The failure point counts the bytes over all reads: 3, then the 2 that remain before 5, and the
  // third read throws.
  source.FailAfter(5, ENOSPC);
  std::uint8_t buf[8];
  EXPECT_EQ(source.Read(buf, 8), 3u);
  EXPECT_EQ(source.Read(buf, 8), 2u);  // stops at the failure point
  ExpectIoError([&] { source.Read(buf, 8); }, ENOSPC, "");
}

}  // namespace
}  // namespace slx
