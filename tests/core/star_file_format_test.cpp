/*
 * Checks the byte layout of star files: a 30-byte header of five six-byte reals, then 280-byte
 * blocks of four such reals plus 256 Reserved bytes. Encoders are compared with hex written out by
 * hand, decoders with spans cut at chosen lengths. A short block decodes as if zeros followed it,
 * while a short header is laid over the encoding of the values already in the field. The last test
 * joins both: MakeFile builds a whole file in memory, and MemorySource hands it to ReadStarFile in
 * pieces of varying size.
 */
#include "core/star_file_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/float48.h"
#include "core/memory_budget.h"
#include "core/star_file_load.h"
#include "core/star_list.h"

namespace slx {
namespace {

// In order RAMin, RAMax, DecMin, DecMax, LimitMag, which is also the order of the values in the
// header.
const FieldOfView kDefaultField{0, 360, -90, 90, 10};

std::string Hex(std::span<const std::uint8_t> bytes) {
  std::string s;
  // Two hex digits, a space and the terminating null fill the four bytes exactly.
  char buf[4];
  for (std::uint8_t x : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", x);
    s += buf;
  }
  // Drops the space after the last byte; pop_back on an empty string would be undefined, hence the
  // test.
  if (!s.empty()) s.pop_back();
  return s;
}

TEST(StarFileFormat, HeaderOfTheProposedField) {
  EXPECT_EQ(Hex(EncodeHeader(kDefaultField)),
            "00 00 00 00 00 00 89 00 00 00 00 34 87 00 00 00 00 B4 87 00 00 00 00 34 84 00 00 00 "
            "00 20");
}

TEST(StarFileFormat, BlockLayoutAndReserved) {
  TStar star(1.0, -2, 1.5, 10);
  std::uint8_t block[kBlockSize];
  // Filled with a non-zero pattern so that the zeros found below must have been written by
  // EncodeBlock, not left over.
  std::fill(std::begin(block), std::end(block), std::uint8_t{0xEE});
  EncodeBlock(star, block);
  EXPECT_EQ(Hex({block, 24}),
            "81 00 00 00 00 00 82 00 00 00 00 80 81 00 00 00 00 40 84 00 00 00 00 20");
  EXPECT_TRUE(std::all_of(block + 24, block + kBlockSize, [](std::uint8_t b) { return b == 0; }))
      << "a null Reserved is written as zeros";

  star.Reserved = std::make_unique<ReservedBytes>();
  // Each byte equals its own index, so a shifted or reordered copy would show.
  std::iota(star.Reserved->begin(), star.Reserved->end(), std::uint8_t{0});
  EncodeBlock(star, block);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(block[24 + i], i);

  const TStar back = DecodeBlock({block, kBlockSize});
  // Exact comparison works because these four values are short binary fractions that six bytes
  // hold without rounding.
  EXPECT_EQ(back.RA, 1.0);
  EXPECT_EQ(back.Dec, -2);
  EXPECT_EQ(back.Parallax, 1.5);
  EXPECT_EQ(back.Magnitude, 10);
  ASSERT_TRUE(back.Reserved);
  EXPECT_EQ(*back.Reserved, *star.Reserved);
}

TEST(StarFileFormat, AllZeroReservedStaysNull) {
  std::uint8_t block[kBlockSize] = {};
  EncodeBlock(TStar(20, 0, 12.6, 3.5), block);
  // Null and all-zero Reserved give the same bytes, so decoding cannot tell them apart and yields
  // null for both.
  EXPECT_FALSE(DecodeBlock({block, kBlockSize}).Reserved);
  block[kBlockSize - 1] = 1;  // the very last byte alone makes it non-null
  const TStar star = DecodeBlock({block, kBlockSize});
  ASSERT_TRUE(star.Reserved);
  EXPECT_EQ((*star.Reserved)[255], 1);
}

struct ShortBlock {
  std::size_t Length;
  double Ra, Dec, Parallax, Magnitude;
  bool Reserved;  // non-null
};

class ShortBlocks : public ::testing::TestWithParam<ShortBlock> {};

TEST_P(ShortBlocks, FillOnlyWhatTheyReach) {
  // The full block: RA 360, Dec -90, Parallax 1.5, Magnitude 10, Reserved all 0x5A.
  TStar full(360, -90, 1.5, 10);
  full.Reserved = std::make_unique<ReservedBytes>();
  full.Reserved->fill(0x5A);
  std::uint8_t block[kBlockSize];
  EncodeBlock(full, block);
  const ShortBlock& c = GetParam();
  // The whole block lies behind the span, so a read past Length would pick up real non-zero data
  // and fail the row.
  const TStar star = DecodeBlock({block, c.Length});
  EXPECT_EQ(star.RA, c.Ra);
  EXPECT_EQ(star.Dec, c.Dec);
  EXPECT_EQ(star.Parallax, c.Parallax);
  EXPECT_EQ(star.Magnitude, c.Magnitude);
  ASSERT_EQ(static_cast<bool>(star.Reserved), c.Reserved);
  if (star.Reserved) {
    // Only rows longer than 24 get here, so the subtraction cannot wrap. Length 25 covers one
    // byte; 279 covers 255 and leaves the last one zero.
    const std::size_t covered = c.Length - 24;
    for (std::size_t i = 0; i < 256; ++i)
      ASSERT_EQ((*star.Reserved)[i], i < covered ? 0x5A : 0) << i;
  }
}

// 360 = 89 00 00 00 00 34: byte 0 alone gives 2^(0x89-129) = 256; the fraction byte 5 adds 0.40625.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortBlocks,
    ::testing::Values(ShortBlock{1, 256, 0, 0, 0, false}, ShortBlock{5, 256, 0, 0, 0, false},
                      ShortBlock{6, 360, 0, 0, 0, false},
                      ShortBlock{7, 360, 64, 0, 0, false},  // Dec's 87 alone: 2^6
                      ShortBlock{12, 360, -90, 0, 0, false},
                      ShortBlock{24, 360, -90, 1.5, 10, false},
                      ShortBlock{25, 360, -90, 1.5, 10, true},
                      ShortBlock{279, 360, -90, 1.5, 10, true}));

TEST(StarFileFormat, ShortHeaderKeepsTheFormerBytesOfEachValue) {
  // File: 1.0 (81 00 00 00 00 00), 20 (85 .. 20), -2 (82 .. 80), 1.5 (81 .. 40),
  // 0.1 (7D CD CC CC CC 4C). Former field: 0 (six zeros), 360 (89 .. 34), -90 (87 .. B4),
  // 90 (87 .. 34), 10 (84 .. 20).
  const auto file = EncodeHeader(FieldOfView{1.0, 20, -2, 1.5, 0.1});
  struct Case {
    std::size_t Length;
    FieldOfView Expected;
  };
  // Five bytes of the file's 0.1 completed by the last byte of the former 10, which is 20; limit30
  // has the file's own last byte, 4C.
  const double limit29 = DecodeFloat48(Float48Bytes{0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x20});
  const double limit30 = DecodeFloat48(Float48Bytes{0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C});
  const Case cases[] = {
      {0, {0, 360, -90, 90, 10}},        {1, {1.0, 360, -90, 90, 10}},  // 81 over six zeros
      {7, {1.0, 22.5, -90, 90, 10}},     // 85 00 00 00 00 34 = 16 * 1.40625
      {18, {1.0, 20, -2, 90, 10}},       // three whole values
      {23, {1.0, 20, -2, 1.40625, 10}},  // 81 00 00 00 00 34
      {29, {1.0, 20, -2, 1.5, limit29}}, {30, {1.0, 20, -2, 1.5, limit30}},
      {40, {1.0, 20, -2, 1.5, limit30}},  // bytes past the header are not looked at
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Length);
    std::vector<std::uint8_t> bytes(file.begin(), file.end());
    // Only the 40-byte case grows, by ten FF bytes. Shorter cases keep all 30 real bytes behind
    // the span, where reading too far would change a result.
    bytes.resize(std::max<std::size_t>(c.Length, 30), 0xFF);
    // ApplyHeaderBytes changes the field in place, so every case needs a fresh former value.
    FieldOfView fov = kDefaultField;
    ApplyHeaderBytes(fov, {bytes.data(), c.Length});
    EXPECT_EQ(fov.RAMin, c.Expected.RAMin);
    EXPECT_EQ(fov.RAMax, c.Expected.RAMax);
    EXPECT_EQ(fov.DecMin, c.Expected.DecMin);
    EXPECT_EQ(fov.DecMax, c.Expected.DecMax);
    EXPECT_EQ(fov.LimitMag, c.Expected.LimitMag);
  }
  // If the two were equal, the 29 and 30 byte cases could not show whether the last byte was
  // taken.
  EXPECT_NE(limit29, limit30);
}

TEST(StarFileFormat, ValueNotReachedKeepsItsExactValue) {
  // A former value that has no exact encoding stays as it was when no byte of it was read.
  FieldOfView fov{0.3, 359.7, -89.9, 89.9, 10.1};
  const auto file = EncodeHeader(kDefaultField);
  // Six bytes are exactly the first value, so RAMin is replaced and nothing of RAMax is reached.
  ApplyHeaderBytes(fov, {file.data(), 6});
  EXPECT_EQ(fov.RAMin, 0);
  EXPECT_EQ(fov.RAMax, 359.7);
  EXPECT_EQ(fov.LimitMag, 10.1);
}

// ---- the loader reading a stream in pieces of any size

std::vector<std::uint8_t> MakeFile(const FieldOfView& fov, const std::vector<TStar>& stars,
                                   std::size_t cut = 0) {
  std::vector<std::uint8_t> bytes;
  const auto header = EncodeHeader(fov);
  bytes.insert(bytes.end(), header.begin(), header.end());
  for (const TStar& s : stars) {
    std::uint8_t block[kBlockSize];
    EncodeBlock(s, block);
    bytes.insert(bytes.end(), block, block + kBlockSize);
  }
  // Cut must not exceed the bytes built so far, or the unsigned subtraction wraps.
  bytes.resize(bytes.size() - cut);
  return bytes;
}

TEST(ReadStarFileInPieces, SameRecordsWhateverThePieceSize) {
  std::vector<TStar> stars;
  for (int i = 0; i < 10; ++i) {
    stars.emplace_back(i * 10.0, -i * 1.5, i * 0.25, 1 + i);
    if (i % 3 == 0) {
      stars.back().Reserved = std::make_unique<ReservedBytes>();
      // The fill is i + 1 because star 0 filled with zeros would load with a null Reserved and
      // fail the comparison below.
      stars.back().Reserved->fill(static_cast<std::uint8_t>(i + 1));
    }
  }
  const auto bytes = MakeFile(kDefaultField, stars, 100);  // last block 180 bytes
  // Sizes just below, at and above the header's 30 and the block's 280 bytes put the seams in
  // different places; 100000 exceeds the 2730-byte file and delivers it whole.
  for (std::size_t piece : {1u, 6u, 29u, 30u, 31u, 279u, 280u, 281u, 1000u, 100000u}) {
    SCOPED_TRACE(piece);
    MemorySource source(bytes, piece);
    // None of the sevens occurs in the expected header, so a value left unread would show.
    FieldOfView fov{7, 7, 7, 7, 7};
    TStarList list;
    list.BeginStarList();
    const ReadResult r = ReadStarFile(source, fov, list, MemoryBudget(std::uint64_t{1} << 40));
    EXPECT_EQ(r.Outcome, ReadOutcome::Completed);
    EXPECT_EQ(Hex(EncodeHeader(fov)), Hex(EncodeHeader(kDefaultField)));
    // These point into the list, so they hold only while it lives and stays unchanged.
    std::vector<const TStar*> loaded;
    list.ForEach([&](const TStar& s) { loaded.push_back(&s); });
    ASSERT_EQ(loaded.size(), stars.size());
    for (std::size_t i = 0; i < stars.size(); ++i) {
      EXPECT_EQ(loaded[i]->RA, stars[i].RA);
      EXPECT_EQ(loaded[i]->Magnitude, stars[i].Magnitude);
      EXPECT_EQ(static_cast<bool>(loaded[i]->Reserved), static_cast<bool>(stars[i].Reserved));
    }
    // The last block was cut inside Reserved: 180 - 24 = 156 bytes of it remain.
    ASSERT_TRUE(loaded.back()->Reserved);
    // Star 9 was filled with 10: index 155 is the last byte kept, 156 the first one cut off.
    EXPECT_EQ((*loaded.back()->Reserved)[155], 10);
    EXPECT_EQ((*loaded.back()->Reserved)[156], 0);
  }
}

}  // namespace
}  // namespace slx
