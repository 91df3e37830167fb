#include "cli/star_table.h"

#include <filesystem>

namespace slx {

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
