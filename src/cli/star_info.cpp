#include "cli/star_info.h"

#include <algorithm>

#include "cli/message_text.h"
#include "cli/table_writers.h"
#include "core/star_file_format.h"

namespace slx {

StarFileInfo DescribeStarFile(const StarTable& table, std::uint64_t file_bytes) {
  StarFileInfo info;
  info.View = table.View;
  info.FileBytes = file_bytes;
  info.ShortHeader = file_bytes < kHeaderSize;
  if (!info.ShortHeader) info.ShortBlockBytes = (file_bytes - kHeaderSize) % kBlockSize;
  bool first = true;
  auto widen = [&](ColumnRange& r, double v) {
    if (first) {
      r.Min = r.Max = v;
      return;
    }
    r.Min = std::min(r.Min, v);
    r.Max = std::max(r.Max, v);
  };
  table.Stars.ForEach([&](const TStar& s) {
    widen(info.RA, s.RA);
    widen(info.Dec, s.Dec);
    widen(info.Parallax, s.Parallax);
    widen(info.Magnitude, s.Magnitude);
    first = false;
    ++info.Stars;
    if (s.Reserved) ++info.WithReserved;
  });
  return info;
}

std::string FormatStarFileInfo(const std::string& path, const StarFileInfo& info) {
  std::string out = "file:           " + PrintableText(path) + " (" +
                    std::to_string(info.FileBytes) + " bytes)\n";
  auto real = [](double x) {
    std::string s;
    AppendReal(s, x);
    return s;
  };
  const FieldOfView& v = info.View;
  out += "field of view:  RA " + real(v.RAMin) + " .. " + real(v.RAMax) + " deg, Dec " +
         real(v.DecMin) + " .. " + real(v.DecMax) + " deg, magnitude below " + real(v.LimitMag) +
         "\n";
  out += "stars:          " + std::to_string(info.Stars) + "\n";
  auto range = [&](const char* name, const ColumnRange& r, const char* unit) {
    out += name;
    out += info.Stars == 0 ? std::string("-") : real(r.Min) + " .. " + real(r.Max) + " " + unit;
    out += "\n";
  };
  range("RA:             ", info.RA, "deg");
  range("Dec:            ", info.Dec, "deg");
  range("Parallax:       ", info.Parallax, "mas");
  range("Magnitude:      ", info.Magnitude, "mag");
  out += "reserved bytes: " + std::to_string(info.WithReserved) + " stars with non-zero ones\n";
  out += "last block:     ";
  if (info.ShortHeader)
    out += "the header is short: " + std::to_string(info.FileBytes) + " of 30 bytes\n";
  else if (info.ShortBlockBytes != 0)
    out += "short, " + std::to_string(info.ShortBlockBytes) + " of 280 bytes\n";
  else
    out += "complete\n";
  return out;
}

}  // namespace slx
