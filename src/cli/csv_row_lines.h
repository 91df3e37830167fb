// A catalogue scan's collector of CSV rows: the row of each kept star made on the thread that
// scans its piece, while its line is at hand, and the pieces' rows joined in list order on the
// calling thread. The table's head waits for the end: the identifier column is named after the
// kind of every row's identifier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "cli/catalog_columns.h"
#include "cli/star_table.h"
#include "cli/table_writers.h"
#include "core/catalog_identifier.h"
#include "core/scan_options.h"

namespace slx {

class CsvRowLines final : public KeptLines {
 public:
  // The rows of `shape`'s columns (CsvRowFormat; `shape` outlives the collector); a star outside
  // `fov` (InsideToolField) makes none, so that a field across 0 h can be scanned whole in RA.
  CsvRowLines(const StarTable& shape, const FieldOfView& fov);
  CsvRowLines(const CsvRowLines&) = delete;
  CsvRowLines& operator=(const CsvRowLines&) = delete;

  std::unique_ptr<KeptLines> NewPiece() const override;
  void Kept(std::string_view line, const TStar& star) override;
  void Append(KeptLines& piece, std::int64_t count) override;
  bool TakesStars() const override { return true; }

  std::uint64_t Rows() const { return rows_; }
  // Hip or Tyc when every row's identifier is of that kind (StarIdKind of the rows' stars).
  CatalogIdKind IdKind() const;
  // The rows' text in order, in blocks of whole rows, held by the collector.
  std::vector<std::string_view> Blocks() const;

 private:
  // Rows are written into blocks of this size, cut from the star list's storage (few page
  // faults, a quick release); a piece leaves at most one block's room unused.
  static constexpr std::size_t kBlockBytes = 32 << 10;
  class Block {
   public:
    Block();
    Block(Block&& other) noexcept;
    Block& operator=(Block&& other) noexcept;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block();
    char* Data = nullptr;
    std::size_t Used = 0;
  };

  const StarTable& shape_;
  const FieldOfView fov_;
  CsvRowFormat format_;
  std::vector<Block> blocks_;
  // The bytes of the rows of each kept line so far (none for a star outside the field).
  std::vector<std::uint64_t> ends_;
  std::uint64_t rows_ = 0;
  bool all_hip_ = true;
  bool all_tyc_ = true;
};

}  // namespace slx
