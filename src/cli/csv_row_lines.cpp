/*
 * Formats each kept star's row straight into fixed-size blocks, so joining a piece moves whole
 * blocks and copies no text. Kept also records where each line's text ends, which lets Append cut
 * a piece back to its first lines. Rows, Blocks and IdKind then describe the joined result.
 */
#include "cli/csv_row_lines.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/star_list.h"

namespace slx {
CsvRowLines::Block::Block() : Data(static_cast<char*>(AllocateChunkBytes(kBlockBytes))) {}
// The source is left with null Data, so its destructor frees nothing.
CsvRowLines::Block::Block(Block&& other) noexcept
    : Data(std::exchange(other.Data, nullptr)), Used(std::exchange(other.Used, 0)) {}
CsvRowLines::Block& CsvRowLines::Block::operator=(Block&& other) noexcept {
  if (this != &other) {
    if (Data) FreeChunkBytes(Data, kBlockBytes);
    Data = std::exchange(other.Data, nullptr);
    Used = std::exchange(other.Used, 0);
  }
  return *this;
}
CsvRowLines::Block::~Block() {
  if (Data) FreeChunkBytes(Data, kBlockBytes);
}

CsvRowLines::CsvRowLines(const StarTable& shape, const FieldOfView& fov)
    : shape_(shape), fov_(fov), format_(shape) {
  // Kept relies on this: a fresh block must have room for any row.
  if (format_.RowRoom() > kBlockBytes) throw std::logic_error("a CSV row longer than a block");
}

std::unique_ptr<KeptLines> CsvRowLines::NewPiece() const {
  return std::make_unique<CsvRowLines>(shape_, fov_);
}

void CsvRowLines::Kept(std::string_view line, const TStar& star) {
  const std::uint64_t before = ends_.empty() ? 0 : ends_.back();
  if (WrapsRA(fov_) && !InsideToolField(star, fov_)) {
    // Repeating the previous end keeps one entry per line, so Append's count can index lines even
    // where some made no row.
    ends_.push_back(before);
    return;
  }
  if (blocks_.empty() || kBlockBytes - blocks_.back().Used < format_.RowRoom())
    blocks_.emplace_back();
  Block& block = blocks_.back();
  char* const at = block.Data + block.Used;
  const auto n = static_cast<std::size_t>(format_.Put(at, line, star) - at);
  block.Used += n;
  ends_.push_back(before + n);
  ++rows_;
  all_hip_ = all_hip_ && star.Id != 0 && (star.Id & kTycFlag) == 0;
  all_tyc_ = all_tyc_ && (star.Id & kTycFlag) != 0;
}

void CsvRowLines::Append(KeptLines& piece, std::int64_t count) {
  auto& from = static_cast<CsvRowLines&>(piece);
  const std::size_t lines =
      std::min(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), from.ends_.size());
  if (lines < from.ends_.size()) {
    // Cut where the memory stop cut the stars: the rows of the first `lines` lines stay. The
    // identifiers' kind still counts every row of the piece: the scan fails on a memory stop.
    std::uint64_t keep = lines == 0 ? 0 : from.ends_[lines - 1];
    from.rows_ = 0;
    // An end equal to the one before marks a line without a row: ends 40, 40, 95 cut to two lines
    // count one row.
    for (std::size_t i = 0; i < lines; ++i)
      from.rows_ += from.ends_[i] != (i == 0 ? 0 : from.ends_[i - 1]) ? 1 : 0;
    // Finds the block holding the last kept byte: with 32000 and 30000 used and 40000 to keep, the
    // second block is cut to 8000.
    std::size_t b = 0;
    while (b < from.blocks_.size() && keep > from.blocks_[b].Used) keep -= from.blocks_[b++].Used;
    if (b < from.blocks_.size()) {
      from.blocks_[b].Used = static_cast<std::size_t>(keep);
      from.blocks_.resize(b + 1);
    }
  }
  for (Block& block : from.blocks_)
    if (block.Used > 0) blocks_.push_back(std::move(block));
  rows_ += from.rows_;
  all_hip_ = all_hip_ && from.all_hip_;
  all_tyc_ = all_tyc_ && from.all_tyc_;
  from.blocks_.clear();
  from.ends_.clear();
  from.rows_ = 0;
}

CatalogIdKind CsvRowLines::IdKind() const {
  // Without rows both flags are still true, which would otherwise read as Hip.
  if (rows_ == 0) return CatalogIdKind::None;
  return all_hip_ ? CatalogIdKind::Hip : all_tyc_ ? CatalogIdKind::Tyc : CatalogIdKind::None;
}

// The views point into the blocks, so they must not outlive the collector.
std::vector<std::string_view> CsvRowLines::Blocks() const {
  std::vector<std::string_view> out;
  out.reserve(blocks_.size());
  for (const Block& block : blocks_) out.emplace_back(block.Data, block.Used);
  return out;
}

}  // namespace slx
