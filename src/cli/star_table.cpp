/*
 * Filters star tables to a field, turns identifiers into text, cuts a list into pieces for writers
 * and maps file names to formats. An identifier lives either in the star's own Id or in the
 * table's Ids column, and StarIds tells HasIds, MaxIdSize and CopyId which of the two to use. A
 * caller asks MaxIdSize for the buffer's size before CopyId fills it.
 */
#include "cli/star_table.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "core/star_selection.h"

namespace slx {

bool InsideToolField(const TStar& star, const FieldOfView& fov) {
  if (!WrapsRA(fov)) return InsideField(star, fov);
  // A field from 350 to 10 is tested as 350 to 360 and as 0 to 10.
  FieldOfView upper = fov;
  upper.RAMax = 360;
  FieldOfView lower = fov;
  lower.RAMin = 0;
  return InsideField(star, upper) || InsideField(star, lower);
}

FieldOfView CoveringField(const FieldOfView& fov) {
  FieldOfView v = fov;
  if (WrapsRA(fov)) {
    v.RAMin = 0;
    v.RAMax = 360;
  }
  return v;
}

void KeepInsideField(StarTable& table, const FieldOfView& fov) {
  TStarList kept;
  kept.BeginStarList();
  IdColumn ids;
  std::vector<bool> keep;
  keep.reserve(table.Stars.Size());
  std::size_t from = 0;
  for (const TStarList::Chunk& chunk : table.Stars.Chunks()) {
    for (const TStar& star : chunk) {
      // One flag for each star, in list order: the catalogue columns are cut by the same flags
      // after the loop, so stars, identifiers and columns stay in step.
      keep.push_back(InsideToolField(star, fov));
      if (keep.back()) {
        kept.AppendStar(star);
        if (!table.Ids.Empty()) ids.PushBack(table.Ids[from]);
      }
      ++from;
    }
  }
  table.Ids = std::move(ids);
  for (CatalogColumn& c : table.Catalog) c.KeepRows(keep);
  kept.DropListHeader();
  table.Stars = std::move(kept);
  table.View = fov;
}

std::string_view IdColumnName(CatalogIdKind kind) {
  switch (kind) {
    case CatalogIdKind::Hip:
      return "HIP";
    case CatalogIdKind::Tyc:
      return "TYC";
    case CatalogIdKind::None:
      break;
  }
  return "ID";
}

bool HasIds(const StarTable& table) { return table.StarIds || !table.Ids.Empty(); }

namespace {

std::size_t PutNumber(std::uint32_t v, char* out) {
  // The largest 32-bit number, 4294967295, has 10 digits, so the text fits.
  return static_cast<std::size_t>(std::to_chars(out, out + 10, v).ptr - out);
}

}  // namespace

std::size_t MaxIdSize(const StarTable& table) {
  if (!table.StarIds) return table.Ids.MaxSize();
  // A part's text grows with its value: the largest of each part gives the longest text.
  std::uint32_t hip = 0;
  std::uint32_t tyc1 = 0;
  std::uint32_t tyc2 = 0;
  bool tyc = false;
  table.Stars.ForEach([&](const TStar& s) {
    if ((s.Id & kTycFlag) == 0) {
      hip = std::max(hip, s.Id);
      return;
    }
    const std::uint32_t rest = s.Id & ~kTycFlag;
    // Below the flag the parts are packed as (first * kTyc2Radix + second) * 10 + third.
    tyc1 = std::max(tyc1, rest / 10 / kTyc2Radix);
    tyc2 = std::max(tyc2, rest / 10 % kTyc2Radix);
    tyc = true;
  });
  char buf[10];
  const std::size_t hip_size = hip == 0 ? 0 : PutNumber(hip, buf);
  // The 3 is for two dashes and the third part's single digit: parts up to 9537 and 387 give 4 + 3
  // + 3 = 10.
  const std::size_t tyc_size = tyc ? PutNumber(tyc1, buf) + PutNumber(tyc2, buf) + 3 : 0;
  return std::max(hip_size, tyc_size);
}

std::size_t CopyId(const StarTable& table, const TStar& star, std::size_t index, char* out) {
  if (!table.StarIds) return table.Ids.CopyTo(index, out);
  const std::uint32_t packed = star.Id;
  if (packed == 0) return 0;
  if ((packed & kTycFlag) == 0) return PutNumber(packed, out);
  const std::uint32_t rest = packed & ~kTycFlag;
  std::size_t n = PutNumber(rest / 10 / kTyc2Radix, out);
  out[n++] = '-';
  n += PutNumber(rest / 10 % kTyc2Radix, out + n);
  out[n++] = '-';
  return n + PutNumber(rest % 10, out + n);
}

CatalogIdKind StarIdKind(const TStarList& stars) {
  bool hip = true;
  bool tyc = true;
  stars.ForEach([&](const TStar& s) {
    hip = hip && s.Id != 0 && (s.Id & kTycFlag) == 0;
    tyc = tyc && (s.Id & kTycFlag) != 0;
  });
  // An empty list leaves both flags true, so it has to be caught before they are read.
  if (stars.Empty()) return CatalogIdKind::None;
  return hip ? CatalogIdKind::Hip : tyc ? CatalogIdKind::Tyc : CatalogIdKind::None;
}

std::string LowerExtension(std::string_view name) {
  std::string ext = std::filesystem::path(name).extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

ListRows::ListRows(const TStarList& stars) {
  for (const TStarList::Chunk& chunk : stars.Chunks()) {
    for (std::size_t at = 0; at < chunk.size(); at += kPieceRows) {
      // A piece is one pointer and a count, so it cannot span chunks: a chunk of 10000 gives 4096,
      // 4096 and 1808. The pointers lead into the list, which must outlive this object unchanged.
      const std::size_t n = std::min(kPieceRows, chunk.size() - at);
      pieces_.push_back({chunk.data() + at, n, static_cast<std::size_t>(rows_)});
      rows_ += n;
    }
  }
}

std::optional<TableFormat> TableFormatFromName(std::string_view name) {
  if (name == "-") return TableFormat::Stdout;
  const std::string ext = LowerExtension(name);
  if (ext == ".slx") return TableFormat::Slx;
  if (ext == ".csv") return TableFormat::Csv;
  if (ext == ".ecsv") return TableFormat::Ecsv;
  if (ext == ".fits" || ext == ".fit") return TableFormat::Fits;
  if (ext == ".vot" || ext == ".xml") return TableFormat::VoTable;
  return std::nullopt;
}

}  // namespace slx
