#include "core/star_list.h"

#include <cassert>
#include <stdexcept>

namespace slx {

TStar::TStar(const TStar& other)
    : RA(other.RA),
      Dec(other.Dec),
      Parallax(other.Parallax),
      Magnitude(other.Magnitude),
      Reserved(other.Reserved ? std::make_unique<ReservedBytes>(*other.Reserved) : nullptr) {}

TStar& TStar::operator=(const TStar& other) {
  if (this != &other) *this = TStar(other);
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

void TStarList::DropListHeader() {
  if (!HasHeader()) throw std::logic_error("DropListHeader without a list header");
  state_ = ListState::Stars;
}

void TStarList::FreeStarList() {
  std::vector<Chunk>().swap(chunks_);
  size_ = 0;
  state_ = ListState::Empty;
}

}  // namespace slx
