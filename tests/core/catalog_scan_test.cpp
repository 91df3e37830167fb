/*
 * Checks that the ways of scanning a catalogue agree on the stars and their order: line by line
 * from memory, in parallel pieces of a plain file, and from gzip, both on a file's first scan and
 * on later ones that start from access points. Expected stars come mostly from Reference, a plain
 * loop over SelectStar, or from the sequential ScanText. An OpenedCatalog keeps the access points
 * of a completed gzip scan, so the order of scans on one object matters. The remaining tests cover
 * stops by memory, by request and by Ctrl-Z, files that change or are damaged, and limits on
 * threads and address space.
 */
#include "core/catalog_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/catalog_identifier.h"
#include "core/catalog_lines.h"
#include "core/gzip_scan.h"
#include "core/io_error.h"
#include "core/star_selection.h"
#include "core/worker_pool.h"
#include "core_test_util.h"

namespace slx {
namespace {

using testing::Gzip;
using testing::LineFields;
using testing::MakeLine;
using testing::MappedNow;
using testing::ScratchDir;

// RA limits, declination limits and the magnitude limit. RealHipparcosExcerpt spells the same
// field out as strict inequalities, with a magnitude of 0 not kept.
const FieldOfView kDefaultField{0, 360, -90, 90, 10};
// The limit of 20 lies above the faintest generated magnitude, 14.
const FieldOfView kWidestField{0, 360, -90, 90, 20};
// 2^40 bytes, room for more than three thousand million records, so the memory stop stays out of
// tests that are not about it.
const MemoryBudget kPlenty(std::uint64_t{1} << 40);

// The formats used here give at most a dozen characters for the values passed; snprintf would cut
// a longer text and not overrun the buffer.
std::string Format(const char* fmt, double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// The text of positions 3-14 of a TYCHO line.
std::string TycField(int tyc1, int tyc2, int tyc3) {
  // 4 + 1 + 5 + 1 + 1 = 12 characters and the zero byte, as long as the numbers keep to their
  // widths: 1, 13, 1 gives "   1    13 1".
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4d %5d %1d", tyc1, tyc2, tyc3);
  return buf;
}

// The offsets let tests place a cut exactly before, inside or after a line end.
struct Generated {
  std::string Text;
  std::vector<std::size_t> Crs;  // offsets of every CR
};

// A catalogue with every kind of line end, long and short lines, blank fields and Ctrl-Z-free
// text; about a third of its stars pass the default field.
Generated GenerateCatalog(int lines, unsigned seed, bool mixed_ends = true) {
  // The standard fixes the engine's numbers for a seed but not those of the distributions, so the
  // tests work out the expected stars from the text and put only loose lower bounds on their
  // number.
  std::mt19937 rng(seed);
  // The ranges reach past the valid ones on both sides, so that some stars fail on RA, some on
  // declination and some on magnitude.
  std::uniform_real_distribution<double> ra(-5, 365), dec(-95, 95), mag(-1.5, 14), plx(-20, 300);
  Generated g;
  for (int i = 0; i < lines; ++i) {
    LineFields f;
    // Zero-padded to the full 12 characters of the field: 5.25 gives "005.25000000", and a
    // declination of -5.25 gives "-05.25000000".
    f.ra = Format("%012.8f", ra(rng));
    f.dec = Format("%+012.8f", dec(rng));
    f.parallax = Format("%7.2f", plx(rng));
    f.vt = Format("%6.3f", mag(rng));
    f.v = Format("%5.2f", mag(rng));
    f.id = TycField(1 + i / 1000, 1 + i % 1000, 1);
    // Six of the sixteen values change the line; the other ten leave it ordinary.
    switch (rng() % 16) {
      case 0:
        f.vt = "      ";
        break;  // magnitude from 42-46
      case 1:
        f.parallax = "       ";
        break;  // blank parallax
      case 2:
        f.length = 236;
        break;  // just reaches the last field
      case 3:
        f.length = 233;
        break;  // too short: VT falls back
      case 4:
        f.length = 600;
        break;  // cut to 255
      case 5:
        f.vt = " 0.000";
        break;
      default:
        break;
    }
    std::string line = MakeLine(f);
    // The line end is still written below, so this leaves an empty line in the text.
    if (rng() % 50 == 0) line.clear();  // an empty line
    g.Text += line;
    // 0 is CR LF, 1 a lone LF and 2 a lone CR. Without mixed ends nothing is drawn and each line
    // gets CR LF.
    const unsigned end = mixed_ends ? rng() % 3 : 0;
    // Taken before the end is appended, when the size of the text is the offset the CR is about to
    // get.
    if (end != 1) g.Crs.push_back(g.Text.size());
    g.Text += end == 0 ? "\r\n" : end == 1 ? "\n" : "\r";
  }
  return g;
}

// Copies the stars in list order, so that they can be compared after the list is gone.
std::vector<TStar> Stars(const TStarList& list) {
  std::vector<TStar> out;
  list.ForEach([&](const TStar& s) { out.push_back(s); });
  return out;
}

// Numbers are compared exactly, not within a tolerance: the engines read the same characters and
// have to arrive at the same value. A failing ASSERT leaves this helper only, and the calling test
// goes on.
void ExpectSameStars(const std::vector<TStar>& a, const std::vector<TStar>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].RA, b[i].RA) << i;
    ASSERT_EQ(a[i].Dec, b[i].Dec) << i;
    ASSERT_EQ(a[i].Parallax, b[i].Parallax) << i;
    ASSERT_EQ(a[i].Magnitude, b[i].Magnitude) << i;
    ASSERT_EQ(a[i].Id, b[i].Id) << i;
    ASSERT_EQ(a[i].Band, b[i].Band) << i;
    ASSERT_FALSE(a[i].Reserved);
  }
}

// `threads` scanning pieces of `piece` bytes.
ScanOptions Pieces(unsigned threads, std::size_t piece) {
  ScanOptions options;
  options.Threads = threads;
  options.PieceBytes = piece;
  return options;
}

// What a scan returned, with its stars copied out of the list they were scanned into.
struct Scanned {
  ScanResult Result;
  std::vector<TStar> Stars;
};

// The sequential engine over text in memory. A small `max_read` makes lines fall across reads. The
// source only views `text`, which has to stay alive during the call.
Scanned ScanText(std::string_view text, const FieldOfView& fov,
                 const MemoryBudget& budget = kPlenty, std::size_t max_read = SIZE_MAX) {
  MemorySource source(std::span<const char>(text.data(), text.size()), max_read);
  TStarList list;
  list.BeginStarList();
  const ScanResult r = ScanCatalogSource(source, fov, list, budget);
  return {r, Stars(list)};
}

// Scans into a fresh list and checks two things besides: that Count agrees with the list, and that
// the header is still there. It therefore does not suit options that take the stars away from the
// list, and the tests of those call ScanCatalogStars themselves.
Scanned ScanFile(OpenedCatalog& file, const FieldOfView& fov, const ScanOptions& options = {},
                 const MemoryBudget& budget = kPlenty) {
  TStarList list;
  // ScanCatalogStars throws std::logic_error for a list without its header, as
  // NeedsAListWithAHeader shows.
  list.BeginStarList();
  const ScanResult r = ScanCatalogStars(file, fov, list, budget, {}, options);
  EXPECT_EQ(list.Size(), static_cast<std::size_t>(r.Count));
  EXPECT_TRUE(list.HasHeader()) << "the caller drops the header";
  return {r, Stars(list)};
}

// The keep rule applied line by line with nothing but std: the reference for the scans.
std::vector<TStar> Reference(const std::string& text, const FieldOfView& fov) {
  std::vector<TStar> out;
  std::size_t pos = 0;
  // Without a Ctrl-Z find returns npos, and the smaller of the two is then the size of the text.
  const std::size_t end = std::min(text.size(), text.find('\x1a'));
  while (pos < end) {
    std::size_t stop = pos;
    while (stop < end && text[stop] != '\r' && text[stop] != '\n') ++stop;
    // The last field a star is read from ends at position 236, so the cut at 255 costs none of its
    // values.
    std::string line = text.substr(pos, std::min<std::size_t>(stop - pos, 255));
    if (auto star = SelectStar(line, fov)) out.push_back(std::move(*star));
    // Reached after the line has been looked at, so a last line without an end, or one that a
    // Ctrl-Z cuts off, still counts.
    if (stop == end) break;
    // CR LF is one end and is stepped over whole: in "a\r\nb" stop is 1 and the next line begins
    // at 3. A CR that is the last character before `end` stands alone.
    const bool crlf = text[stop] == '\r' && stop + 1 < end && text[stop + 1] == '\n';
    pos = stop + (crlf ? 2 : 1);
  }
  return out;
}

struct GzipConfig {
  Inflater Engine;
  unsigned Threads;
  std::size_t Piece;  // 0: the default
};

// Small pieces get access points every three pieces, so that a small file has many.
ScanOptions GzipOptions(const GzipConfig& c) {
  ScanOptions options = Pieces(c.Threads, c.Piece);
  options.FirstInflater = c.Engine;
  // A piece of 4093 bytes gives a point about every 12279 bytes of text. A Piece of 0 passes 0
  // here as well.
  options.AccessPointBytes = 3 * c.Piece;
  return options;
}

TEST(CatalogScan, SequentialScanMatchesTheLineByLineReference) {
  const Generated g = GenerateCatalog(3000, 1);
  const auto expected = Reference(g.Text, kDefaultField);
  // Guards the test itself: with few kept stars the comparison below would say little.
  ASSERT_GT(expected.size(), 500u);
  // Single characters, then 349, one less than the 350 of an ordinary made line, so that the cut
  // wanders through the lines from read to read.
  for (std::size_t max_read : {1ul, 349ul, 4096ul, SIZE_MAX}) {
    const Scanned s = ScanText(g.Text, kDefaultField, kPlenty, max_read);
    EXPECT_EQ(s.Result.Outcome, ScanResult::Outcome::Completed);
    EXPECT_EQ(s.Result.Count, static_cast<std::int64_t>(expected.size()));
    ExpectSameStars(s.Stars, expected);
  }
}

TEST(CatalogScan, ParallelScanEqualsSequentialOnMixedLineEnds) {
  ScratchDir dir;
  const Generated g = GenerateCatalog(4000, 2);
  auto file = OpenedCatalog::Open(dir.Write("mixed.dat", g.Text));
  // The test above ties this engine to the reference, so it can serve as the expected result here.
  const Scanned sequential = ScanText(g.Text, kDefaultField);
  for (unsigned threads : {1u, 2u, 3u, 8u}) {
    // From less than three lines a piece up to 4 MiB, more than the whole text of about 1.4 MB,
    // which then is a single piece.
    for (std::size_t piece : {1000ul, 4093ul, 65536ul, 1ul << 20, 4ul << 20}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, pieces of " << piece);
      const Scanned parallel = ScanFile(*file, kDefaultField, Pieces(threads, piece));
      EXPECT_EQ(parallel.Result.Outcome, ScanResult::Outcome::Completed);
      EXPECT_EQ(parallel.Result.Count, sequential.Result.Count);
      ExpectSameStars(parallel.Stars, sequential.Stars);
    }
  }
}

// Pieces that keep several chunks' worth of stars: full chunks handed over as they fill, each
// piece's last stars in a chunk of exactly their number, nothing of one piece left in the next.
TEST(CatalogScan, ChunksHoldExactlyTheStarsOfTheirPieces) {
  ScratchDir dir;
  std::string text;
  for (int i = 0; i < 3 * static_cast<int>(TStarList::kChunkCapacity) + 123; ++i) {
    LineFields f;
    f.id = TycField(1 + i / 10000, 1 + i % 10000, 1 + i % 3);
    // The RA grows by 0.0001 from line to line, so stars in the wrong order cannot compare equal.
    f.ra = Format("%012.8f", 0.5 + i * 0.0001);
    text += MakeLine(f) + "\r\n";
  }
  auto file = OpenedCatalog::Open(dir.Write("dense.dat", text));
  const std::vector<TStar> expected = Reference(text, kWidestField);
  ASSERT_EQ(expected.size(), 3 * TStarList::kChunkCapacity + 123);
  // The lines are all of one length, so a piece of a multiple of it begins at a line start and
  // keeps exactly as many stars as it has lines.
  const std::size_t line_bytes = text.find('\n') + 1;
  // A piece of more than one chunk, of exactly one, and the whole file.
  for (const std::size_t lines : {TStarList::kChunkCapacity + 700, TStarList::kChunkCapacity,
                                  4 * TStarList::kChunkCapacity}) {
    for (const unsigned threads : {1u, 3u}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, pieces of " << lines << " lines");
      TStarList list;
      list.BeginStarList();
      const ScanResult r = ScanCatalogStars(*file, kWidestField, list, kPlenty, {},
                                            Pieces(threads, lines * line_bytes));
      EXPECT_EQ(r.Count, static_cast<std::int64_t>(expected.size()));
      // Looks at the chunks themselves: the comparison of the stars further down would not notice
      // an empty chunk or one with room to spare.
      for (const TStarList::Chunk& chunk : list.Chunks()) {
        EXPECT_GT(chunk.size(), 0u);
        EXPECT_LE(chunk.size(), TStarList::kChunkCapacity);
        EXPECT_EQ(chunk.capacity(), chunk.size());
      }
      ExpectSameStars(Stars(list), expected);
    }
  }
}

// A file read from the disk is scanned by fewer threads: the same stars in the same order.
TEST(CatalogScan, AColdFileGivesWhatAWarmOneGives) {
  ScratchDir dir;
  const Generated g = GenerateCatalog(4000, 5);
  std::string text;
  while (text.size() < (14u << 20)) text += g.Text;
  auto file = OpenedCatalog::Open(dir.Write("cold.dat", text));
  // The file has just been written, so its pages are normally still in the page cache; this is the
  // result for the cold scan to match.
  const Scanned warm = ScanFile(*file, kDefaultField);
  ASSERT_EQ(::fdatasync(file->Fd()), 0);  // written pages are dropped only once on the disk
  // Only advice to the kernel, which may keep the pages. The probe in the middle of the file tells
  // whether they went; if not, there is no cold file to test.
  ASSERT_EQ(::posix_fadvise(file->Fd(), 0, 0, POSIX_FADV_DONTNEED), 0);
  if (PageCached(file->Fd(), text.size() / 2))
    GTEST_SKIP() << "this file system keeps the pages (tmpfs)";
  const Scanned cold = ScanFile(*file, kDefaultField);
  EXPECT_EQ(cold.Result.Outcome, ScanResult::Outcome::Completed);
  EXPECT_EQ(cold.Result.Count, warm.Result.Count);
  ExpectSameStars(cold.Stars, warm.Stars);
  ExpectSameStars(warm.Stars, Reference(text, kDefaultField));
}

TEST(CatalogScan, EveryEngineKeepsTheIdentifierOfEachKeptLine) {
  // Each line a TYC triple of its own; every other line too faint to keep.
  std::string text;
  std::vector<std::string> expected;
  expected.reserve(10000);
  for (int i = 0; i < 20000; ++i) {
    LineFields f;
    f.id = TycField(1 + i / 3000, 1 + i % 3000, 1 + i % 3);
    // 7.739 is under the default limit of 10 and 12.500 over it, which leaves 10000 of the 20000
    // lines. An engine that numbered identifiers by line, not by kept star, would go wrong at
    // once.
    f.vt = i % 2 == 0 ? " 7.739" : "12.500";
    text += MakeLine(f) + "\r\n";
    if (i % 2 == 0)
      expected.push_back(std::to_string(1 + i / 3000) + "-" + std::to_string(1 + i % 3000) + "-" +
                         std::to_string(1 + i % 3));
  }
  ScratchDir dir;
  auto plain = OpenedCatalog::Open(dir.Write("ids.dat", text));
  const std::string gz_path = dir.Write("ids.dat.gz", Gzip(text));
  auto texts = [](const std::vector<TStar>& stars) {
    std::vector<std::string> out;
    out.reserve(stars.size());
    // Goes through the packed form each star carries and back to text, so both directions are
    // covered.
    for (const TStar& star : stars) out.push_back(UnpackCatalogId(star.Id).Text);
    return out;
  };
  EXPECT_EQ(texts(ScanText(text, kDefaultField).Stars), expected) << "line by line";
  EXPECT_EQ(texts(ScanFile(*plain, kDefaultField, Pieces(6, 4093)).Stars), expected) << "parallel";
  auto gz = OpenedCatalog::Open(gz_path);
  const ScanOptions options = GzipOptions({Inflater::Fast, 4, 4093});
  // The first complete scan leaves the access points the next one starts from, so these two calls
  // cannot change places.
  EXPECT_EQ(texts(ScanFile(*gz, kDefaultField, options).Stars), expected) << "gzip, first";
  ASSERT_TRUE(gz->AccessPoints());
  EXPECT_EQ(texts(ScanFile(*gz, kDefaultField, options).Stars), expected) << "gzip, later";
}

// A collector of the kept lines and their stars as they come, a piece's own appended in order;
// one that takes the stars is given them in place of the parallel engines' list.
class LineCollector final : public KeptLines {
 public:
  explicit LineCollector(bool takes_stars = false) : takes_stars_(takes_stars) {}
  // A piece's collector is of the same kind as the whole one, so that TakesStars gives the same
  // answer for both. Append joins them later.
  std::unique_ptr<KeptLines> NewPiece() const override {
    return std::make_unique<LineCollector>(takes_stars_);
  }
  void Kept(std::string_view line, const TStar& star) override {
    // Copies the characters, so nothing here depends on the view after the call.
    Lines.emplace_back(line);
    Stars.push_back(star);
  }
  // `count` may be less than the piece holds, when the memory stop falls inside it; the rest is
  // dropped. Lines and Stars are filled in step, so one count serves both. The piece is left
  // empty.
  void Append(KeptLines& piece, std::int64_t count) override {
    // Holds because NewPiece makes nothing but LineCollectors.
    auto& from = static_cast<LineCollector&>(piece);
    ASSERT_EQ(from.Lines.size(), from.Stars.size());
    ASSERT_LE(count, static_cast<std::int64_t>(from.Lines.size()));
    Lines.insert(Lines.end(), from.Lines.begin(), from.Lines.begin() + count);
    Stars.insert(Stars.end(), from.Stars.begin(), from.Stars.begin() + count);
    from.Lines.clear();
    from.Stars.clear();
  }
  bool TakesStars() const override { return takes_stars_; }
  std::vector<std::string> Lines;
  std::vector<TStar> Stars;

 private:
  bool takes_stars_;
};

TEST(CatalogScan, EveryEngineHandsOnTheKeptLinesWholeAndKeepsTheViewersValues) {
  // HIPPARCOS-long lines with a text of their own past position 255, some far longer than any
  // catalogue prints, which are handed on cut; every third line too faint to keep. The stars
  // are those of the same scan without a collector; a collector that takes them gets them in
  // list order and the parallel engines' list none. The memory stop cuts the lines where it
  // cuts the stars.
  std::string text;
  std::vector<std::string> expected;
  expected.reserve(2000);
  for (int i = 0; i < 3000; ++i) {
    LineFields f;
    f.vt = i % 3 == 0 ? "12.500" : " 7.739";
    // Every seventh line is 300 characters longer than what is handed on, the others are 450 and
    // stay whole.
    f.length = i % 7 == 0 ? kWholeLineLength + 300 : 450;
    std::string line = MakeLine(f);
    const std::string mark = "line " + std::to_string(i);
    line.replace(435, mark.size(), mark);
    // A visible last character, so that a line handed on one short would show.
    line.back() = '|';
    text += line + (i % 2 == 0 ? "\r\n" : "\n");
    // Two lines of three are kept, 2000 in all. For a 450-character line substr returns the whole
    // of it.
    if (i % 3 != 0) expected.push_back(line.substr(0, kWholeLineLength));
  }
  ScratchDir dir;
  auto plain = OpenedCatalog::Open(dir.Write("long.dat", text));
  const std::string gz_path = dir.Write("long.dat.gz", Gzip(text));
  const ScanOptions gzip_options = GzipOptions({Inflater::Fast, 4, 4093});
  const std::vector<TStar> stars = ScanFile(*plain, kDefaultField).Stars;
  ASSERT_EQ(stars.size(), expected.size());
  const auto total = static_cast<std::int64_t>(expected.size());

  // Room for one star more than there are, where the scan completes, and for 777 of the 2000,
  // where the memory stop ends it.
  for (const std::int64_t fits : {total + 1, std::int64_t{777}}) {
    const MemoryBudget budget(static_cast<std::uint64_t>(fits + 2) * kRecordCost);
    const std::int64_t kept = std::min(fits, total);
    const std::vector<std::string> want_lines(expected.begin(), expected.begin() + kept);
    const std::vector<TStar> want_stars(stars.begin(), stars.begin() + kept);
    const auto outcome =
        kept < total ? ScanResult::Outcome::OutOfMemory : ScanResult::Outcome::Completed;
    {
      SCOPED_TRACE("line by line, room for " + std::to_string(fits));
      LineCollector lines;
      MemorySource source(std::span<const char>(text.data(), text.size()), 1000);
      TStarList list;
      list.BeginStarList();
      SourceScanOptions options;
      // The sequential scan takes a plain function for the kept lines, where the engines below
      // take a KeptLines; the same collector serves both ways.
      options.Kept = [&](std::string_view line, const TStar& star) { lines.Kept(line, star); };
      const ScanResult r = ScanCatalogSource(source, kDefaultField, list, budget, options);
      EXPECT_EQ(r.Outcome, outcome);
      EXPECT_EQ(r.Count, kept);
      EXPECT_EQ(lines.Lines, want_lines);
      ExpectSameStars(lines.Stars, want_stars);
      ExpectSameStars(Stars(list), want_stars);
    }
    for (const bool takes : {false, true}) {
      auto gz = OpenedCatalog::Open(gz_path);  // its first scan yet to come
      // `options` comes by value because its Lines is set to a collector that lives only as long
      // as this call.
      auto scan = [&](const char* name, OpenedCatalog& file, ScanOptions options) {
        SCOPED_TRACE(std::string(name) + (takes ? ", stars taken" : "") + ", room for " +
                     std::to_string(fits));
        LineCollector lines(takes);
        options.Lines = &lines;
        TStarList list;
        list.BeginStarList();
        // Called directly and not through ScanFile, which insists that the list holds as many
        // stars as Count says; with the stars taken it holds none.
        const ScanResult r = ScanCatalogStars(file, kDefaultField, list, budget, {}, options);
        EXPECT_EQ(r.Outcome, outcome);
        EXPECT_EQ(r.Count, kept);
        EXPECT_EQ(lines.Lines, want_lines);
        ExpectSameStars(lines.Stars, want_stars);
        // Count and the memory stop are the same either way, though the list itself stays empty
        // when the collector has the stars.
        if (takes)
          EXPECT_EQ(list.Size(), 0u);
        else
          ExpectSameStars(Stars(list), want_stars);
      };
      scan("parallel", *plain, Pieces(6, 4093));
      scan("gzip, first", *gz, gzip_options);
      // When the memory stop ended the scan before, there may be no points yet; a scan with plenty
      // of memory then makes them, so that the next one really is a later scan.
      if (!gz->AccessPoints()) ScanFile(*gz, kDefaultField, gzip_options);  // a whole scan's
      ASSERT_TRUE(gz->AccessPoints());
      scan("gzip, later", *gz, gzip_options);
    }
  }
}

TEST(CatalogScan, EveryEngineReadsTheFieldsOfShortLinesAlike) {
  // Lines that end inside a field: RA "180.000" with nothing after it, and a VT of " 7.".
  const std::string full = MakeLine({});
  std::string text;
  // RA fills positions 52 to 63, so 58 characters keep the seven of "180.000". VT begins at 231,
  // so 233 characters keep the three of " 7.".
  for (int i = 0; i < 6000; ++i) text += full.substr(0, i % 2 == 0 ? 58 : 233) + "\r\n";
  const FieldOfView everything{0, 360, -90, 90, 20};
  std::vector<std::pair<double, double>> expected;  // RA, magnitude
  expected.reserve(6000);
  // The line of 58 characters has no VT, and its magnitude is the 6.53 of positions 42 to 46. The
  // VT cut to " 7." still reads as 7 and does not fall back.
  for (int i = 0; i < 6000; ++i) expected.emplace_back(180, i % 2 == 0 ? 6.53 : 7);
  // Only what the cuts touch is compared; the short lines have no declination of their own.
  auto values = [](const std::vector<TStar>& stars) {
    std::vector<std::pair<double, double>> out;
    out.reserve(stars.size());
    for (const TStar& star : stars) out.emplace_back(star.RA, star.Magnitude);
    return out;
  };
  ScratchDir dir;
  auto plain = OpenedCatalog::Open(dir.Write("short.dat", text));
  EXPECT_EQ(values(ScanText(text, everything).Stars), expected) << "line by line";
  EXPECT_EQ(values(ScanFile(*plain, everything, Pieces(6, 4093)).Stars), expected) << "parallel";
  auto gz = OpenedCatalog::Open(dir.Write("short.dat.gz", Gzip(text)));
  const ScanOptions options = GzipOptions({Inflater::Fast, 4, 4093});
  EXPECT_EQ(values(ScanFile(*gz, everything, options).Stars), expected) << "gzip, first";
  EXPECT_EQ(values(ScanFile(*gz, everything, options).Stars), expected) << "gzip, later";
}

TEST(CatalogScan, PieceBoundaryBetweenCrAndLf) {
  // Pieces cut right before, at and right after every CR, so that some cut falls between a CR
  // and its LF, and after a lone CR.
  ScratchDir dir;
  // A small text, since every CR in it costs up to three scans of the whole file.
  const Generated g = GenerateCatalog(12, 3);
  auto file = OpenedCatalog::Open(dir.Write("cr.dat", g.Text));
  const Scanned sequential = ScanText(g.Text, kWidestField);
  ASSERT_GT(sequential.Result.Count, 3);
  for (std::size_t cr : g.Crs) {
    for (std::size_t piece : {cr, cr + 1, cr + 2}) {
      // An empty first line can put a CR at offset 0, and a piece size of 0 would stand for the
      // default.
      if (piece == 0) continue;
      SCOPED_TRACE(piece);
      const Scanned parallel = ScanFile(*file, kWidestField, Pieces(4, piece));
      ExpectSameStars(parallel.Stars, sequential.Stars);
    }
  }
}

TEST(CatalogScan, TinyPiecesAndLinesLongerThanPieces) {
  ScratchDir dir;
  const Generated g = GenerateCatalog(10, 4);
  auto file = OpenedCatalog::Open(dir.Write("tiny.dat", g.Text));
  const Scanned sequential = ScanText(g.Text, kWidestField);
  // All of these are shorter than an ordinary line of 350 characters, so such a line runs over
  // several pieces, and many pieces hold no line start at all.
  for (std::size_t piece : {1ul, 2ul, 3ul, 17ul, 100ul, 255ul, 256ul}) {
    SCOPED_TRACE(piece);
    ExpectSameStars(ScanFile(*file, kWidestField, Pieces(6, piece)).Stars, sequential.Stars);
  }
}

TEST(CatalogScan, LinesLongerThanManyPieces) {
  // A line of 3 MB among ordinary ones (its first 255 characters a star), and a file that has
  // no line end at all.
  ScratchDir dir;
  const Generated g = GenerateCatalog(200, 13);
  const std::string huge = MakeLine({}) + std::string(3'000'000, 'x');
  // The long line goes in twice: in the middle of the text, where it joins whatever line the cut
  // falls into, and after the last line end, where nothing ends it.
  const std::string text =
      g.Text.substr(0, g.Text.size() / 2) + huge + "\r\n" + g.Text.substr(g.Text.size() / 2) + huge;
  auto file = OpenedCatalog::Open(dir.Write("long.dat", text));
  const Scanned sequential = ScanText(text, kWidestField);
  // The sequential result is checked first, because the parallel scans below are measured against
  // it.
  ExpectSameStars(sequential.Stars, Reference(text, kWidestField));
  for (std::size_t piece : {4096ul, 65536ul, 1ul << 20}) {
    SCOPED_TRACE(piece);
    ExpectSameStars(ScanFile(*file, kWidestField, Pieces(8, piece)).Stars, sequential.Stars);
  }
  // Nearly two thousand pieces of 4096 bytes, of which only the first begins a line, and that line
  // is no star. The scan has to end with nothing and not stall in search of a line end.
  auto unbroken = OpenedCatalog::Open(dir.Write("unbroken.dat", std::string(8'000'000, 'x')));
  EXPECT_EQ(ScanFile(*unbroken, kWidestField, Pieces(8, 4096)).Result.Count, 0);
}

TEST(CatalogScan, CtrlZEndsTheScanInEveryPiece) {
  ScratchDir dir;
  Generated g = GenerateCatalog(2000, 5);
  // A Ctrl-Z in the middle of a line, then more lines that must not count.
  const std::size_t at = g.Text.size() / 2 + 100;
  g.Text.insert(at, "\x1a");
  g.Text += g.Text.substr(0, 10000);  // a second Ctrl-Z-free stretch after it
  auto file = OpenedCatalog::Open(dir.Write("eof.dat", g.Text));
  const auto expected = Reference(g.Text, kWidestField);
  // A text that simply stops where the Ctrl-Z stands must give the same stars: the part of the
  // line before it counts just as a last line without an end does.
  const Scanned before = ScanText(g.Text.substr(0, at), kWidestField);
  ExpectSameStars(before.Stars, expected);
  for (std::size_t piece : {997ul, 65536ul, 1ul << 20}) {
    SCOPED_TRACE(piece);
    const Scanned parallel = ScanFile(*file, kWidestField, Pieces(5, piece));
    EXPECT_EQ(parallel.Result.Outcome, ScanResult::Outcome::Completed);
    ExpectSameStars(parallel.Stars, expected);
  }
  ExpectSameStars(ScanText(g.Text, kWidestField).Stars, expected);
}

TEST(CatalogScan, MemoryStopAtTheExactRecord) {
  ScratchDir dir;
  const Generated g = GenerateCatalog(3000, 6);
  auto file = OpenedCatalog::Open(dir.Write("mem.dat", g.Text));
  const auto all = Reference(g.Text, kDefaultField);
  // Makes sure that 417 and total - 1 below really stop the scan.
  ASSERT_GT(all.size(), 600u);
  const auto total = static_cast<std::int64_t>(all.size());
  // With the header held, (1 + n + 1) * 284 bytes let exactly n records in.
  for (std::int64_t fits :
       {std::int64_t{0}, std::int64_t{1}, std::int64_t{417}, total - 1, total, total + 1}) {
    const MemoryBudget budget(static_cast<std::uint64_t>(fits + 2) * kRecordCost);
    // Room for exactly `total` stars still completes: the stop comes with a star that no longer
    // fits, and there is none.
    const bool stops = fits < total;
    // With `fits` 0 the first star to be kept already ends the scan, and the list holds only its
    // header.
    const std::vector<TStar> expected(all.begin(), all.begin() + std::min(fits, total));
    SCOPED_TRACE(fits);
    const Scanned sequential = ScanText(g.Text, kDefaultField, budget);
    EXPECT_EQ(sequential.Result.Outcome,
              stops ? ScanResult::Outcome::OutOfMemory : ScanResult::Outcome::Completed);
    EXPECT_EQ(sequential.Result.Count, std::min(fits, total));
    ExpectSameStars(sequential.Stars, expected);
    // The pieces are scanned side by side, yet the stop has to fall on the same star as in the
    // sequential scan, whichever piece that star lies in.
    for (std::size_t piece : {2000ul, 7001ul, 1ul << 20}) {
      const Scanned parallel = ScanFile(*file, kDefaultField, Pieces(4, piece), budget);
      EXPECT_EQ(parallel.Result.Outcome, sequential.Result.Outcome) << piece;
      EXPECT_EQ(parallel.Result.Count, sequential.Result.Count) << piece;
      ExpectSameStars(parallel.Stars, expected);
    }
    // One byte less: one record less.
    if (fits > 0) {
      // For 417 the budget is 419 * 284 = 118996 bytes; 118995 hold only 418 records, which leaves
      // 416 stars. For total + 1 the tighter budget still has room for all of them.
      const MemoryBudget tight(budget.Bytes() - 1);
      EXPECT_EQ(ScanFile(*file, kDefaultField, Pieces(4, 2000), tight).Result.Count,
                std::min(fits - 1, total));
    }
  }
}

TEST(CatalogScan, StarsTakenAsThePiecesArriveAreTheListInOrderAndStillCountForMemory) {
  ScratchDir dir;
  const Generated g = GenerateCatalog(6000, 9);
  auto plain = OpenedCatalog::Open(dir.Write("taken.dat", g.Text));
  auto gz = OpenedCatalog::Open(dir.Write("taken.dat.gz", Gzip(g.Text)));
  const auto all = Reference(g.Text, kDefaultField);
  const auto total = static_cast<std::int64_t>(all.size());
  // Leaves stars beyond the 1000 of the smaller budget, so that it does stop the scan.
  ASSERT_GT(total, 1500);
  struct Engine {
    const char* Name;
    OpenedCatalog& File;
    ScanOptions Options;
  };
  const ScanOptions gzip = GzipOptions({Inflater::Fast, 4, 4093});
  // Both gzip entries share one file. The first one's complete scan leaves the access points for
  // what follows, so the order of the entries matters.
  for (Engine e : {Engine{"parallel", *plain, Pieces(4, 7001)}, Engine{"gzip, first", *gz, gzip},
                   Engine{"gzip, later", *gz, gzip}}) {
    // Every star, or the memory stop after 1000 of them, though the list never holds them all.
    for (std::int64_t fits : {total + 5, std::int64_t{1000}}) {
      SCOPED_TRACE(std::string(e.Name) + ", room for " + std::to_string(fits));
      std::vector<TStar> taken;
      std::size_t calls = 0;
      std::size_t most_held = 0;
      // Set anew in each round, because it refers to that round's taken, calls and most_held.
      e.Options.Appended = [&](TStarList& list) {
        ++calls;
        most_held = std::max(most_held, list.Size());
        // Takes the chunks out of the list, which is then empty until the scan appends again.
        for (TStarList::Chunk& chunk : list.TakeChunks())
          for (TStar& star : chunk) taken.push_back(std::move(star));
        EXPECT_EQ(list.Size(), 0u);
      };
      TStarList list;
      list.BeginStarList();
      // The list is emptied time and again, yet 1000 stars' room still ends the scan at 1000:
      // stars that were taken away go on counting.
      const ScanResult r = ScanCatalogStars(
          e.File, kDefaultField, list,
          MemoryBudget(static_cast<std::uint64_t>(fits + 2) * kRecordCost), {}, e.Options);
      const std::int64_t kept = std::min(fits, total);
      EXPECT_EQ(r.Outcome,
                kept < total ? ScanResult::Outcome::OutOfMemory : ScanResult::Outcome::Completed);
      EXPECT_EQ(r.Count, kept);
      // Stars appended after the last call are still in the list and go behind the ones taken.
      list.ForEach([&](const TStar& star) { taken.push_back(star); });
      ExpectSameStars(taken, std::vector<TStar>(all.begin(), all.begin() + kept));
      EXPECT_GT(calls, 5u);
      // If the stars were handed over only at the end, the list would at some time have held
      // nearly all of them; staying below half shows that they came in portions.
      EXPECT_LT(most_held, all.size() / 2);
    }
  }
}

TEST(CatalogScan, MemoryStopCountsWhatTheListAlreadyHolds) {
  const Generated g = GenerateCatalog(500, 7);
  TStarList list;
  list.BeginStarList();
  // Ten stars from before the scan, which with the header take up eleven records.
  for (int i = 0; i < 10; ++i) list.AppendStar(TStar());
  MemorySource source(std::span<const char>(g.Text.data(), g.Text.size()));
  // 11 records held: (11 + 5 + 1) * 284 bytes leave room for 5 more.
  const ScanResult r =
      ScanCatalogSource(source, kDefaultField, list, MemoryBudget(std::uint64_t{17} * 284));
  EXPECT_EQ(r.Outcome, ScanResult::Outcome::OutOfMemory);
  // Count tells what this scan kept, not what the list holds: 5 here, while the list has 10 + 5 =
  // 15.
  EXPECT_EQ(r.Count, 5);
  EXPECT_EQ(list.Size(), 15u);
}

TEST(CatalogScan, GzipEqualsPlain) {
  ScratchDir dir;
  const Generated g = GenerateCatalog(3000, 8);
  auto plain = OpenedCatalog::Open(dir.Write("cat.dat", g.Text));
  const std::size_t half = g.Text.size() / 2;
  // Two members, cut in the middle of a line.
  auto gz = OpenedCatalog::Open(
      dir.Write("cat.dat.gz", Gzip(g.Text.substr(0, half)) + Gzip(g.Text.substr(half))));
  ASSERT_TRUE(gz->IsGzip());
  const Scanned a = ScanFile(*plain, kDefaultField);
  const Scanned b = ScanFile(*gz, kDefaultField);
  EXPECT_EQ(a.Result.Count, b.Result.Count);
  ExpectSameStars(a.Stars, b.Stars);
  // The memory stop keeps its meaning in the compressed file too.
  const MemoryBudget budget(102 * kRecordCost);
  const Scanned stopped = ScanFile(*gz, kDefaultField, {}, budget);
  EXPECT_EQ(stopped.Result.Outcome, ScanResult::Outcome::OutOfMemory);
  EXPECT_EQ(stopped.Result.Count, 100);
  ExpectSameStars(stopped.Stars, std::vector<TStar>(a.Stars.begin(), a.Stars.begin() + 100));
}

TEST(CatalogScan, CorruptGzipIsAnIoError) {
  ScratchDir dir;
  const Generated g = GenerateCatalog(2000, 9);
  std::string gz = Gzip(g.Text);
  // The stream now breaks off inside its compressed data, after a good part of the text could be
  // inflated.
  gz.resize(gz.size() * 2 / 3);
  auto file = OpenedCatalog::Open(dir.Write("cut.dat.gz", gz));
  TStarList list;
  list.BeginStarList();
  // Caught by hand and not with EXPECT_THROW, since the error's number and path are checked too.
  try {
    ScanCatalogStars(*file, kDefaultField, list, kPlenty);
    ADD_FAILURE() << "no IoError";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Errno, EIO);
    EXPECT_EQ(e.Path, file->Path());
  }
}

TEST(CatalogScan, ReadErrorOfTheSourcePassesThrough) {
  const Generated g = GenerateCatalog(100, 10);
  MemorySource source(std::span<const char>(g.Text.data(), g.Text.size()), 1000);
  // The error comes partway through the text, not on the first read of 1000 characters.
  source.FailAfter(5000, EIO);
  TStarList list;
  list.BeginStarList();
  EXPECT_THROW(ScanCatalogSource(source, kDefaultField, list, kPlenty), IoError);
}

TEST(CatalogScan, EveryScanStartsFromTheFirstLine) {
  ScratchDir dir;
  const Generated g = GenerateCatalog(1000, 11);
  auto file = OpenedCatalog::Open(dir.Write("again.dat", g.Text));
  auto gz = OpenedCatalog::Open(dir.Write("again.dat.gz", Gzip(g.Text)));
  for (OpenedCatalog* f : {file.get(), gz.get()}) {
    const Scanned first = ScanFile(*f, kDefaultField);
    // Room for only 8 stars, so this scan ends near the start of the file. If it left a position
    // behind, the second full scan would begin there and lose the stars before it.
    ScanFile(*f, kDefaultField, {}, MemoryBudget(10 * kRecordCost));  // a memory stop between
    const Scanned second = ScanFile(*f, kDefaultField);
    ASSERT_GT(first.Result.Count, 0);
    EXPECT_EQ(first.Result.Count, second.Result.Count);
    ExpectSameStars(first.Stars, second.Stars);
  }
}

// Under an address-space limit (ulimit -v) the scan keeps to what may still be mapped: its
// threads and the stars fit, or it ends with the memory stop; it never throws. Run in a child
// process of its own, which the limit would otherwise outlive; not with a sanitizer (see
// SLX_SANITIZED).
#ifndef SLX_SANITIZED
// In the child: the scan of `path` under `room` more bytes of address space, with every thread
// it asks for; 0 when it kept `expected` stars, 1 for the memory stop, 2 for anything else.
int ScanUnderLimit(const std::string& path, std::uint64_t room, std::size_t expected) {
  // Opened before the limit is set, so that the scan itself is what has to live under it.
  auto file = OpenedCatalog::Open(path);
  TStarList list;
  list.BeginStarList();
  rlimit limit{};
  // The limit counts address space already mapped, so the room is added to what the process has
  // now.
  limit.rlim_cur = MappedNow() + room;
  limit.rlim_max = RLIM_INFINITY;
  // 3 is a code that no case expects: a limit that could not be set fails the test and does not
  // pass for a result.
  if (::setrlimit(RLIMIT_AS, &limit) != 0) return 3;
  ScanOptions options;
  // Each thread's stack takes address space too, so asking for this many puts the threads in
  // competition with the stars for the room.
  options.Threads = 15;
  options.PieceBytes = 256 << 10;
  const ScanResult r = ScanCatalogStars(*file, kWidestField, list, kPlenty, {}, options);
  if (r.Outcome == ScanResult::Outcome::Completed && r.Count == static_cast<std::int64_t>(expected))
    return 0;
  // The memory stop counts as orderly only when the list holds exactly the stars that Count
  // reports.
  if (r.Outcome == ScanResult::Outcome::OutOfMemory &&
      r.Count == static_cast<std::int64_t>(list.Size()))
    return 1;
  return 2;
}
#endif

TEST(CatalogScanDeathTest, AnAddressSpaceLimitGivesTheStarsOrTheMemoryStop) {
#ifdef SLX_SANITIZED
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit leaves";
#else
  // In this style GoogleTest starts the test program again for the child and runs this test up to
  // the EXPECT_EXIT, so the child does not inherit a process that already has threads. The fixed
  // seed gives it the same text.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  const Generated g = GenerateCatalog(60000, 41, false);  // about 21 MB
  const std::string path = dir.Write("limited.dat", g.Text);
  const std::size_t expected = Reference(g.Text, kWidestField).size();
  ASSERT_GT(expected, 40000u);
  struct Case {
    std::uint64_t Room;  // address space left above what the process maps now
    int Exit;            // 0: all the stars; 1: the memory stop
  };
  constexpr std::uint64_t kM = std::uint64_t{1} << 20;
  for (const Case& c : {Case{400 * kM, 0}, Case{160 * kM, 0}, Case{12 * kM, 1}}) {
    SCOPED_TRACE(c.Room / kM);
    // _Exit leaves with the code at once, without static destructors and exit handlers, which
    // would otherwise run under the limit.
    EXPECT_EXIT(std::_Exit(ScanUnderLimit(path, c.Room, expected)),
                ::testing::ExitedWithCode(c.Exit), "");
  }
#endif
}

TEST(CatalogScan, EmptyAndLineEndOnlyFiles) {
  ScratchDir dir;
  for (const char* text : {"", "\r\n", "\n\n\n", "\x1a", "short line\r\n"}) {
    auto file = OpenedCatalog::Open(dir.Write("e.dat", text));
    // Pieces of one byte put each character of a line end into a piece of its own, and the Ctrl-Z
    // too; the empty file has no byte for any piece.
    const Scanned s = ScanFile(*file, kWidestField, Pieces(3, 1));
    EXPECT_EQ(s.Result.Outcome, ScanResult::Outcome::Completed);
    EXPECT_EQ(s.Result.Count, 0);
  }
}

TEST(CatalogScan, NeedsAListWithAHeader) {
  ScratchDir dir;
  auto file = OpenedCatalog::Open(dir.Write("h.dat", MakeLine({}) + "\r\n"));
  // A list that was never begun, and further down one whose header was dropped: both are refused.
  // The last call shows that the refusals leave the file and the list fit for use.
  TStarList list;
  EXPECT_THROW(ScanCatalogStars(*file, kDefaultField, list, kPlenty), std::logic_error);
  list.BeginStarList();
  list.DropListHeader();
  EXPECT_THROW(ScanCatalogStars(*file, kDefaultField, list, kPlenty), std::logic_error);
  list.BeginStarList();
  EXPECT_EQ(ScanCatalogStars(*file, kDefaultField, list, kPlenty).Count, 1);
}

TEST(CatalogScan, ProgressFromTheCallingThreadEveryFewMegabytes) {
  ScratchDir dir;
  // At one call every 4 MiB or so, 14 MB are enough for several calls before the last.
  const Generated g = GenerateCatalog(40000, 12, false);  // about 14 MB
  auto plain = OpenedCatalog::Open(dir.Write("big.dat", g.Text));
  auto gz = OpenedCatalog::Open(dir.Write("big.dat.gz", Gzip(g.Text, 1)));
  for (OpenedCatalog* f : {plain.get(), gz.get()}) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    // The progress function touches test data without a lock, which is sound only because it runs
    // on this thread; the check inside it holds the scan to that.
    const auto caller = std::this_thread::get_id();
    TStarList list;
    list.BeginStarList();
    ScanCatalogStars(*f, kDefaultField, list, kPlenty,
                     [&](std::uint64_t done, std::uint64_t total) {
                       EXPECT_EQ(std::this_thread::get_id(), caller);
                       calls.emplace_back(done, total);
                     });
    // For the compressed file too, progress is counted in bytes of the file as it lies on the
    // disk, not of its text.
    const std::uint64_t size = f->Size();
    ASSERT_FALSE(calls.empty());
    // The last call reports the whole size as done, whatever came before.
    EXPECT_EQ(calls.back(), std::make_pair(size, size));
    // Asked of the plain file alone, since the compressed one may be too small for as many steps.
    if (f == plain.get()) {
      EXPECT_GE(calls.size(), 3u);
    }
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
      EXPECT_EQ(calls[i].second, size);
      // Strictly growing, so no amount is reported twice, not even by the final call.
      EXPECT_LT(calls[i].first, calls[i + 1].first);
      // Not more often than every 4 MiB, apart from the final call.
      if (i + 2 < calls.size()) {
        EXPECT_GE(calls[i + 1].first - calls[i].first, 4u << 20);
      }
    }
  }
}

// Bytes this process has read through read() and pread() so far.
std::uint64_t BytesReadSoFar() {
  // Each line is a name and a number, so reading in pairs walks through them. rchar counts what
  // the read calls returned, whether it came from the disk or from the cache.
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  // Also the answer where the file does not exist; the test takes 0 as a sign to skip.
  return 0;
}

TEST(CatalogScan, ReadsEachByteAboutOnceWhateverTheFileHolds) {
  if (BytesReadSoFar() == 0) GTEST_SKIP() << "no /proc/self/io here";
  ScratchDir dir;
  const std::size_t size = 2u << 20;
  const std::string line = MakeLine({});
  struct Case {
    const char* Name;
    std::string Text;
  };
  // Texts with few line ends or none, where a piece may have to look far for the first line that
  // is its own.
  const Case cases[] = {
      {"NoLineEnd", std::string(size, 'x')},
      {"Zeros", std::string(size, '\0')},
      {"OneStarThenALongRest", line + std::string(size, 'x')},
      {"LongLinesBetweenStars",
       line + "\r\n" + std::string(size / 2, 'x') + "\n" + line + std::string(size / 2, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto file = OpenedCatalog::Open(dir.Write("hostile.dat", c.Text));
    // From memory and before the counter is read, so it adds nothing to what is measured.
    const Scanned sequential = ScanText(c.Text, kWidestField);
    for (unsigned threads : {1u, 4u}) {
      const std::uint64_t before = BytesReadSoFar();
      const Scanned parallel = ScanFile(*file, kWidestField, Pieces(threads, 4096));
      // The counter belongs to the whole process, and reading it adds a little of its own; the
      // limit of three times the text leaves room for that.
      const std::uint64_t read = BytesReadSoFar() - before;
      ExpectSameStars(parallel.Stars, sequential.Stars);
      // Each piece searching to the end of the file for its first line would read 256 times as
      // much.
      EXPECT_LE(read, 3 * c.Text.size()) << threads << " threads";
    }
  }
}

TEST(CatalogScan, CtrlZFarInsideALongLineEndsTheText) {
  // The Ctrl-Z lies pieces away from where its line began: the line still counts, nothing after.
  ScratchDir dir;
  const Generated g = GenerateCatalog(300, 17);
  const std::string star = MakeLine({});
  // At 100000 and pieces of 4096 the Ctrl-Z lies some 24 pieces after the columns of the star; the
  // pieces between hold nothing but the inside of the line.
  for (std::size_t far : {std::size_t{300}, std::size_t{5000}, std::size_t{100000}}) {
    SCOPED_TRACE(far);
    // The generated lines come again after the Ctrl-Z, so a piece that missed it would add their
    // stars a second time.
    const std::string text =
        g.Text + star + std::string(far, 'x') + "\x1a" + std::string(1000, 'x') + "\r\n" + g.Text;
    auto file = OpenedCatalog::Open(dir.Write("late_eof.dat", text));
    const auto expected = Reference(text, kWidestField);
    ASSERT_EQ(ScanText(text, kWidestField).Stars.size(), expected.size());
    for (std::size_t piece : {100ul, 4096ul, 65536ul})
      ExpectSameStars(ScanFile(*file, kWidestField, Pieces(4, piece)).Stars, expected);
  }
}

TEST(CatalogScan, ThreadsThatCannotStartLeaveTheResultAsOneThreadGivesIt) {
  ScratchDir dir;
  const Generated g = GenerateCatalog(6000, 14);
  auto file = OpenedCatalog::Open(dir.Write("threads.dat", g.Text));
  // One thread with the same piece size, and before any limit: the result that the runs below have
  // to repeat.
  const Scanned one = ScanFile(*file, kDefaultField, Pieces(1, 7001));
  ASSERT_GT(one.Result.Count, 1000);
  for (unsigned allowed : {0u, 1u, 2u}) {
    SCOPED_TRACE(allowed);
    // Never used by name, it works through its lifetime: an unnamed temporary would be gone before
    // the first scan.
    const ThreadStartLimitForTesting limit(allowed);
    for (unsigned threads : {0u, 8u}) {
      const Scanned s = ScanFile(*file, kDefaultField, Pieces(threads, 7001));
      EXPECT_EQ(s.Result.Outcome, ScanResult::Outcome::Completed);
      EXPECT_EQ(s.Result.Count, one.Result.Count);
      ExpectSameStars(s.Stars, one.Stars);
    }
    // Room for 500 stars, fewer than the 1000 and more that one thread found.
    const MemoryBudget budget(502 * kRecordCost);  // the memory stop keeps its place too
    const Scanned stopped = ScanFile(*file, kDefaultField, Pieces(8, 7001), budget);
    EXPECT_EQ(stopped.Result.Outcome, ScanResult::Outcome::OutOfMemory);
    ExpectSameStars(stopped.Stars, std::vector<TStar>(one.Stars.begin(), one.Stars.begin() + 500));
  }
}

// A stop check that says yes from its `n`-th call on, and counts the calls.
struct StopOnCall {
  int N;
  // Shared, because std::function keeps a copy of the object: the copies count in one place, and
  // the test can read the number from its own. It also lets the const operator() count.
  std::shared_ptr<int> Calls = std::make_shared<int>(0);
  bool operator()() const { return ++*Calls >= N; }
};

TEST(CatalogScan, AStopRequestEndsEveryKindOfScan) {
  ScratchDir dir;
  const Generated g = GenerateCatalog(4000, 15);
  auto plain = OpenedCatalog::Open(dir.Write("stop.dat", g.Text));
  auto gz = OpenedCatalog::Open(dir.Write("stop.dat.gz", Gzip(g.Text)));
  const std::int64_t all = ScanFile(*plain, kDefaultField).Result.Count;
  for (OpenedCatalog* f : {plain.get(), gz.get()}) {
    for (unsigned threads : {1u, 4u}) {
      // The text makes some 350 pieces of 4096 bytes, so even the fifth call comes long before the
      // end.
      for (int n : {1, 2, 5}) {
        SCOPED_TRACE(::testing::Message() << f->Path() << " " << threads << " threads, call " << n);
        ScanOptions options = Pieces(threads, 4096);
        const StopOnCall stop{n};
        options.Stop = stop;
        const Scanned s = ScanFile(*f, kDefaultField, options);
        EXPECT_EQ(s.Result.Outcome, ScanResult::Outcome::Stopped);
        EXPECT_LT(s.Result.Count, all);
        // After the yes the scan may not ask once more, with several threads either; one call too
        // many shows here.
        EXPECT_EQ(*stop.Calls, n) << "asked again after it said yes";
      }
    }
  }
  // A stop check that never says yes changes nothing.
  ScanOptions options;
  options.Stop = [] { return false; };
  // The full count again, which also shows that the plain file came through the stopped scans as
  // it was.
  EXPECT_EQ(ScanFile(*plain, kDefaultField, options).Result.Count, all);
}

TEST(CatalogScan, AFileThatChangesSizeWhileItIsScannedIsAReadError) {
  ScratchDir dir;
  const Generated g = GenerateCatalog(3000, 16);
  struct Case {
    const char* Name;
    bool Gzip;
    std::function<void(const std::string&)> Change;
  };
  // The compressed file grows by a whole and valid member, so there is no damage in it to report:
  // the change itself has to be the error.
  const Case cases[] = {
      {"Cut", false,
       [&](const std::string& p) { std::filesystem::resize_file(p, g.Text.size() / 3); }},
      {"Appended", false,
       [&](const std::string& p) { std::ofstream(p, std::ios::app) << g.Text.substr(0, 5000); }},
      {"CompressedAppended", true,
       [&](const std::string& p) { std::ofstream(p, std::ios::app) << Gzip("more\r\n"); }},
  };
  for (const Case& c : cases) {
    for (unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(::testing::Message() << c.Name << ", " << threads << " threads");
      // Written anew in each round, since the round before changed the file.
      const std::string path =
          dir.Write(c.Gzip ? "changing.dat.gz" : "changing.dat", c.Gzip ? Gzip(g.Text) : g.Text);
      auto file = OpenedCatalog::Open(path);
      // The stop check runs on the scanning thread between pieces: the change comes mid-scan.
      ScanOptions options = Pieces(threads, 4096);
      auto calls = std::make_shared<int>(0);
      // The count is shared between copies of the function, while the case and the path are
      // referred to, as both outlive the scan.
      options.Stop = [&c, &path, calls] {
        if (++*calls == 3) c.Change(path);
        // The scan is never asked to stop, so the only way for it to end early is the error.
        return false;
      };
      TStarList list;
      list.BeginStarList();
      try {
        ScanCatalogStars(*file, kDefaultField, list, kPlenty, {}, options);
        ADD_FAILURE() << "no IoError";
      } catch (const IoError& e) {
        EXPECT_EQ(e.Errno, EIO);
        EXPECT_EQ(e.Path, path);
        // Damaged data gives EIO as well; this flag is what tells a changed file apart from it.
        EXPECT_TRUE(e.Changed) << e.what();
      }
    }
  }
}

TEST(CatalogScan, AFileWhoseSizeSaysZeroIsReadToItsEnd) {
  // A process's environment in /proc reports the size 0, and holds what it was given.
  const std::string line = MakeLine({});
  // "SLX=" fills a first line that is no star, and the two made lines follow, which is why two
  // stars are expected.
  const std::string variable = "SLX=\n" + line + "\r\n" + line + "\n";
  // Sleeps long enough for the scan to read its environment, and is killed afterwards. The casts
  // are there because posix_spawnp takes pointers to non-const characters and does not write
  // through them.
  char* const argv[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
  char* const envp[] = {const_cast<char*>(variable.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, envp), 0);
  // Until the child has run exec, /proc shows the environment it was spawned from.
  const std::string environ_path = "/proc/" + std::to_string(pid) + "/environ";
  // At most 500 tries of 10 ms, about five seconds.
  for (int i = 0; i < 500; ++i) {
    std::ifstream in(environ_path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The kernel ends each variable with a zero byte, so the environment is the text and that
    // byte.
    if (text.str() == variable + '\0') break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ScratchDir dir;
  const std::filesystem::path link = dir.Path() / "proc_link.dat";
  std::filesystem::create_symlink(environ_path, link);
  // Start values that fail the checks below if nothing replaces them. The checks come last, after
  // the child has been ended and waited for.
  std::int64_t count = -1;
  std::uint64_t size = 1;
  {
    auto file = OpenedCatalog::Open(link.string());
    size = file->Size();
    count = ScanFile(*file, kDefaultField).Result.Count;
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(count, 2);
}

// ---- the real excerpt of the HIPPARCOS main catalogue

bool ParseSimple(std::string_view text, double& out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // std::from_chars accepts a minus but no plus, and declinations are written with one.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // A blank field leaves `out` as it was, so the caller's start value stands.
  if (text.empty()) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The number has to reach the end of the text. For "6.5 " the answer is false, although `out`
  // already holds 6.5.
  return ec == std::errc() && ptr == text.data() + text.size();
}

// The tests' made lines have their bars where both real files have them, so a field read at
// its columns meets the same neighbours as in a real line.
TEST(CatalogScan, MadeLinesHaveTheBarsOfTheRealFiles) {
  const std::filesystem::path data(SIDERALUX_SHARED_DATA);
  if (!std::filesystem::exists(data / "tyc_main_head.dat")) GTEST_SKIP() << data << " is not there";
  std::vector<std::string> real;
  char buf[1024] = {};
  gzFile gz = gzopen((data / "hip_main_bright.dat.gz").c_str(), "rb");
  ASSERT_TRUE(gz);
  ASSERT_TRUE(gzgets(gz, buf, sizeof buf));
  gzclose(gz);
  real.emplace_back(buf);
  std::ifstream tycho(data / "tyc_main_head.dat");
  real.emplace_back();
  ASSERT_TRUE(std::getline(tycho, real.back()));
  const std::string made = MakeLine(LineFields{});
  for (const std::string& line : real) {
    // Keeps the indexing below inside the real line.
    ASSERT_GT(line.size(), 240u);
    for (std::size_t i = 0; i < 240; ++i) {
      // This way round it holds for all 240 columns: a bar in the made line must be one in the
      // real line.
      if (made[i] == '|') {
        EXPECT_EQ(line[i], '|') << "column " << i + 1 << " of " << line[0];
      }
      // Up to the parallax every bar of the real line is made too.
      if (i < 90 && line[i] == '|') {
        EXPECT_EQ(made[i], '|') << "column " << i + 1;
      }
    }
  }
}

TEST(CatalogScan, RealHipparcosExcerpt) {
  const std::filesystem::path path =
      std::filesystem::path(SIDERALUX_SHARED_DATA) / "hip_main_bright.dat.gz";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not there";

  // An independent count: zlib's own line reading and std::from_chars.
  gzFile gz = gzopen(path.c_str(), "rb");
  ASSERT_TRUE(gz);
  char buf[1024];
  int lines = 0, blank_vt = 0, expected = 0;
  std::vector<std::uint32_t> hip_numbers;  // of the lines kept, in order
  while (gzgets(gz, buf, sizeof buf)) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    ++lines;
    // Takes positions as the catalogue counts them, from 1 and with the last included: field(52,
    // 63) is the 12 characters from index 51.
    auto field = [&](std::size_t first, std::size_t last) {
      return std::string_view(line).substr(first - 1, last - first + 1);
    };
    // Zero stands for a field without a number, and the condition below then drops the line, as
    // neither an RA nor a magnitude of 0 passes it.
    double ra = 0, dec = 0, mag = 0;
    ParseSimple(field(52, 63), ra);
    ParseSimple(field(65, 76), dec);
    // A blank VT gives way to the magnitude in positions 42 to 46.
    if (field(231, 236).find_first_not_of(' ') == std::string_view::npos) {
      ++blank_vt;
      ParseSimple(field(42, 46), mag);
    } else {
      ParseSimple(field(231, 236), mag);
    }
    // The default field written out by hand, so that the expected count does not rest on the code
    // under test.
    if (ra > 0 && ra < 360 && dec > -90 && dec < 90 && mag < 10 && mag != 0) {
      ++expected;
      std::string_view hip = field(9, 14);
      // The number stands right-aligned, and std::from_chars does not skip blanks.
      hip.remove_prefix(hip.find_first_not_of(' '));
      std::uint32_t n = 0;
      std::from_chars(hip.data(), hip.data() + hip.size(), n);
      hip_numbers.push_back(n);
    }
  }
  gzclose(gz);
  // These two numbers pin the data file itself: another excerpt fails here and does not look like
  // a fault of the scan.
  ASSERT_EQ(lines, 9933);
  ASSERT_EQ(blank_vt, 77);

  auto file = OpenedCatalog::Open(path.string());
  ASSERT_TRUE(file->IsGzip());
  const Scanned s = ScanFile(*file, kDefaultField);
  EXPECT_EQ(s.Result.Outcome, ScanResult::Outcome::Completed);
  EXPECT_EQ(s.Result.Count, expected);
  EXPECT_GT(expected, 9000);
  std::vector<std::uint32_t> ids;
  // For a HIP star the packed Id is the number itself, so it can be compared without unpacking.
  for (const TStar& star : s.Stars) ids.push_back(star.Id);
  EXPECT_EQ(ids, hip_numbers) << "each star keeps its HIP number";
}

// ---- gzip: the first scan pipelined, later scans from the access points

std::string Name(const GzipConfig& c) {
  // For SCOPED_TRACE, so that a failure names the configuration it came from.
  return (::testing::Message() << (c.Engine == Inflater::Zlib ? "zlib" : "fast") << ", "
                               << c.Threads << " threads, pieces " << c.Piece)
      .GetString();
}

// Two inflaters, two thread counts and three piece sizes make twelve configurations. 4093 gives
// many small pieces whose edges fall at ever different places of the lines.
std::vector<GzipConfig> GzipConfigs() {
  std::vector<GzipConfig> out;
  for (Inflater inflater : {Inflater::Fast, Inflater::Zlib})
    for (unsigned threads : {1u, 4u})
      for (std::size_t piece : {4093ul, 65536ul, 0ul}) out.push_back({inflater, threads, piece});
  return out;
}

// Members cut in the middle of a line and between a CR and its LF.
std::string GzipInMembers(const Generated& g) {
  // Starts from a third of the text and stays there if no CR LF follows.
  std::size_t cr_lf = g.Text.size() / 3;
  for (std::size_t cr : g.Crs)
    if (cr > cr_lf && cr + 1 < g.Text.size() && g.Text[cr + 1] == '\n') {
      // cr + 1 is the offset of the LF, so the first member ends with the CR and the second begins
      // with its LF.
      cr_lf = cr + 1;
      break;
    }
  const std::size_t mid = g.Text.size() * 2 / 3 + 17;
  // Members written one after another are one valid gzip file, whose text is theirs joined. The
  // middle one is compressed at level 1, so the members are not all made alike.
  return Gzip(g.Text.substr(0, cr_lf)) + Gzip(g.Text.substr(cr_lf, mid - cr_lf), 1) +
         Gzip(g.Text.substr(mid));
}

TEST(GzipScan, FirstAndLaterScansEqualThePlainScan) {
  ScratchDir dir;
  const Generated g = GenerateCatalog(5000, 21);
  auto plain = OpenedCatalog::Open(dir.Write("cat.dat", g.Text));
  const std::string gz_path = dir.Write("cat.dat.gz", GzipInMembers(g));
  const Scanned expected = ScanFile(*plain, kDefaultField);
  ASSERT_GT(expected.Result.Count, 1000);
  for (const GzipConfig& c : GzipConfigs()) {
    SCOPED_TRACE(Name(c));
    // Opened afresh for each configuration, so that the first scan finds no points from the one
    // before.
    auto gz = OpenedCatalog::Open(gz_path);
    const ScanOptions options = GzipOptions(c);
    const Scanned first = ScanFile(*gz, kDefaultField, options);
    EXPECT_EQ(first.Result.Outcome, ScanResult::Outcome::Completed);
    ExpectSameStars(first.Stars, expected.Stars);
    const GzipAccessPoints* points = gz->AccessPoints();
    ASSERT_TRUE(points);
    // The length of the inflated text over all three members, not of the first alone.
    EXPECT_EQ(points->TextSize, g.Text.size());
    if (c.Piece > 0 && c.Piece < 10000) {
      // About 1.7 MB of text with a point every 12279 bytes makes some 140 of them; 50 leaves a
      // wide margin.
      EXPECT_GT(points->Points.size(), 50u);
    }
    for (int again = 0; again < 2; ++again) {
      const Scanned later = ScanFile(*gz, kDefaultField, options);
      EXPECT_EQ(later.Result.Outcome, ScanResult::Outcome::Completed);
      ExpectSameStars(later.Stars, expected.Stars);
      // The same object as after the first scan: a later scan uses the points and does not build
      // new ones.
      EXPECT_EQ(gz->AccessPoints(), points) << "the points are kept";
    }
    // The memory stop at the same star, from the points too.
    const Scanned stopped = ScanFile(*gz, kDefaultField, options, MemoryBudget(302 * kRecordCost));
    EXPECT_EQ(stopped.Result.Outcome, ScanResult::Outcome::OutOfMemory);
    ExpectSameStars(stopped.Stars,
                    std::vector<TStar>(expected.Stars.begin(), expected.Stars.begin() + 300));
  }
}

TEST(GzipScan, PiecesThatBeginAtALineStartOrBetweenCrAndLf) {
  ScratchDir dir;
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    std::string text;
    for (int i = 0; i < 3000; ++i) {
      LineFields f;
      // Runs from 0.05 to 299.95, never 0 and never 360, so all 3000 lines are kept.
      f.ra = Format("%012.8f", 0.1 * i + 0.05);
      text += MakeLine(f) + end;
    }
    // 350 characters and the line end, the same for each line, which lets a piece size be chosen
    // to meet line starts.
    const std::size_t line = 350 + end.size();
    const auto expected = Reference(text, kWidestField);
    ASSERT_EQ(expected.size(), 3000u);
    auto gz = OpenedCatalog::Open(dir.Write("fixed.dat.gz", Gzip(text)));
    // Every piece and point at a line start; with CR LF also every one just before the LF.
    for (std::size_t piece : {12 * line, 12 * line - 1}) {
      SCOPED_TRACE(::testing::Message() << end.size() << " " << piece);
      // Points from the other piece size would make the next scan a later one. Without them the
      // first round is a first scan again, and the second starts from points laid for this size.
      gz->SetAccessPoints(nullptr);
      for (int again = 0; again < 2; ++again)
        ExpectSameStars(ScanFile(*gz, kWidestField, GzipOptions({Inflater::Fast, 4, piece})).Stars,
                        expected);
    }
  }
}

TEST(GzipScan, GeneratedCatalogues) {
  ScratchDir dir;
  struct Kind {
    const char* Catalog;
    const char* Ending;
    int Lines;
  };
  // One catalogue with each kind of end, and enough text for access points at the default spacing,
  // as the scans below run with default options.
  for (const Kind& k : {Kind{"hip", "--lf", 12000}, Kind{"tyc", "--crlf", 40000}}) {
    SCOPED_TRACE(k.Catalog);
    const std::string path = (dir.Path() / k.Catalog).string();
    const std::string command = std::string(SIDERALUX_GEN_CATALOG) + " --catalog " + k.Catalog +
                                " --lines " + std::to_string(k.Lines) + " " + k.Ending + " --out " +
                                path;
    // The generator is a program of its own, run through the shell; a status other than 0 fails
    // the test and shows the command.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string text(std::filesystem::file_size(path), '\0');
    std::ifstream(path, std::ios::binary)
        .read(text.data(), static_cast<std::streamsize>(text.size()));
    auto plain = OpenedCatalog::Open(path);
    auto gz = OpenedCatalog::Open(dir.Write(std::string(k.Catalog) + ".gz", Gzip(text)));
    const Scanned expected = ScanFile(*plain, kWidestField);
    ASSERT_GT(expected.Result.Count, k.Lines / 2);
    ExpectSameStars(ScanFile(*gz, kWidestField).Stars, expected.Stars);
    ASSERT_TRUE(gz->AccessPoints());
    // At least one point for each full stretch of the default spacing in the text.
    EXPECT_GE(gz->AccessPoints()->Points.size(), text.size() / kAccessPointSpacing);
    ExpectSameStars(ScanFile(*gz, kWidestField).Stars, expected.Stars);
  }
}

TEST(GzipScan, RealHipparcosExcerptFromThePointsToo) {
  const std::filesystem::path path =
      std::filesystem::path(SIDERALUX_SHARED_DATA) / "hip_main_bright.dat.gz";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not there";
  // The reference: the line-by-line scan of the text zlib inflates.
  TStarList reference;
  reference.BeginStarList();
  // zlib is named here so that the expected stars do not come from the fast inflater, which half
  // of the configurations put to the test.
  GzipSource source(FileSource::Open(path.string()), path.string(), Inflater::Zlib);
  const ScanResult r = ScanCatalogSource(source, kWidestField, reference, kPlenty);
  ASSERT_GT(r.Count, 9000);
  const std::vector<TStar> expected = Stars(reference);
  for (const GzipConfig& c : GzipConfigs()) {
    SCOPED_TRACE(Name(c));
    auto gz = OpenedCatalog::Open(path.string());
    ExpectSameStars(ScanFile(*gz, kWidestField, GzipOptions(c)).Stars, expected);
    ASSERT_TRUE(gz->AccessPoints());
    ExpectSameStars(ScanFile(*gz, kWidestField, GzipOptions(c)).Stars, expected);
  }
}

TEST(GzipScan, CtrlZEndsTheTextInEveryPiece) {
  ScratchDir dir;
  Generated g = GenerateCatalog(2000, 22);
  const std::size_t at = g.Text.size() / 2 + 100;
  g.Text.insert(at, "\x1a");
  g.Text += g.Text.substr(0, 10000);
  // Stops at the Ctrl-Z, so the stretch appended after it adds no star here and must add none to
  // the scans.
  const auto expected = Reference(g.Text, kWidestField);
  const std::string path = dir.Write("eof.dat.gz", Gzip(g.Text));
  for (const GzipConfig& c : GzipConfigs()) {
    SCOPED_TRACE(Name(c));
    auto gz = OpenedCatalog::Open(path);
    // Whether a scan that a Ctrl-Z ended leaves points is not asked; the second scan has to give
    // the same stars either way.
    for (int again = 0; again < 2; ++again) {
      const Scanned s = ScanFile(*gz, kWidestField, GzipOptions(c));
      EXPECT_EQ(s.Result.Outcome, ScanResult::Outcome::Completed);
      ExpectSameStars(s.Stars, expected);
    }
  }
  // A Ctrl-Z in a line that runs from one piece far into the next.
  std::string text = MakeLine({}) + "\r\n" + std::string(20000, 'x') + "\x1a" + MakeLine({});
  auto gz = OpenedCatalog::Open(dir.Write("long.dat.gz", Gzip(text)));
  // The Ctrl-Z stands at 352 + 20000 = 20352, four pieces of 4096 after the one its line began in.
  // The made line behind it would be a star too many.
  const Scanned s = ScanFile(*gz, kWidestField, Pieces(3, 4096));
  ExpectSameStars(s.Stars, Reference(text, kWidestField));
}

TEST(GzipScan, AChangedFileDropsThePoints) {
  ScratchDir dir;
  const Generated a = GenerateCatalog(3000, 23), b = GenerateCatalog(2000, 24);
  // Stored blocks (level 0): the same text length gives the same file size.
  const std::string path = dir.Write("change.dat.gz", Gzip(a.Text, 0));
  auto gz = OpenedCatalog::Open(path);
  const ScanOptions options = GzipOptions({Inflater::Fast, 4, 8192});
  ExpectSameStars(ScanFile(*gz, kDefaultField, options).Stars, Reference(a.Text, kDefaultField));
  ASSERT_TRUE(gz->AccessPoints());

  // Rewritten in place (the descriptor stays on the same file) with other text.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << Gzip(b.Text);
  // The object was opened on the old contents and has points for them. Used on the new file they
  // would give wrong text, so the scan has to notice the change and start over.
  ExpectSameStars(ScanFile(*gz, kDefaultField, options).Stars, Reference(b.Text, kDefaultField));
  ASSERT_TRUE(gz->AccessPoints());
  EXPECT_EQ(gz->AccessPoints()->TextSize, b.Text.size());

  // The same size, only the modification time tells.
  std::string c = a.Text;
  // Swapping one character for another keeps the length of the text, and with stored blocks that
  // of the file too.
  for (std::size_t i = 0; i < c.size(); ++i)
    if (c[i] == '+') c[i] = '-';  // every declination in the other hemisphere
  ASSERT_NE(Reference(c, kDefaultField).size(), 0u);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << Gzip(a.Text, 0);
  // Its stars are not looked at: it only brings back the points for a, after the scan of b
  // replaced them.
  ScanFile(*gz, kDefaultField, options);  // points for a
  const std::int64_t made = gz->AccessPoints()->ModifiedNs;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << Gzip(c, 0);
  // If the sizes differed, the size alone would give the change away and the test would prove
  // nothing about the time.
  ASSERT_EQ(std::filesystem::file_size(path), gz->AccessPoints()->FileSize);
  // The access time is left alone. The modification time is set to five seconds past the one in
  // the points, because two quick writes could otherwise carry the same time.
  const timespec times[2] = {{0, UTIME_OMIT}, {made / 1'000'000'000 + 5, 0}};
  ASSERT_EQ(::futimens(gz->Fd(), times), 0);
  ExpectSameStars(ScanFile(*gz, kDefaultField, options).Stars, Reference(c, kDefaultField));
}

// `text` compressed with a header comment of `comment` characters: the way to give two texts
// the same compressed size.
std::string GzipWithComment(std::string_view text, std::size_t comment) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own.
  if (deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // zlib keeps only a pointer to the comment and reads it up to a zero byte, so the string has to
  // live until deflate has written the header.
  std::string words(comment, 'c');
  gz_header header{};
  header.comment = reinterpret_cast<Bytef*>(words.data());
  if (deflateSetHeader(&z, &header) != Z_OK) throw std::runtime_error("deflateSetHeader");
  // Z_FINISH in a single call returns Z_STREAM_END only if the whole output fits, hence the bound
  // with room on top for the comment.
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + comment + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  // Cuts the buffer to what was written.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(GzipScan, AFileCopiedOverInPlaceWithItsTimesDropsThePoints) {
  // cp -p over the catalogue: the same file, the same size, the modification time put back; only
  // the change time tells.
  ScratchDir dir;
  const std::string a = GenerateCatalog(3000, 26).Text;
  std::string b = a;
  for (char& c : b)
    if (c == '+') c = '-';  // every declination in the other hemisphere
  // A comment of n characters adds n + 1 bytes, with its zero byte. For sizes of 100 and 97
  // `longer` is 101, and comments of 0 and 3 characters bring both files to 101.
  const std::size_t longer = std::max(Gzip(a).size(), Gzip(b).size()) + 1;
  const std::string gz_a = GzipWithComment(a, longer - Gzip(a).size() - 1);
  const std::string gz_b = GzipWithComment(b, longer - Gzip(b).size() - 1);
  // Holds only while Gzip compresses as GzipWithComment does, apart from the comment, so it is
  // checked before anything is built on it.
  ASSERT_EQ(gz_a.size(), gz_b.size());
  const auto expected_b = Reference(b, kDefaultField);
  ASSERT_NE(expected_b.size(), 0u);
  for (const GzipConfig& c : GzipConfigs()) {
    SCOPED_TRACE(Name(c));
    const std::string path = dir.Write("copied.dat.gz", gz_a);
    auto gz = OpenedCatalog::Open(path);
    const ScanOptions options = GzipOptions(c);
    ExpectSameStars(ScanFile(*gz, kDefaultField, options).Stars, Reference(a, kDefaultField));
    ASSERT_TRUE(gz->AccessPoints());
    struct stat made {};
    ASSERT_EQ(::fstat(gz->Fd(), &made), 0);
    struct stat now {};
    do {  // until the file system's clock has moved on from the first write
      // Truncates and rewrites the same file, so the descriptor that gz holds sees the new
      // contents.
      std::ofstream(path, std::ios::binary | std::ios::trunc) << gz_b;
      // Puts both times back to the nanosecond. The change time cannot be set in this way: the
      // kernel moves it on with every write and with this call too.
      const timespec times[2] = {made.st_atim, made.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
      ASSERT_EQ(::fstat(gz->Fd(), &now), 0);
      // File times advance in steps of the kernel's clock, so a quick rewrite may get the same
      // change time as the first file. Then there is nothing to tell the two apart, and the write
      // is tried again.
      if (now.st_ctim.tv_sec == made.st_ctim.tv_sec && now.st_ctim.tv_nsec == made.st_ctim.tv_nsec)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      else
        break;
    } while (true);
    // Same file, same size, same modification time: what remains for the scan to notice is the
    // change time.
    ASSERT_EQ(now.st_ino, made.st_ino);
    ASSERT_EQ(now.st_size, made.st_size);
    ASSERT_EQ(now.st_mtim.tv_nsec, made.st_mtim.tv_nsec);
    const Scanned later = ScanFile(*gz, kDefaultField, options);
    EXPECT_EQ(later.Result.Outcome, ScanResult::Outcome::Completed);
    ExpectSameStars(later.Stars, expected_b);
  }
}

TEST(GzipScan, CorruptionIsAReadErrorAndLeavesNoPoints) {
  ScratchDir dir;
  const Generated g = GenerateCatalog(3000, 25);
  const std::string gz = Gzip(g.Text);
  std::string bad_crc = gz;
  // A gzip file ends with four bytes of CRC and four of length, so the sixth byte from the end
  // belongs to the CRC. The text still inflates whole, and the error shows only at its end.
  bad_crc[gz.size() - 6] = static_cast<char>(bad_crc[gz.size() - 6] ^ 0x40);
  std::string bad_data = gz;
  // Changes bits halfway through the compressed data, where a decoder may fail at once or go on
  // with wrong text until the CRC.
  bad_data[gz.size() / 2] = static_cast<char>(bad_data[gz.size() / 2] ^ 0x11);
  // The third file loses five of the eight trailer bytes: the text is complete, but nothing is
  // left to check it against.
  const std::pair<const char*, std::string> files[] = {
      {"crc.dat.gz", bad_crc},
      {"data.dat.gz", bad_data},
      {"cut.dat.gz", gz.substr(0, gz.size() - 5)},
  };
  for (const auto& [name, bytes] : files) {
    const std::string path = dir.Write(name, bytes);
    for (const GzipConfig& c : GzipConfigs()) {
      SCOPED_TRACE(::testing::Message() << name << " " << Name(c));
      auto file = OpenedCatalog::Open(path);
      TStarList list;
      list.BeginStarList();
      try {
        ScanCatalogStars(*file, kDefaultField, list, kPlenty, {}, GzipOptions(c));
        ADD_FAILURE() << "no IoError";
      } catch (const IoError& e) {
        EXPECT_EQ(e.Errno, EIO);
        EXPECT_EQ(e.Path, path);
      }
      // Points may have been gathered before the error was met; none may stay, or the next scan
      // would start from a file that failed its check.
      EXPECT_FALSE(file->AccessPoints());
    }
  }
}

TEST(GzipScan, LaterScansFailCleanlyWhenTheFileChangesWhileRead) {
  ScratchDir dir;
  const Generated g = GenerateCatalog(3000, 26);
  const std::string path = dir.Write("changing.dat.gz", Gzip(g.Text));
  // One change takes away data that the points refer to; the other leaves the old data as it was
  // and only adds a member behind it.
  const std::function<void()> changes[] = {
      [&] { std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2); },
      [&] { std::ofstream(path, std::ios::app) << Gzip("more\r\n"); },
  };
  for (const auto& change : changes) {
    // Undoes what the change before did to the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << Gzip(g.Text);
    auto file = OpenedCatalog::Open(path);
    ScanOptions options = GzipOptions({Inflater::Fast, 4, 4096});
    // A complete scan without a stop check, so that the one that meets the change starts from
    // points.
    ScanFile(*file, kDefaultField, options);
    ASSERT_TRUE(file->AccessPoints());
    auto calls = std::make_shared<int>(0);
    options.Stop = [&change, calls] {
      // The third call comes while the scan is under way, after it has accepted the points for the
      // file as it was.
      if (++*calls == 3) change();
      return false;
    };
    TStarList list;
    list.BeginStarList();
    EXPECT_THROW(ScanCatalogStars(*file, kDefaultField, list, kPlenty, {}, options), IoError);
  }
}

TEST(GzipScan, ThreadsThatCannotStartChangeNothing) {
  ScratchDir dir;
  const Generated g = GenerateCatalog(4000, 27);
  const std::string path = dir.Write("threads.dat.gz", Gzip(g.Text));
  const auto expected = Reference(g.Text, kDefaultField);
  for (unsigned allowed : {0u, 1u}) {
    SCOPED_TRACE(allowed);
    // Stays in force for both scans below, the first and the one from the points.
    const ThreadStartLimitForTesting limit(allowed);
    auto gz = OpenedCatalog::Open(path);
    // Asks for eight threads, far more than the limit lets start.
    const ScanOptions options = GzipOptions({Inflater::Fast, 8, 8192});
    ExpectSameStars(ScanFile(*gz, kDefaultField, options).Stars, expected);
    ASSERT_TRUE(gz->AccessPoints());
    ExpectSameStars(ScanFile(*gz, kDefaultField, options).Stars, expected);
  }
}

TEST(GzipScan, AStopRequestEndsALaterScan) {
  ScratchDir dir;
  const Generated g = GenerateCatalog(4000, 28);
  auto gz = OpenedCatalog::Open(dir.Write("stop.dat.gz", Gzip(g.Text)));
  // A whole scan first: it gives the full count and leaves the points, so that the stopped scans
  // below are later ones.
  const std::int64_t all =
      ScanFile(*gz, kDefaultField, GzipOptions({Inflater::Fast, 4, 4096})).Result.Count;
  ASSERT_TRUE(gz->AccessPoints());
  for (unsigned threads : {1u, 4u}) {
    for (int n : {1, 2, 5}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, call " << n);
      ScanOptions options = GzipOptions({Inflater::Fast, threads, 4096});
      const StopOnCall stop{n};
      options.Stop = stop;
      const Scanned s = ScanFile(*gz, kDefaultField, options);
      EXPECT_EQ(s.Result.Outcome, ScanResult::Outcome::Stopped);
      // Fewer than the full count shows that the scan broke off and did not just change its
      // outcome at the end.
      EXPECT_LT(s.Result.Count, all);
      EXPECT_EQ(*stop.Calls, n) << "asked again after it said yes";
    }
  }
}

}  // namespace
}  // namespace slx
