// The star list: the records a scan or a load keeps, in the order they were appended.
//
// The list is kept as a sequence of fixed-capacity chunks, so growing it never copies the records
// already held (a million stars stay within a few bytes of their own size) and a parallel scan can
// hand over whole chunks in catalogue order without copying.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace slx {

using ReservedBytes = std::array<std::uint8_t, 256>;

// Which magnitude of its line a scanned star carries; a loaded star's is not known.
enum class MagnitudeBand : std::uint8_t {
  Unknown,
  VT,  // the Tycho photometry's, positions 231-236
  V,   // Johnson V, positions 42-46, where VT gave 0
};

// One star. The four reals are doubles: a star file's 6-byte reals carry 40 significant bits,
// more than a float holds.
struct TStar {
  double RA = 0;        // right ascension, degrees
  double Dec = 0;       // declination, degrees
  double Parallax = 0;  // as the catalogue gives it
  double Magnitude = 0;
  // The catalogue identifier of the line the star was kept from (PackedCatalogId); 0 when it has
  // none, as every star loaded from a star data file (the file does not carry it).
  std::uint32_t Id = 0;
  MagnitudeBand Band = MagnitudeBand::Unknown;  // kept beside Id, in memory only
  // The 256 bytes carried through star data files; null iff they are all zero (a scanned star).
  std::unique_ptr<ReservedBytes> Reserved;

  TStar() = default;
  TStar(double ra, double dec, double parallax, double magnitude)
      : RA(ra), Dec(dec), Parallax(parallax), Magnitude(magnitude) {}
  TStar(TStar&&) noexcept = default;
  TStar& operator=(TStar&&) noexcept = default;
  TStar(const TStar& other);
  TStar& operator=(const TStar& other);
};

// What the list holds. A header stands at the head while a scan or a load builds the list.
// Storage for the list's chunks. A chunk-sized request is cut from 2 MiB blocks that the kernel
// may back with one huge page each, so keeping a million stars costs a few dozen page faults
// instead of ten thousand; a block goes back to the system when its last chunk is freed. Small
// requests go to operator new. Thread-safe: a chunk may be freed on another thread.
void* AllocateChunkBytes(std::size_t bytes);
void FreeChunkBytes(void* p, std::size_t bytes) noexcept;

template <typename T>
struct ChunkAllocator {
  using value_type = T;
  ChunkAllocator() = default;
  template <typename U>
  ChunkAllocator(const ChunkAllocator<U>& /*other*/) noexcept {}  // NOLINT: rebinding converts
  T* allocate(std::size_t n) { return static_cast<T*>(AllocateChunkBytes(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { FreeChunkBytes(p, n * sizeof(T)); }
  friend bool operator==(const ChunkAllocator&, const ChunkAllocator&) { return true; }
};

enum class ListState {
  Empty,       // nothing held
  HeaderOnly,  // BeginStarList done, nothing appended yet
  Building,    // header followed by appended records
  Stars,       // DropListHeader done: the records alone (possibly none)
};

class TStarList {
 public:
  static constexpr std::size_t kChunkCapacity = 4096;
  using Chunk = std::vector<TStar, ChunkAllocator<TStar>>;  // capacity reserved up front

  TStarList() = default;
  TStarList(const TStarList&) = delete;
  TStarList& operator=(const TStarList&) = delete;
  // The list moved from is left empty.
  TStarList(TStarList&& other) noexcept;
  TStarList& operator=(TStarList&& other) noexcept;

  ListState State() const { return state_; }
  bool HasHeader() const {
    return state_ == ListState::HeaderOnly || state_ == ListState::Building;
  }
  // Records appended, the header not included.
  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  // Records that count against the memory budget: the header too while it stands.
  std::size_t RecordsHeld() const { return size_ + (HasHeader() ? 1 : 0); }

  // Releases whatever is held and places a fresh header: state HeaderOnly.
  void BeginStarList();
  // Appends after the last record. Needs a header (HeaderOnly or Building): state Building.
  void AppendStar(TStar star);
  // Moves every record of `pieces` to the end, in order, without copying (parallel scan).
  void AppendChunks(std::vector<Chunk>&& pieces);
  // Moves every record out, in order: the list keeps its header and counts none.
  std::vector<Chunk> TakeChunks();
  // Cuts `pieces` down to their first `n` stars (a parallel scan's memory stop inside a piece).
  static void KeepFirstStars(std::vector<Chunk>& pieces, std::int64_t n);
  // Releases the header: state Stars, the records alone. Needs a header.
  void DropListHeader();
  // Releases every record and the header: state Empty.
  void FreeStarList();

  // Names what the list holds, for keeping what was made from it: no two lists of one process,
  // nor one list before and after a change of its records, have the same version. 0 while a
  // header stands (the records are being appended).
  std::uint64_t Version() const { return HasHeader() ? 0 : version_; }

  // Walks the records in list order: fn(const TStar&).
  template <typename Fn>
  void ForEach(Fn&& fn) const {
    for (const Chunk& chunk : chunks_)
      for (const TStar& star : chunk) fn(star);
  }
  const std::vector<Chunk>& Chunks() const { return chunks_; }

 private:
  std::vector<Chunk> chunks_;
  std::size_t size_ = 0;
  ListState state_ = ListState::Empty;
  std::uint64_t version_ = NewVersion();

  static std::uint64_t NewVersion();
};

}  // namespace slx
