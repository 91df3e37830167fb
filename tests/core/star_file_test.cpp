#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/float48.h"
#include "core/io_error.h"
#include "core/star_file_format.h"
#include "core/star_file_load.h"
#include "core/star_file_save.h"
#include "core/worker_pool.h"
#include "core_test_util.h"

namespace slx {
namespace {

namespace fs = std::filesystem;
using testing::MappedNow;
using testing::ScratchDir;
using Bytes = std::vector<std::uint8_t>;

const FieldOfView kDefaultField{0, 360, -90, 90, 10};

Bytes FromHex(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return out;
}

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Names in a directory, sorted: a failed save must leave no temporary file behind.
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TStarList ListOf(std::vector<TStar> stars) {
  TStarList list;
  list.BeginStarList();
  for (TStar& s : stars) list.AppendStar(std::move(s));
  list.DropListHeader();
  return list;
}

const MemoryBudget kPlentyOfRoom(std::uint64_t{1} << 40);

// The worked header of the proposed field, and three blocks written out by hand.
constexpr std::string_view kWorkedHeader =
    "00 00 00 00 00 00 89 00 00 00 00 34 87 00 00 00 00 B4 87 00 00 00 00 34 84 00 00 00 00 20";
constexpr std::string_view kBlock0 =  // 1.0, -2, 1.5, 10
    "81 00 00 00 00 00 82 00 00 00 00 80 81 00 00 00 00 40 84 00 00 00 00 20";
constexpr std::string_view kBlock1 =  // 360, -90, 20, 0.1
    "89 00 00 00 00 34 87 00 00 00 00 B4 85 00 00 00 00 20 7D CD CC CC CC 4C";
constexpr std::string_view kBlock2 =  // 0, 90, 0, -2
    "00 00 00 00 00 00 87 00 00 00 00 34 00 00 00 00 00 00 82 00 00 00 00 80";

TEST(WriteStarFile, EmptyListIsTheHeaderAlone) {
  ScratchDir dir;
  const fs::path file = dir.Path() / "EMPTY.SLX";
  TStarList empty;
  empty.BeginStarList();
  empty.DropListHeader();
  ASSERT_TRUE(WriteStarFile(file.string(), kDefaultField, empty).Ok());
  EXPECT_EQ(ReadAll(file), FromHex(kWorkedHeader));
}

TEST(WriteStarFile, BlocksFollowTheHeaderInListOrder) {
  ScratchDir dir;
  const fs::path file = dir.Path() / "THREE.SLX";
  std::vector<TStar> stars;
  stars.emplace_back(1.0, -2, 1.5, 10);
  stars.back().Reserved = std::make_unique<ReservedBytes>();
  for (int i = 0; i < 256; ++i) (*stars.back().Reserved)[i] = static_cast<std::uint8_t>(255 - i);
  stars.emplace_back(360, -90, 20, 0.1);
  stars.back().Id = 118218;  // kept in memory only: the blocks stay as they are
  stars.emplace_back(0, 90, 0, -2);
  ASSERT_TRUE(WriteStarFile(file.string(), kDefaultField, ListOf(std::move(stars))).Ok());

  Bytes want = FromHex(kWorkedHeader);
  Bytes reserved0;
  for (int i = 0; i < 256; ++i) reserved0.push_back(static_cast<std::uint8_t>(255 - i));
  for (const auto& [values, reserved] :
       {std::pair{kBlock0, reserved0}, {kBlock1, Bytes(256)}, {kBlock2, Bytes(256)}}) {
    const Bytes v = FromHex(values);
    want.insert(want.end(), v.begin(), v.end());
    want.insert(want.end(), reserved.begin(), reserved.end());
  }
  const Bytes got = ReadAll(file);
  ASSERT_EQ(got.size(), 30u + 3 * 280);
  EXPECT_EQ(got, want);
}

TEST(StarFileRoundTrip, SaveLoadSaveIsIdenticalByteForByte) {
  // More records than one write buffer and one list chunk hold, so both seams are crossed.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> value(-400, 400);
  std::vector<TStar> stars;
  for (int i = 0; i < 9001; ++i) {
    stars.emplace_back(value(random), value(random), value(random) / 100, value(random) / 20);
    stars.back().Id = static_cast<std::uint32_t>(i + 1);  // a scanned star's: never in the file
    if (i % 7 == 0) {
      stars.back().Reserved = std::make_unique<ReservedBytes>();
      for (auto& b : *stars.back().Reserved) b = static_cast<std::uint8_t>(random());
    }
  }
  ScratchDir dir;
  const fs::path first = dir.Path() / "first.slx";
  const fs::path second = dir.Path() / "second.slx";
  const FieldOfView field{12.25, 99.5, -33.3, 45.1, 7.7};
  ASSERT_TRUE(WriteStarFile(first.string(), field, ListOf(std::move(stars))).Ok());

  FieldOfView loaded_field;
  TStarList loaded;
  loaded.BeginStarList();
  const ReadResult r = ReadStarFile(first.string(), loaded_field, loaded, kPlentyOfRoom);
  EXPECT_EQ(r.Outcome, ReadOutcome::Completed);
  EXPECT_EQ(r.Records, 9001u);
  loaded.DropListHeader();
  loaded.ForEach([](const TStar& star) { ASSERT_EQ(star.Id, 0u) << "a loaded star has no id"; });
  ASSERT_TRUE(WriteStarFile(second.string(), loaded_field, loaded).Ok());

  const Bytes a = ReadAll(first);
  ASSERT_EQ(a.size(), 30u + 9001 * 280);
  EXPECT_TRUE(a == ReadAll(second)) << "the second save differs from the first";
}

// Loads of files cut at every kind of place: before, inside and after the header, at block
// boundaries and inside the last block.
struct LoadCase {
  const char* Name;
  std::size_t Size;
  std::uint64_t Records;
  FieldOfView Field;  // what the field of view is afterwards; it starts as {7, 7, 7, 7, 7}
};

class LoadedFileSizes : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadedFileSizes, GiveTheFieldAndTheRecords) {
  const LoadCase& c = GetParam();
  // Header for {1, 2, 3, 4, 5}, then blocks whose RA is 1, 2, 3.
  Bytes file = FromHex(
      "81 00 00 00 00 00 82 00 00 00 00 00 82 00 00 00 00 40 83 00 00 00 00 00 83 00 00 00 00 20");
  for (int i = 1; i <= 3; ++i) {
    Bytes block(280, 0);
    block[0] = static_cast<std::uint8_t>(i == 1 ? 0x81 : 0x82);
    block[5] = static_cast<std::uint8_t>(i == 3 ? 0x40 : 0x00);
    block[24 + 255] = static_cast<std::uint8_t>(i);  // last Reserved byte
    file.insert(file.end(), block.begin(), block.end());
  }
  file.push_back(0x83);  // a fourth block begins: RA 4 would be 83 00 00 00 00 00
  file.resize(std::max<std::size_t>(file.size(), 30 + 4 * 280), 0);
  file.resize(c.Size);

  ScratchDir dir;
  const fs::path path = dir.Path() / "cut.slx";
  WriteAll(path, file);
  FieldOfView field{7, 7, 7, 7, 7};
  TStarList list;
  list.BeginStarList();
  const ReadResult r = ReadStarFile(path.string(), field, list, kPlentyOfRoom);
  EXPECT_EQ(r.Outcome, ReadOutcome::Completed);
  EXPECT_EQ(r.Records, c.Records);
  EXPECT_EQ(list.Size(), c.Records);
  EXPECT_EQ(field.RAMin, c.Field.RAMin);
  EXPECT_EQ(field.RAMax, c.Field.RAMax);
  EXPECT_EQ(field.DecMin, c.Field.DecMin);
  EXPECT_EQ(field.DecMax, c.Field.DecMax);
  EXPECT_EQ(field.LimitMag, c.Field.LimitMag);
  std::vector<double> ra;
  list.ForEach([&](const TStar& s) { ra.push_back(s.RA); });
  for (std::size_t i = 0; i < ra.size() && i < 3; ++i) EXPECT_EQ(ra[i], i + 1.0) << i;
  if (c.Records == 4) {
    EXPECT_EQ(ra[3], 4.0) << "a final short block is still a record";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LoadedFileSizes,
    ::testing::Values(LoadCase{"Empty", 0, 0, {7, 7, 7, 7, 7}},
                      // RAMax: the file's 82 00 00 00 over the old value's 83 00 00 00 00 60 gives
                      // 82 00 00 00 00 60 = 1.75 * 2.
                      LoadCase{"TenHeaderBytes", 10, 0, {1, 3.5, 7, 7, 7}},
                      LoadCase{"HeaderOnly", 30, 0, {1, 2, 3, 4, 5}},
                      LoadCase{"OneBlock", 30 + 280, 1, {1, 2, 3, 4, 5}},
                      LoadCase{"ThreeBlocks", 30 + 3 * 280, 3, {1, 2, 3, 4, 5}},
                      LoadCase{"ThreeBlocksAndOneByte", 30 + 3 * 280 + 1, 4, {1, 2, 3, 4, 5}},
                      LoadCase{"ThreeBlocksAnd279Bytes", 30 + 3 * 280 + 279, 4, {1, 2, 3, 4, 5}}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(ReadStarFile, KeepsReserved) {
  std::vector<TStar> stars(5, TStar(10, 20, 0.5, 6));
  stars[1].Reserved = std::make_unique<ReservedBytes>();
  stars[1].Reserved->fill(0xA5);
  ScratchDir dir;
  const fs::path path = dir.Path() / "five.slx";
  ASSERT_TRUE(WriteStarFile(path.string(), {1, 2, 3, 4, 5}, ListOf(std::move(stars))).Ok());
  FieldOfView field;
  TStarList list;
  list.BeginStarList();
  ASSERT_EQ(ReadStarFile(path.string(), field, list, kPlentyOfRoom).Records, 5u);
  const TStar& second = list.Chunks().front()[1];
  ASSERT_TRUE(second.Reserved);
  EXPECT_EQ((*second.Reserved)[200], 0xA5);
  EXPECT_FALSE(list.Chunks().front()[2].Reserved);
}

// The memory test before each record, against a budget with room for `fit` more records while
// the header alone is held: the load keeps the first `fit` and stops when the file has more.
struct MemoryCase {
  const char* Name;
  std::uint64_t Records;  // in the file (the last one 100 bytes short)
  std::uint64_t Fit;
  std::uint64_t Loaded;
  ReadOutcome Outcome;
};

// Each case read from memory as a stream, and from a file (large ones in parallel pieces).
class MemoryStops : public ::testing::TestWithParam<std::tuple<MemoryCase, bool>> {};

TEST_P(MemoryStops, AtTheFirstRecordThatDoesNotFit) {
  const MemoryCase& c = std::get<0>(GetParam());
  const bool from_file = std::get<1>(GetParam());
  Bytes bytes = FromHex(
      "81 00 00 00 00 00 82 00 00 00 00 00 82 00 00 00 00 40 83 00 00 00 00 00 83 00 00 00 00 20");
  for (std::uint64_t i = 0; i < c.Records; ++i) {
    const auto ra = EncodeFloat48(static_cast<double>(i));
    bytes.insert(bytes.end(), ra.begin(), ra.end());
    bytes.resize(bytes.size() + kBlockSize - 6, 0);
  }
  if (c.Records > 0) bytes.resize(bytes.size() - 100);
  // The test before a record asks for two records' worth beyond those held: with the header and
  // `fit` - 1 records held that is (fit + 2) records.
  const MemoryBudget budget((c.Fit + 2) * kRecordCost);
  ASSERT_EQ(budget.RecordsThatFit(1), c.Fit);
  FieldOfView field;
  TStarList list;
  list.BeginStarList();
  ReadResult r;
  ScratchDir dir;
  if (from_file) {
    WriteAll(dir.Path() / "stars.slx", bytes);
    r = ReadStarFile((dir.Path() / "stars.slx").string(), field, list, budget);
  } else {
    MemorySource source(bytes, 100000);  // pieces that do not fall on block boundaries
    r = ReadStarFile(source, field, list, budget);
  }
  EXPECT_EQ(r.Outcome, c.Outcome);
  EXPECT_EQ(r.Records, c.Loaded);
  ASSERT_EQ(list.Size(), c.Loaded);
  EXPECT_EQ(field.LimitMag, 5) << "the header is applied before the records";
  std::uint64_t i = 0;
  list.ForEach([&](const TStar& s) { EXPECT_EQ(s.RA, static_cast<double>(i++)); });
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, MemoryStops,
    ::testing::Combine(
        ::testing::Values(
            MemoryCase{"NoRoomForTheFirst", 3, 0, 0, ReadOutcome::OutOfMemory},
            MemoryCase{"NoRoomNeededForAnEmptyFile", 0, 0, 0, ReadOutcome::Completed},
            MemoryCase{"StopsBeforeTheThird", 5, 2, 2, ReadOutcome::OutOfMemory},
            MemoryCase{"ExactlyEnough", 5, 5, 5, ReadOutcome::Completed},
            MemoryCase{"TheShortLastRecordCountsToo", 5, 4, 4, ReadOutcome::OutOfMemory},
            // Thousands of records: read and decoded in many pieces in parallel.
            MemoryCase{"ManyAllFit", 20000, 30000, 20000, ReadOutcome::Completed},
            MemoryCase{"ManyStopInsideAPiece", 20000, 9999, 9999, ReadOutcome::OutOfMemory},
            MemoryCase{"ManyStopAtAPieceBoundary", 20000, 4096, 4096, ReadOutcome::OutOfMemory},
            MemoryCase{"ManyExactlyEnough", 20000, 20000, 20000, ReadOutcome::Completed}),
        ::testing::Bool()),
    [](const auto& p) {
      return std::string(std::get<0>(p.param).Name) +
             (std::get<1>(p.param) ? "FromFile" : "FromMemory");
    });

TEST(ReadStarFile, AReadErrorThrowsWithItsErrno) {
  Bytes bytes = FromHex(kWorkedHeader);
  bytes.resize(30 + 20000 * 280, 0x81);
  // Inside the header, in the first piece, and far on while earlier pieces are being decoded.
  for (std::size_t fail_at : {std::size_t{10}, std::size_t{400}, std::size_t{3000000}}) {
    SCOPED_TRACE(fail_at);
    MemorySource source(bytes, 100000);
    source.FailAfter(fail_at, EIO);
    FieldOfView field;
    TStarList list;
    list.BeginStarList();
    try {
      ReadStarFile(source, field, list, kPlentyOfRoom);
      ADD_FAILURE() << "no IoError";
    } catch (const IoError& e) {
      EXPECT_EQ(e.Errno, EIO);
    }
  }
}

TEST(OpenStarFile, RefusesWhatIsNoReadableFile) {
  ScratchDir dir;
  WriteAll(dir.Path() / "plain.slx", FromHex(kWorkedHeader));
  fs::create_directory(dir.Path() / "sub.slx");
  struct Case {
    std::string Name;
    int Err;
  };
  for (const Case& c : {Case{"missing.slx", ENOENT}, Case{"sub.slx", EISDIR},
                        Case{"plain.slx/inner", ENOTDIR}, Case{"", ENOENT}}) {
    SCOPED_TRACE(c.Name);
    const std::string path = c.Name.empty() ? "" : (dir.Path() / c.Name).string();
    try {
      const UniqueFd fd = OpenStarFile(path);
      ADD_FAILURE() << "opened";
    } catch (const IoError& e) {
      EXPECT_EQ(e.Errno, c.Err);
    }
  }
}

// Refused before anything is read: a FIFO keeps what waits in it, a device is not touched, and
// a socket, which no open takes, is told as what it is.
TEST(OpenStarFile, RefusesWhatIsNoRegularFileBeforeReadingIt) {
  ScratchDir dir;
  const fs::path fifo = dir.Path() / "pipe.slx";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const UniqueFd writer(::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  const Bytes header = FromHex(kWorkedHeader);
  ASSERT_EQ(::write(writer.Get(), header.data(), header.size()),
            static_cast<ssize_t>(header.size()));
  const UniqueFd socket(testing::BindSocket(dir.Path() / "socket.slx"));
  fs::create_symlink("/dev/zero", dir.Path() / "device.slx");
  ASSERT_EQ(::mkfifo((dir.Path() / "lonely.slx").c_str(), 0600), 0);  // no writer at all
  for (const char* name : {"pipe.slx", "socket.slx", "device.slx", "lonely.slx"}) {
    SCOPED_TRACE(name);
    FieldOfView field{7, 7, 7, 7, 7};
    TStarList list;
    list.BeginStarList();
    try {
      ReadStarFile((dir.Path() / name).string(), field, list, kPlentyOfRoom);
      ADD_FAILURE() << "read";
    } catch (const IoError& e) {
      EXPECT_EQ(e.Errno, EINVAL);
      EXPECT_EQ(FailureFromOpenErrno(e.Errno), FileFailure::NotRegularFile);
    }
    EXPECT_EQ(field.RAMin, 7);
  }
  Bytes left(100);
  EXPECT_EQ(::read(writer.Get(), left.data(), left.size()), static_cast<ssize_t>(header.size()))
      << "the load took bytes out of the FIFO";
}

TEST(FailureFromErrno, NamesTheKind) {
  const std::pair<int, FileFailure> cases[] = {{0, FileFailure::None},
                                               {ENOENT, FileFailure::NoSuchFile},
                                               {ENOTDIR, FileFailure::NoSuchDirectory},
                                               {EISDIR, FileFailure::IsDirectory},
                                               {EACCES, FileFailure::AccessDenied},
                                               {EPERM, FileFailure::AccessDenied},
                                               {ENOSPC, FileFailure::DiskFull},
                                               {EDQUOT, FileFailure::DiskFull},
                                               {EFBIG, FileFailure::TooLarge},
                                               {EROFS, FileFailure::ReadOnly},
                                               {ENAMETOOLONG, FileFailure::InvalidName},
                                               {EIO, FileFailure::Io},
                                               {EXDEV, FileFailure::Io}};
  for (const auto& [err, kind] : cases) EXPECT_EQ(FailureFromErrno(err), kind) << err;
}

// A scratch directory holding "old.slx" (the worked header), for saves that must fail.
struct SaveRig {
  ScratchDir Dir;
  fs::path Old = Dir.Path() / "old.slx";
  Bytes OldBytes = FromHex(kWorkedHeader);
  TStarList Stars = ListOf(std::vector<TStar>(4000, TStar(1, 2, 3, 4)));  // two write buffers

  SaveRig() { WriteAll(Old, OldBytes); }
  void ExpectUntouched(const std::vector<std::string>& listing) {
    EXPECT_EQ(ReadAll(Old), OldBytes) << "the old file was damaged";
    EXPECT_EQ(Listing(Dir.Path()), listing) << "something was created or left behind";
  }
};

TEST(WriteStarFile, RefusesNamesBeforeCreatingAnything) {
  struct Case {
    std::string Name;  // in the scratch directory; "" stays empty
    FileFailure Failure;
  };
  const Case cases[] = {{"", FileFailure::InvalidName},
                        {"*.SLX", FileFailure::InvalidName},
                        {"a?.slx", FileFailure::InvalidName},
                        {"old*", FileFailure::InvalidName},
                        {"sub", FileFailure::IsDirectory},
                        {"sub/", FileFailure::IsDirectory},
                        {"new/", FileFailure::InvalidName},
                        {"nodir/x.slx", FileFailure::NoSuchDirectory},
                        {"old.slx/x.slx", FileFailure::NoSuchDirectory},
                        {"pipe", FileFailure::NotRegularFile},
                        {std::string(300, 'n'), FileFailure::InvalidName}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SaveRig rig;
    fs::create_directory(rig.Dir.Path() / "sub");
    ASSERT_EQ(::mkfifo((rig.Dir.Path() / "pipe").c_str(), 0600), 0);
    const auto before = Listing(rig.Dir.Path());
    const std::string path = c.Name.empty() ? "" : (rig.Dir.Path() / c.Name).string();
    const WriteResult r = WriteStarFile(path, kDefaultField, rig.Stars);
    EXPECT_EQ(r.Failure, c.Failure);
    EXPECT_NE(r.Errno, 0);
    rig.ExpectUntouched(before);
    EXPECT_TRUE(fs::is_fifo(rig.Dir.Path() / "pipe"));
  }
}

// Failing system calls: whatever fails, the old file survives and no temporary file is left.
struct FailCase {
  const char* Name;
  std::function<void(FileWriteOps&)> Spoil;
  FileFailure Failure;
};

class FailingSave : public ::testing::TestWithParam<FailCase> {};

TEST_P(FailingSave, LeavesTheOldFileAndNoTemporary) {
  SaveRig rig;
  const auto before = Listing(rig.Dir.Path());
  FileWriteOps ops = FileWriteOps::System();
  GetParam().Spoil(ops);
  const WriteResult r = WriteStarFile(rig.Old.string(), kDefaultField, rig.Stars, ops);
  EXPECT_EQ(r.Failure, GetParam().Failure);
  rig.ExpectUntouched(before);
}

std::function<ssize_t(int, const void*, std::size_t)> WriteFailsOnCall(int call, int err) {
  auto count = std::make_shared<int>(0);
  return [count, call, err](int fd, const void* buf, std::size_t n) -> ssize_t {
    if (++*count == call) {
      errno = err;
      return -1;
    }
    return ::write(fd, buf, n);
  };
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FailingSave,
    ::testing::Values(
        FailCase{"OpenDenied",
                 [](FileWriteOps& o) {
                   o.Open = [](const char*, int, mode_t) {
                     errno = EACCES;
                     return -1;
                   };
                 },
                 FileFailure::AccessDenied},
        FailCase{"OpenReadOnlyDisk",
                 [](FileWriteOps& o) {
                   o.Open = [](const char*, int, mode_t) {
                     errno = EROFS;
                     return -1;
                   };
                 },
                 FileFailure::ReadOnly},
        FailCase{"FirstWriteDiskFull",
                 [](FileWriteOps& o) { o.Write = WriteFailsOnCall(1, ENOSPC); },
                 FileFailure::DiskFull},
        FailCase{"SecondWriteIoError", [](FileWriteOps& o) { o.Write = WriteFailsOnCall(2, EIO); },
                 FileFailure::Io},
        FailCase{"ShortWrite",
                 [](FileWriteOps& o) {
                   o.Write = [](int fd, const void* buf, std::size_t n) {
                     return ::write(fd, buf, n / 2);  // stores half, reports no error
                   };
                 },
                 FileFailure::DiskFull},
        FailCase{"WriteStoresNothing",
                 [](FileWriteOps& o) { o.Write = [](int, const void*, std::size_t) { return 0; }; },
                 FileFailure::DiskFull},
        FailCase{"SyncFails",
                 [](FileWriteOps& o) {
                   o.Sync = [](int) {
                     errno = EIO;
                     return -1;
                   };
                 },
                 FileFailure::Io},
        FailCase{"CloseFails",
                 [](FileWriteOps& o) {
                   o.Close = [](int fd) {
                     ::close(fd);
                     errno = EDQUOT;
                     return -1;
                   };
                 },
                 FileFailure::DiskFull},
        FailCase{"RenameFails",
                 [](FileWriteOps& o) {
                   o.Rename = [](const char*, const char*) {
                     errno = EACCES;
                     return -1;
                   };
                 },
                 FileFailure::AccessDenied}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(WriteStarFile, AnInterruptedWriteIsRetried) {
  SaveRig rig;
  FileWriteOps ops = FileWriteOps::System();
  ops.Write = WriteFailsOnCall(1, EINTR);
  ASSERT_TRUE(WriteStarFile(rig.Old.string(), kDefaultField, rig.Stars, ops).Ok());
  EXPECT_EQ(fs::file_size(rig.Old), 30u + 4000 * 280);
  EXPECT_EQ(Listing(rig.Dir.Path()), std::vector<std::string>{"old.slx"});
}

TEST(WriteStarFile, ReplacingKeepsThePermissionsAndFollowsALink) {
  ScratchDir dir;
  const fs::path real = dir.Path() / "real.slx";
  const fs::path link = dir.Path() / "link.slx";
  WriteAll(real, {1, 2, 3});
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  fs::create_symlink("real.slx", link);
  TStarList none;
  ASSERT_TRUE(WriteStarFile(link.string(), kDefaultField, none).Ok());
  EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced instead of its file";
  EXPECT_EQ(ReadAll(real), FromHex(kWorkedHeader));
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(WriteStarFile, AFileThatMayNotBeWrittenIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write every file: the refusal cannot show";
  SaveRig rig;
  ASSERT_EQ(::chmod(rig.Old.c_str(), 0444), 0);
  const auto before = Listing(rig.Dir.Path());
  EXPECT_EQ(WriteStarFile(rig.Old.string(), kDefaultField, rig.Stars).Failure,
            FileFailure::AccessDenied);
  rig.ExpectUntouched(before);
}

// Stars enough for many units of work on every side, some with Reserved bytes.
TStarList ManyStars(int n) {
  std::vector<TStar> stars;
  for (int i = 0; i < n; ++i) {
    stars.emplace_back(i * 0.01, -i * 0.001, i % 97, i % 13 - 1.5);
    if (i % 1000 == 0) {
      stars.back().Reserved = std::make_unique<ReservedBytes>();
      stars.back().Reserved->fill(static_cast<std::uint8_t>(i));
    }
  }
  return ListOf(std::move(stars));
}

TEST(StarFileThreads, ThreadsThatCannotStartLeaveSaveAndLoadAsOneThreadDoesThem) {
  ScratchDir dir;
  const TStarList stars = ManyStars(20000);  // ten units of work
  const fs::path reference = dir.Path() / "one.slx";
  {
    const ThreadStartLimitForTesting none(0);  // the calling thread alone
    ASSERT_TRUE(WriteStarFile(reference.string(), kDefaultField, stars).Ok());
  }
  const Bytes expected = ReadAll(reference);
  ASSERT_EQ(expected.size(), 30u + 20000 * 280);
  for (unsigned allowed : {0u, 1u, 2u, 1000u}) {
    SCOPED_TRACE(allowed);
    const ThreadStartLimitForTesting limit(allowed);
    const fs::path saved = dir.Path() / "saved.slx";
    ASSERT_TRUE(WriteStarFile(saved.string(), kDefaultField, stars).Ok());
    EXPECT_TRUE(ReadAll(saved) == expected) << "the save differs from the one-thread save";
    // The load of a regular file in pieces, and of the same bytes as a stream.
    for (bool stream : {false, true}) {
      SCOPED_TRACE(stream ? "stream" : "file");
      FieldOfView field;
      TStarList list;
      list.BeginStarList();
      MemorySource source(expected, 100000);
      const ReadResult r = stream ? ReadStarFile(source, field, list, kPlentyOfRoom)
                                  : ReadStarFile(saved.string(), field, list, kPlentyOfRoom);
      EXPECT_EQ(r.Outcome, ReadOutcome::Completed);
      ASSERT_EQ(r.Records, 20000u);
      list.DropListHeader();
      const fs::path again = dir.Path() / "again.slx";
      ASSERT_TRUE(WriteStarFile(again.string(), field, list).Ok());
      EXPECT_TRUE(ReadAll(again) == expected) << "the load differs from what was saved";
    }
  }
}

#ifndef SLX_SANITIZED
// In the child: the load of `path` (in pieces, or as a stream) under `room` more bytes of address
// space; 0 when it gave `expected` records, 1 for the memory stop with the list as it says, 2 for
// anything else.
int LoadUnderLimit(const std::string& path, bool stream, std::uint64_t room,
                   std::uint64_t expected) {
  TStarList list;
  list.BeginStarList();
  FieldOfView field;
  auto source = FileSource::Open(path);
  rlimit limit{};
  limit.rlim_cur = MappedNow() + room;
  limit.rlim_max = RLIM_INFINITY;
  if (::setrlimit(RLIMIT_AS, &limit) != 0) return 3;
  const ReadResult r = stream ? ReadStarFile(*source, field, list, kPlentyOfRoom)
                              : ReadStarFile(path, field, list, kPlentyOfRoom);
  if (r.Outcome == ReadOutcome::Completed && r.Records == expected && list.Size() == expected)
    return 0;
  if (r.Outcome == ReadOutcome::OutOfMemory && list.Size() == r.Records) return 1;
  return 2;
}
#endif

// Under ulimit -v a load keeps to what may still be mapped, as the scan does: the records fit, or
// it ends with the memory stop; it never fails on a refused allocation.
TEST(ReadStarFileDeathTest, AnAddressSpaceLimitGivesTheRecordsOrTheMemoryStop) {
#ifdef SLX_SANITIZED
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit leaves";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  // Files of zeros without their blocks on disk: every block is a record all the same.
  const auto sparse = [&](const char* name, std::uint64_t records) {
    const fs::path path = dir.Path() / name;
    { std::ofstream(path.string()).put('\0'); }
    fs::resize_file(path, kHeaderSize + records * kBlockSize);
    return path.string();
  };
  struct Case {
    std::uint64_t Records;
    std::uint64_t Room;  // address space left above what the process maps now
    int Exit;            // 0: all the records; 1: the memory stop
  };
  constexpr std::uint64_t kM = std::uint64_t{1} << 20;
  for (const Case& c : {Case{20000, 400 * kM, 0}, Case{3000000, 64 * kM, 1}}) {
    const std::string path = sparse("limited.slx", c.Records);
    for (const bool stream : {false, true}) {
      SCOPED_TRACE(std::to_string(c.Records) + (stream ? " stream" : " file"));
      EXPECT_EXIT(std::_Exit(LoadUnderLimit(path, stream, c.Room, c.Records)),
                  ::testing::ExitedWithCode(c.Exit), "");
    }
  }
#endif
}

// A stop check that says yes from its `n`-th call on.
StopCheck StopOnCall(int n, std::shared_ptr<int> calls = std::make_shared<int>(0)) {
  return [n, calls = std::move(calls)] { return ++*calls >= n; };
}

TEST(WriteStarFile, AStopRequestAbandonsTheSaveAtEveryStep) {
  // Every place the save asks, in turn: each time the old file stays and nothing is left.
  auto calls = std::make_shared<int>(0);
  {
    SaveRig rig;
    ASSERT_TRUE(
        WriteStarFile(rig.Old.string(), kDefaultField, rig.Stars, FileWriteOps::System(), [calls] {
          ++*calls;
          return false;
        }).Ok());
  }
  ASSERT_GE(*calls, 4) << "asked before the temporary file, between units and around the flush";
  for (int n = 1; n <= *calls; ++n) {
    SCOPED_TRACE(n);
    SaveRig rig;
    const auto before = Listing(rig.Dir.Path());
    const WriteResult r = WriteStarFile(rig.Old.string(), kDefaultField, rig.Stars,
                                        FileWriteOps::System(), StopOnCall(n));
    EXPECT_EQ(r.Failure, FileFailure::Stopped);
    EXPECT_FALSE(r.Ok());
    rig.ExpectUntouched(before);
  }
}

// A link that leads nowhere: writing through it would create a file wherever it points,
// replacing it would lose the link. Neither happens.
TEST(WriteStarFile, ADanglingLinkIsRefusedAndStaysAsItIs) {
  struct Case {
    const char* Name;
    const char* PointsTo;
  };
  for (const Case& c : {Case{"gone.slx", "nowhere.slx"}, Case{"deep.slx", "nodir/x.slx"},
                        Case{"loop.slx", "loop.slx"}, Case{"through.slx", "old.slx/x"}}) {
    SCOPED_TRACE(c.Name);
    SaveRig rig;
    const fs::path link = rig.Dir.Path() / c.Name;
    fs::create_symlink(c.PointsTo, link);
    const auto before = Listing(rig.Dir.Path());
    const WriteResult r = WriteStarFile(link.string(), kDefaultField, rig.Stars);
    EXPECT_EQ(r.Failure, FileFailure::DanglingLink);
    EXPECT_NE(r.Errno, 0);
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), c.PointsTo);
    rig.ExpectUntouched(before);
  }
}

struct stat StatOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// A file with a second name is written where it lies: both names see the new bytes, whether the
// file grows or shrinks, and it stays one file. The same when the file system has no
// reservations (zeros go beyond the old end first).
TEST(WriteStarFile, AFileWithHardLinksIsOverwrittenInPlaceAndKeepsThem) {
  for (const bool reservations : {true, false}) {
    SCOPED_TRACE(reservations ? "reserved" : "no reservations");
    FileWriteOps ops = FileWriteOps::System();
    if (!reservations)
      ops.Allocate = [](int, off_t, off_t) {
        errno = EOPNOTSUPP;
        return -1;
      };
    ScratchDir dir;
    const fs::path old = dir.Path() / "old.slx";
    const fs::path other = dir.Path() / "other.slx";
    WriteAll(old, Bytes(30 + 3000 * 280, 0xAB));
    fs::create_hard_link(old, other);
    const struct stat before = StatOf(old);
    for (const int count : {1, 5000, 0}) {
      SCOPED_TRACE(count);
      const TStarList stars = ManyStars(count);
      ASSERT_TRUE(WriteStarFile(old.string(), kDefaultField, stars, ops).Ok());
      const fs::path fresh = dir.Path() / "fresh.slx";  // the same stars in a file of its own
      ASSERT_TRUE(WriteStarFile(fresh.string(), kDefaultField, stars).Ok());
      EXPECT_TRUE(ReadAll(other) == ReadAll(fresh)) << "the other name does not see the save";
      EXPECT_EQ(fs::file_size(old), 30u + 280u * static_cast<unsigned>(count));
      const struct stat after = StatOf(old);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_nlink, 2u);
      fs::remove(fresh);
    }
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"old.slx", "other.slx"}));
  }
}

// A save in place that cannot have its space fails before the first old byte is overwritten:
// bytes, size and links as they were. The stop check is heard up to that point, and not after.
TEST(WriteStarFile, ASaveInPlaceFailsOrStopsBeforeItOverwrites) {
  struct Case {
    const char* Name;
    std::function<void(FileWriteOps&)> Spoil;
    StopCheck Stop;
    FileFailure Failure;
  };
  const Case cases[] = {
      {"NoSpace",
       [](FileWriteOps& o) {
         o.Allocate = [](int, off_t, off_t) {
           errno = ENOSPC;
           return -1;
         };
       },
       {},
       FileFailure::DiskFull},
      {"OverQuota",
       [](FileWriteOps& o) {
         o.Allocate = [](int fd, off_t offset, off_t len) {
           ::fallocate(fd, 0, offset, len / 2);  // got some of it, as a file system may
           errno = EDQUOT;
           return -1;
         };
       },
       {},
       FileFailure::DiskFull},
      {"OpenDenied",
       [](FileWriteOps& o) {
         o.Open = [](const char*, int, mode_t) {
           errno = EACCES;
           return -1;
         };
       },
       {},
       FileFailure::AccessDenied},
      {"StopBeforeAll", [](FileWriteOps&) {}, StopOnCall(1), FileFailure::Stopped},
      {"StopOnceReserved", [](FileWriteOps&) {}, StopOnCall(2), FileFailure::Stopped}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SaveRig rig;
    fs::create_hard_link(rig.Old, rig.Dir.Path() / "link.slx");
    const auto before = Listing(rig.Dir.Path());
    FileWriteOps ops = FileWriteOps::System();
    c.Spoil(ops);
    const WriteResult r = WriteStarFile(rig.Old.string(), kDefaultField, rig.Stars, ops, c.Stop);
    EXPECT_EQ(r.Failure, c.Failure);
    rig.ExpectUntouched(before);
    EXPECT_EQ(StatOf(rig.Old).st_nlink, 2u);
  }
  // From the third question on, the old bytes are being overwritten: no more questions.
  SaveRig rig;
  fs::create_hard_link(rig.Old, rig.Dir.Path() / "link.slx");
  EXPECT_TRUE(WriteStarFile(rig.Old.string(), kDefaultField, rig.Stars, FileWriteOps::System(),
                            StopOnCall(3))
                  .Ok());
  EXPECT_EQ(fs::file_size(rig.Dir.Path() / "link.slx"), 30u + 4000 * 280);
}

TEST(ReadStarFile, AStopRequestEndsTheLoad) {
  ScratchDir dir;
  const fs::path path = dir.Path() / "many.slx";
  ASSERT_TRUE(WriteStarFile(path.string(), kDefaultField, ManyStars(20000)).Ok());
  const Bytes bytes = ReadAll(path);
  // The file is asked before its header and before the calling thread's first piece (the
  // workers may take all the others); the stream before its header and every unit.
  for (int n : {1, 2, 3}) {
    for (bool stream : {false, true}) {
      if (!stream && n == 3) continue;
      SCOPED_TRACE(::testing::Message() << (stream ? "stream" : "file") << ", call " << n);
      FieldOfView field;
      TStarList list;
      list.BeginStarList();
      MemorySource source(bytes, 100000);
      const ReadResult r =
          stream ? ReadStarFile(source, field, list, kPlentyOfRoom, StopOnCall(n))
                 : ReadStarFile(path.string(), field, list, kPlentyOfRoom, StopOnCall(n));
      EXPECT_EQ(r.Outcome, ReadOutcome::Stopped);
    }
  }
}

TEST(ReadStarFile, AFifoThatNeverDeliversIsLeftWhenAsked) {
  ScratchDir dir;
  const fs::path fifo = dir.Path() / "F.SLX";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A writer that holds the FIFO open and never writes.
  UniqueFd writer(::open(fifo.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(writer.Valid());
  std::atomic<bool> stop{false};
  auto load = std::async(std::launch::async, [&] {
    FieldOfView field;
    TStarList list;
    list.BeginStarList();
    // Not by name, which refuses a FIFO: the descriptor of a stream handed over.
    mode_t mode = 0;
    const UniqueFd fd = OpenForReading(fifo.string(), mode);
    return ReadStarFile(fd, fifo.string(), field, list, kPlentyOfRoom, [&] { return stop.load(); });
  });
  EXPECT_EQ(load.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
      << "the load ended before it was asked";
  stop = true;
  if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "the load did not hear the stop request";
    writer = UniqueFd();  // the end of the FIFO lets the blocked read return
  }
  EXPECT_EQ(load.get().Outcome, ReadOutcome::Stopped);
}

// A tmpfs of 64 KiB mounted on a scratch directory (needs root); unmounted at the end.
class TinyDisk {
 public:
  TinyDisk() {
    mount_ = dir_.Path() / "disk";
    fs::create_directory(mount_);
    mounted_ = ::mount("tmpfs", mount_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~TinyDisk() {
    if (mounted_) ::umount2(mount_.c_str(), MNT_DETACH);
  }
  TinyDisk(const TinyDisk&) = delete;
  TinyDisk& operator=(const TinyDisk&) = delete;
  bool Mounted() const { return mounted_; }
  bool MakeReadOnly() {
    return ::mount("tmpfs", mount_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
  }
  fs::path Path() const { return mount_; }

 private:
  ScratchDir dir_;
  fs::path mount_;
  bool mounted_ = false;
};

TEST(WriteStarFile, AFullDiskFailsAndKeepsTheOldFile) {
  TinyDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const fs::path old = disk.Path() / "old.slx";
  WriteAll(old, FromHex(kWorkedHeader));
  const TStarList stars = ListOf(std::vector<TStar>(1000, TStar(1, 2, 3, 4)));  // 280 KB
  const WriteResult r = WriteStarFile(old.string(), kDefaultField, stars);
  EXPECT_EQ(r.Failure, FileFailure::DiskFull);
  EXPECT_EQ(r.Errno, ENOSPC);
  EXPECT_EQ(ReadAll(old), FromHex(kWorkedHeader));
  EXPECT_EQ(Listing(disk.Path()), std::vector<std::string>{"old.slx"});
}

// The kernel's own full disk, for a save in place: the reservation fails, or, without
// reservations, the zeros beyond the old end do; the old bytes, size and links stay.
TEST(WriteStarFile, AFullDiskFailsInPlaceBeforeOverwritingAnything) {
  for (const bool reservations : {true, false}) {
    SCOPED_TRACE(reservations ? "reserved" : "no reservations");
    TinyDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const fs::path old = disk.Path() / "old.slx";
    Bytes old_bytes(30 + 20 * 280);
    std::mt19937 random(5);
    for (auto& b : old_bytes) b = static_cast<std::uint8_t>(random());
    WriteAll(old, old_bytes);
    fs::create_hard_link(old, disk.Path() / "link.slx");
    FileWriteOps ops = FileWriteOps::System();
    if (!reservations)
      ops.Allocate = [](int, off_t, off_t) {
        errno = EOPNOTSUPP;
        return -1;
      };
    const TStarList stars = ListOf(std::vector<TStar>(1000, TStar(1, 2, 3, 4)));  // 280 KB
    const WriteResult r = WriteStarFile(old.string(), kDefaultField, stars, ops);
    EXPECT_EQ(r.Failure, FileFailure::DiskFull);
    EXPECT_EQ(r.Errno, ENOSPC);
    EXPECT_TRUE(ReadAll(old) == old_bytes);
    EXPECT_EQ(StatOf(old).st_nlink, 2u);
    EXPECT_EQ(Listing(disk.Path()), (std::vector<std::string>{"link.slx", "old.slx"}));
  }
}

TEST(WriteStarFile, AReadOnlyDiskIsReported) {
  TinyDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const fs::path old = disk.Path() / "old.slx";
  WriteAll(old, FromHex(kWorkedHeader));
  ASSERT_TRUE(disk.MakeReadOnly());
  TStarList none;
  for (const fs::path& target : {old, disk.Path() / "new.slx"}) {
    SCOPED_TRACE(target.string());
    EXPECT_EQ(WriteStarFile(target.string(), kDefaultField, none).Failure, FileFailure::ReadOnly);
  }
  EXPECT_EQ(ReadAll(old), FromHex(kWorkedHeader));
}

}  // namespace
}  // namespace slx
