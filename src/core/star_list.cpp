#include "core/star_list.h"

#include <sys/mman.h>

#include <atomic>
#include <cassert>
#include <cstdint>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

namespace slx {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{2} << 20;
// The block's count of live chunks sits in its first cache line.
constexpr std::size_t kBlockHeader = 64;
constexpr std::size_t kChunkAlign = 64;
// Below this a request is no chunk of stars worth a block's page.
constexpr std::size_t kSmallestBlockRequest = std::size_t{16} << 10;

struct BlockHeader {
  std::atomic<std::size_t> Live;  // chunks cut from the block, plus one while it is the current
};

bool FromBlock(std::size_t bytes) {
  return bytes >= kSmallestBlockRequest && bytes <= kBlockBytes - kBlockHeader;
}

BlockHeader* HeaderOf(void* p) {
  const std::size_t into_block = reinterpret_cast<std::uintptr_t>(p) & (kBlockBytes - 1);
  return reinterpret_cast<BlockHeader*>(static_cast<char*>(p) - into_block);
}

void ReleaseBlock(BlockHeader* block) noexcept {
  if (block->Live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    block->~BlockHeader();
    ::munmap(block, kBlockBytes);
  }
}

// A block aligned to its size, so the kernel can map it with one huge page.
BlockHeader* MapBlock() {
  void* const raw =
      ::mmap(nullptr, 2 * kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  char* const base = static_cast<char*>(raw);
  const std::size_t lead =
      (kBlockBytes - (reinterpret_cast<std::uintptr_t>(raw) & (kBlockBytes - 1))) &
      (kBlockBytes - 1);
  if (lead > 0) ::munmap(base, lead);
  char* const block = base + lead;
  if (lead < kBlockBytes) ::munmap(block + kBlockBytes, kBlockBytes - lead);
  ::madvise(block, kBlockBytes, MADV_HUGEPAGE);  // advice only: without it the block still works
  return new (block) BlockHeader{1};
}

class BlockArena {
 public:
  void* Allocate(std::size_t bytes) {
    bytes = (bytes + kChunkAlign - 1) & ~(kChunkAlign - 1);
    {
      std::lock_guard lock(mutex_);
      if (void* p = Cut(bytes)) return p;
      if (spare_) return CutFrom(std::exchange(spare_, nullptr), bytes);
    }
    // The kernel zeroes a fresh block's huge page on its first touch, which can take
    // milliseconds: done outside the lock, so that the other threads go on cutting meanwhile.
    BlockHeader* const fresh = MapBlock();
    std::lock_guard lock(mutex_);
    if (void* p = Cut(bytes)) {  // another thread put a fresh block in place meanwhile
      if (spare_) {
        ReleaseBlock(fresh);
      } else {
        spare_ = fresh;
      }
      return p;
    }
    return CutFrom(fresh, bytes);
  }

 private:
  // A piece of the current block, or null when it has no room. Needs the lock.
  void* Cut(std::size_t bytes) {
    if (!current_) return nullptr;
    // Every chunk of the current block has been freed: cut from its start again.
    if (current_->Live.load(std::memory_order_acquire) == 1) used_ = kBlockHeader;
    if (used_ + bytes > kBlockBytes) return nullptr;
    current_->Live.fetch_add(1, std::memory_order_relaxed);
    void* const p = reinterpret_cast<std::uint8_t*>(current_) + used_;
    used_ += bytes;
    return p;
  }
  // Makes `fresh` the current block and cuts from it. Needs the lock.
  void* CutFrom(BlockHeader* fresh, std::size_t bytes) {
    if (current_) ReleaseBlock(current_);
    current_ = fresh;
    used_ = kBlockHeader;
    return Cut(bytes);
  }

  std::mutex mutex_;
  BlockHeader* current_ = nullptr;  // kept for the life of the program
  BlockHeader* spare_ = nullptr;    // a block mapped in a race, used next
  std::size_t used_ = 0;
};

BlockArena& Arena() {
  static BlockArena* const arena = new BlockArena;  // never destroyed: chunks may outlive statics
  return *arena;
}

}  // namespace

void* AllocateChunkBytes(std::size_t bytes) {
  if (!FromBlock(bytes)) return ::operator new(bytes);
  return Arena().Allocate(bytes);
}

void FreeChunkBytes(void* p, std::size_t bytes) noexcept {
  if (!FromBlock(bytes)) {
    ::operator delete(p);
    return;
  }
  ReleaseBlock(HeaderOf(p));
}

TStar::TStar(const TStar& other)
    : RA(other.RA),
      Dec(other.Dec),
      Parallax(other.Parallax),
      Magnitude(other.Magnitude),
      Id(other.Id),
      Band(other.Band),
      Reserved(other.Reserved ? std::make_unique<ReservedBytes>(*other.Reserved) : nullptr) {}

TStar& TStar::operator=(const TStar& other) {
  if (this != &other) *this = TStar(other);
  return *this;
}

std::uint64_t TStarList::NewVersion() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

TStarList::TStarList(TStarList&& other) noexcept
    : chunks_(std::move(other.chunks_)),
      size_(std::exchange(other.size_, 0)),
      state_(std::exchange(other.state_, ListState::Empty)),
      version_(std::exchange(other.version_, NewVersion())) {
  other.chunks_.clear();
}

TStarList& TStarList::operator=(TStarList&& other) noexcept {
  if (this != &other) {
    chunks_ = std::move(other.chunks_);
    other.chunks_.clear();
    size_ = std::exchange(other.size_, 0);
    state_ = std::exchange(other.state_, ListState::Empty);
    version_ = std::exchange(other.version_, NewVersion());
  }
  return *this;
}

void TStarList::BeginStarList() {
  FreeStarList();
  state_ = ListState::HeaderOnly;
}

void TStarList::AppendStar(TStar star) {
  if (!HasHeader()) throw std::logic_error("AppendStar without a list header");
  if (chunks_.empty() || chunks_.back().size() == chunks_.back().capacity()) {
    chunks_.emplace_back();
    chunks_.back().reserve(kChunkCapacity);
  }
  chunks_.back().push_back(std::move(star));
  ++size_;
  state_ = ListState::Building;
}

void TStarList::AppendChunks(std::vector<Chunk>&& pieces) {
  if (!HasHeader()) throw std::logic_error("AppendChunks without a list header");
  for (Chunk& piece : pieces) {
    if (piece.empty()) continue;
    size_ += piece.size();
    chunks_.push_back(std::move(piece));
    state_ = ListState::Building;
  }
  pieces.clear();
}

std::vector<TStarList::Chunk> TStarList::TakeChunks() {
  size_ = 0;
  return std::exchange(chunks_, {});
}

void TStarList::DropListHeader() {
  if (!HasHeader()) throw std::logic_error("DropListHeader without a list header");
  state_ = ListState::Stars;
  version_ = NewVersion();
}

void TStarList::FreeStarList() {
  std::vector<Chunk>().swap(chunks_);
  size_ = 0;
  state_ = ListState::Empty;
  version_ = NewVersion();
}

void TStarList::KeepFirstStars(std::vector<Chunk>& pieces, std::int64_t n) {
  std::size_t keep = 0;
  for (Chunk& chunk : pieces) {
    const auto size = static_cast<std::int64_t>(chunk.size());
    if (n >= size) {
      n -= size;
      ++keep;
      continue;
    }
    chunk.erase(chunk.begin() + n, chunk.end());
    if (n > 0) ++keep;
    break;
  }
  pieces.resize(keep);
}

}  // namespace slx
