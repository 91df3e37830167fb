#include "cli/star_table.h"

#include <filesystem>

#include "core/star_selection.h"

namespace slx {

bool InsideToolField(const TStar& star, const FieldOfView& fov) {
  if (!WrapsRA(fov)) return InsideField(star, fov);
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
  std::size_t to = 0;
  std::size_t from = 0;
  auto keep_at = [&](auto& values) {
    if (!values.empty() && to != from) values[to] = std::move(values[from]);
  };
  for (const TStarList::Chunk& chunk : table.Stars.Chunks()) {
    for (const TStar& star : chunk) {
      if (InsideToolField(star, fov)) {
        kept.AppendStar(star);
        if (!table.Ids.Empty()) ids.PushBack(table.Ids[from]);
        for (CatalogColumn& c : table.Catalog) {
          keep_at(c.Numbers);
          keep_at(c.Texts);
        }
        ++to;
      }
      ++from;
    }
  }
  auto cut = [&](auto& values) {
    if (!values.empty()) values.resize(to);
  };
  table.Ids = std::move(ids);
  for (CatalogColumn& c : table.Catalog) {
    cut(c.Numbers);
    cut(c.Texts);
  }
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

std::string LowerExtension(std::string_view name) {
  std::string ext = std::filesystem::path(name).extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

std::optional<TableFormat> TableFormatFromName(std::string_view name) {
  if (name == "-") return TableFormat::Stdout;
  const std::string ext = LowerExtension(name);
  if (ext == ".slx") return TableFormat::Slx;
  if (ext == ".csv") return TableFormat::Csv;
  if (ext == ".fits" || ext == ".fit") return TableFormat::Fits;
  if (ext == ".vot" || ext == ".xml") return TableFormat::VoTable;
  return std::nullopt;
}

}  // namespace slx
