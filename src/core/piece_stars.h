// What one piece of a parallel scan keeps: the stars of the lines that start in it, in chunks
// of the star list, and how its text ended. Both scan engines cut the text into such pieces.
#pragma once

#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalog_lines.h"
#include "core/scan_options.h"
#include "core/sky_state.h"
#include "core/star_list.h"
#include "core/star_selection.h"

namespace slx {

struct PieceResult {
  std::vector<TStarList::Chunk> Chunks;
  std::int64_t Kept = 0;
  bool HitEndChar = false;  // the first Ctrl-Z lies in the lines of this piece
  // A Ctrl-Z lies before the piece's first line start, in the line that runs into the piece from
  // before (or the piece holds no line start and a Ctrl-Z anywhere): the text ends there.
  bool EndCharBeforeLines = false;
  std::unique_ptr<KeptLines> Lines;  // the piece's own collector, when the scan keeps lines
};

// Moves the stars of `scratch` into a new chunk of exactly their number at the end of `chunks`
// and empties `scratch`, keeping its room (nothing when it is empty).
template <typename Scratch>
void MoveIntoExactChunk(Scratch& scratch, std::vector<TStarList::Chunk>& chunks) {
  if (scratch.empty()) return;
  TStarList::Chunk& chunk = chunks.emplace_back();
  chunk.reserve(scratch.size());
  chunk.insert(chunk.end(), std::make_move_iterator(scratch.begin()),
               std::make_move_iterator(scratch.end()));
  scratch.clear();
}

// Collects the kept stars of one piece in the thread's scratch chunk. A full scratch chunk is
// handed over as it is and the next one taken; the stars of a piece's last, partly filled one
// are moved into a chunk of exactly their number, and the scratch, its pages touched, serves the
// thread's next piece. So no chunk holds room it does not use, and each star is written once
// but for a piece's last few thousand (through a scratch list every star, measured slower).
class PieceSelector {
 public:
  PieceSelector(const FieldOfView& fov, PieceResult& out, TStarList::Chunk& scratch,
                const KeptLines* lines = nullptr)
      : fov_(fov), out_(out), scratch_(scratch) {
    scratch_.clear();
    if (lines) out_.Lines = lines->NewPiece();
    takes_stars_ = lines && lines->TakesStars();
  }
  void operator()(std::string_view line) {
    if (out_.Kept > stop_after_) return;
    std::optional<TStar> star = SelectStar(ViewerLine(line), fov_);
    if (!star) return;
    if (takes_stars_) {
      out_.Lines->Kept(line, *star);
      ++out_.Kept;
      return;
    }
    if (scratch_.capacity() < TStarList::kChunkCapacity)
      scratch_.reserve(TStarList::kChunkCapacity);
    scratch_.push_back(std::move(*star));
    if (out_.Lines) out_.Lines->Kept(line, scratch_.back());
    ++out_.Kept;
    if (scratch_.size() == TStarList::kChunkCapacity) {
      out_.Chunks.emplace_back().swap(scratch_);
    }
  }
  // Past this many stars the piece alone already fails the memory test: collect no more.
  void StopAfter(std::int64_t n) { stop_after_ = n; }
  bool Stopped() const { return out_.Kept > stop_after_; }
  // Moves the collected stars into a chunk of the piece.
  void Finish() { MoveIntoExactChunk(scratch_, out_.Chunks); }

 private:
  const FieldOfView& fov_;
  PieceResult& out_;
  TStarList::Chunk& scratch_;
  std::int64_t stop_after_ = INT64_MAX;
  bool takes_stars_ = false;  // the collector takes them: no chunk holds them
};

// Appends the piece's stars to `list` as far as the memory allows: `limit` stars fit in all, of
// which `result` counts those appended so far. False, with the outcome OutOfMemory, when the
// memory stop falls inside the piece: the stars before it are appended. The lines kept with them
// go to `lines` likewise.
inline bool AppendPiece(PieceResult& piece, std::int64_t limit, TStarList& list, ScanResult& result,
                        KeptLines* lines = nullptr) {
  const std::int64_t room = limit - result.Count;
  const bool all = piece.Kept <= room;
  if (!all) TStarList::KeepFirstStars(piece.Chunks, room);
  if (lines && piece.Lines) lines->Append(*piece.Lines, all ? piece.Kept : room);
  list.AppendChunks(std::move(piece.Chunks));
  result.Count += all ? piece.Kept : room;
  if (!all) result.Outcome = ScanResult::Outcome::OutOfMemory;
  return all;
}

}  // namespace slx
