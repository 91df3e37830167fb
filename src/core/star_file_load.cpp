#include "core/star_file_load.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/io_error.h"
#include "core/ordered_pieces.h"
#include "core/star_file_format.h"
#include "core/worker_pool.h"

namespace slx {
namespace {

// Records per unit of work: one read of 573,440 bytes, large enough that a system call costs
// nothing next to decoding the bytes, small enough to stay in a core's cache.
constexpr std::size_t kUnitRecords = 2048;
constexpr std::size_t kUnitBytes = kUnitRecords * kBlockSize;
// Decoding is bound by memory: more decoders than this only take buffers.
constexpr unsigned kMaxDecoders = 16;

unsigned DecoderCount() { return std::min(UsableCpuCount() - 1, kMaxDecoders); }

bool StopAsked(const StopCheck& stop) { return stop && stop(); }

// Reads until `n` bytes or the end of the source; fewer only at the end.
std::size_t ReadFull(ByteSource& source, std::uint8_t* buf, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const std::size_t r = source.Read(buf + got, n - got);
    if (r == 0) break;
    got += r;
  }
  return got;
}

TStarList::Chunk DecodeUnit(const std::uint8_t* bytes, std::size_t len) {
  TStarList::Chunk chunk;
  chunk.reserve((len + kBlockSize - 1) / kBlockSize);
  for (std::size_t at = 0; at < len; at += kBlockSize)
    chunk.push_back(DecodeBlock({bytes + at, std::min(kBlockSize, len - at)}));
  return chunk;
}

// A unit of bytes read and the chunk it decodes into.
struct Unit {
  std::vector<std::uint8_t> Bytes;
  std::size_t Len = 0;
  TStarList::Chunk Chunk;
};

ReadResult ReadStream(ByteSource& source, FieldOfView& fov, TStarList& list,
                      const MemoryBudget& budget, const StopCheck& stop) {
  ReadResult result;
  std::array<std::uint8_t, kHeaderSize> header{};
  if (StopAsked(stop)) return {ReadOutcome::Stopped, 0};
  const std::size_t header_len = ReadFull(source, header.data(), kHeaderSize);
  ApplyHeaderBytes(fov, {header.data(), header_len});
  if (header_len < kHeaderSize) return result;

  // The memory test before each record, made for all of them at once: the list does not change
  // while the file is read.
  const std::uint64_t allowed = budget.RecordsThatFit(list.RecordsHeld());
  // The first unit is decoded at once by this thread; from the second on, worker threads decode
  // while this one reads on. A file of one unit starts no thread, and when no thread can be
  // started this thread decodes every unit itself.
  const unsigned decoders = DecoderCount();
  OrderedPieces<Unit> units(2 * std::size_t{decoders} + 1,
                            [](std::uint64_t, Unit& unit, NoPieceLocal&) {
                              unit.Chunk = DecodeUnit(unit.Bytes.data(), unit.Len);
                            });
  std::vector<TStarList::Chunk> chunks;
  const auto take_next = [&] {
    Unit& unit = *units.Next();
    chunks.push_back(std::move(unit.Chunk));
    unit.Chunk = {};
    units.Done();
  };
  std::uint64_t records = 0;
  std::uint64_t submitted = 0;
  for (;;) {
    if (StopAsked(stop)) return {ReadOutcome::Stopped, 0};
    while (submitted - units.Used() >= units.Ring()) take_next();
    Unit& unit = units.SlotOf(submitted);
    if (unit.Bytes.empty()) unit.Bytes.resize(kUnitBytes);
    const std::size_t len = ReadFull(source, unit.Bytes.data(), kUnitBytes);
    const std::size_t in_unit = (len + kBlockSize - 1) / kBlockSize;
    const bool at_end = len < kUnitBytes;
    std::size_t take = in_unit;
    if (records + in_unit > allowed) {  // a record is there that may not be obtained
      take = static_cast<std::size_t>(allowed - records);
      result.Outcome = ReadOutcome::OutOfMemory;
    }
    if (take > 0) {
      unit.Len = std::min(len, take * kBlockSize);
      ++submitted;
      if (submitted == 2) units.StartWorkers(decoders);
      units.Publish(submitted);
      if (units.Workers() == 0) take_next();
    }
    records += take;
    if (at_end || result.Outcome == ReadOutcome::OutOfMemory) break;
    if (records == allowed) {  // no room for one more: stop if the file holds one more
      std::uint8_t probe;
      if (ReadFull(source, &probe, 1) > 0) result.Outcome = ReadOutcome::OutOfMemory;
      break;
    }
  }
  units.Finish();
  while (units.Used() < submitted) take_next();
  units.Stop();
  list.AppendChunks(std::move(chunks));
  result.Records = records;
  return result;
}

// pread until `n` bytes or the end of the file: 0, or the errno of a failed read.
int PreadFull(int fd, std::uint8_t* buf, std::size_t n, std::uint64_t offset, std::size_t& got) {
  got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, buf + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return 0;
}

// A regular file of `size` bytes: the pieces are read and decoded by all threads at once (the
// calling one too, so no started worker is needed), each piece with its own pread, and appended
// in order. A file that turns out shorter than its size (cut while it is read) ends at the first
// piece that came back short, as a stream would.
ReadResult ReadRegularFile(int fd, const std::string& path, std::uint64_t size, FieldOfView& fov,
                           TStarList& list, const MemoryBudget& budget, const StopCheck& stop) {
  ReadResult result;
  std::array<std::uint8_t, kHeaderSize> header{};
  std::size_t header_len = 0;
  if (StopAsked(stop)) return {ReadOutcome::Stopped, 0};
  if (const int err = PreadFull(fd, header.data(), kHeaderSize, 0, header_len); err != 0)
    ThrowIoError(err, path, "cannot read");
  ApplyHeaderBytes(fov, {header.data(), header_len});
  if (header_len < kHeaderSize) return result;

  const std::uint64_t body = size > kHeaderSize ? size - kHeaderSize : 0;
  const std::uint64_t in_file = (body + kBlockSize - 1) / kBlockSize;
  // The memory test before each record, made for all of them at once: the list does not change
  // while the file is read.
  const std::uint64_t allowed = budget.RecordsThatFit(list.RecordsHeld());
  const std::uint64_t take = std::min(in_file, allowed);
  if (in_file > allowed) result.Outcome = ReadOutcome::OutOfMemory;

  struct Piece {
    TStarList::Chunk Chunk;
    std::size_t Expected = 0;
    std::size_t Got = 0;
  };
  struct Buffer {
    Buffer() : Bytes(kUnitBytes) {}
    std::vector<std::uint8_t> Bytes;
  };
  const auto count = static_cast<std::size_t>((take + kUnitRecords - 1) / kUnitRecords);
  const unsigned decoders = std::min<unsigned>(DecoderCount(), static_cast<unsigned>(count));
  OrderedPieces<Piece, Buffer> pieces(
      2 * std::size_t{decoders} + 2, [&](std::uint64_t k, Piece& piece, Buffer& buf) {
        const std::uint64_t first = k * kUnitRecords;
        const std::uint64_t offset = kHeaderSize + first * kBlockSize;
        piece.Expected = static_cast<std::size_t>(std::min<std::uint64_t>(
            std::min<std::uint64_t>(kUnitRecords, take - first) * kBlockSize, size - offset));
        if (const int err = PreadFull(fd, buf.Bytes.data(), piece.Expected, offset, piece.Got);
            err != 0)
          ThrowIoError(err, path, "cannot read");
        piece.Chunk = DecodeUnit(buf.Bytes.data(), piece.Got);
      });
  pieces.Publish(count);
  pieces.Finish();
  pieces.StartWorkers(decoders);

  std::vector<TStarList::Chunk> chunks;
  chunks.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    Piece* const piece = pieces.Next(stop);
    if (!piece) return {ReadOutcome::Stopped, 0};
    result.Records += piece->Chunk.size();
    chunks.push_back(std::move(piece->Chunk));
    piece->Chunk = {};
    const bool short_piece = piece->Got < piece->Expected;
    pieces.Done();
    if (short_piece) {  // the file ended early: nothing more to obtain
      result.Outcome = ReadOutcome::Completed;
      break;
    }
  }
  pieces.Stop();
  list.AppendChunks(std::move(chunks));
  return result;
}

// Runs `read` with the budget lowered, under ulimit -v or -d, to what may still be mapped, as the
// catalogue scan does. A mapping refused all the same is the memory stop, not the end of the run:
// the list is then as it was.
template <class Read>
ReadResult ReadWithin(TStarList& list, const MemoryBudget& given, Read read) {
  if (!list.HasHeader()) throw std::logic_error("ReadStarFile needs a list header");
  const MemoryBudget within = given.Within(MappableBytes(), list.RecordsHeld());
  try {
    return read(within);
  } catch (const OperationStopped&) {
    return {ReadOutcome::Stopped, 0};
  } catch (const std::bad_alloc&) {
    return {ReadOutcome::OutOfMemory, 0};
  }
}

}  // namespace

UniqueFd OpenStarFile(const std::string& path) { return OpenRegularFile(path); }

ReadResult ReadStarFile(ByteSource& source, FieldOfView& fov, TStarList& list,
                        const MemoryBudget& budget, const StopCheck& stop) {
  return ReadWithin(list, budget, [&](const MemoryBudget& within) {
    return ReadStream(source, fov, list, within, stop);
  });
}

ReadResult ReadStarFile(const UniqueFd& file, const std::string& path, FieldOfView& fov,
                        TStarList& list, const MemoryBudget& budget, const StopCheck& stop) {
  return ReadWithin(list, budget, [&](const MemoryBudget& within) {
    struct stat st {};
    if (::fstat(file.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uint64_t>(st.st_size) >= kHeaderSize + 2 * kUnitBytes)
      return ReadRegularFile(file.Get(), path, static_cast<std::uint64_t>(st.st_size), fov, list,
                             within, stop);
    FileSource source(file.Get(), 0, path);
    source.SetStopCheck(stop);
    return ReadStream(source, fov, list, within, stop);
  });
}

ReadResult ReadStarFile(const std::string& path, FieldOfView& fov, TStarList& list,
                        const MemoryBudget& budget, const StopCheck& stop) {
  const UniqueFd file = OpenStarFile(path);
  return ReadStarFile(file, path, fov, list, budget, stop);
}

}  // namespace slx
