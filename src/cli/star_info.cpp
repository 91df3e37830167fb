/*
 * Measures a loaded star table together with its file's length and words the result as a report.
 * DescribeStarFile walks the stars once and fills a StarFileInfo; FormatStarFileInfo turns that
 * into text without looking at the table again. The reals in the report go through Float48Text,
 * which gives the digits the six-byte form stands for, not those of the decoded double.
 */
#include "cli/star_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/message_text.h"
#include "core/float48.h"
#include "core/star_file_format.h"

namespace slx {

std::string Float48Text(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
  if (x == 0) return "0";
  const Float48Bytes want = EncodeFloat48(x);
  // The fewest significant digits that encode to the same six bytes; 13 always do.
  char digits[40];
  int precision = 1;
  // One digit more each round: for 9.39999999999418 one digit gives 9, which encodes differently,
  // and two give 9.4, which encodes alike, so the loop stops at 2. Without a match precision ends
  // as 17.
  for (; precision < 17; ++precision) {
    std::snprintf(digits, sizeof digits, "%.*e", precision - 1, x);
    if (EncodeFloat48(std::strtod(digits, nullptr)) == want) break;
  }
  std::snprintf(digits, sizeof digits, "%.*e", precision - 1, x);
  // "d.ddde[+-]XX" written without the exponent where that stays short.
  const char* e = std::strchr(digits, 'e');
  const int exponent = std::atoi(e + 1);
  if (exponent < -6 || exponent >= 16) {
    std::string out(digits, static_cast<std::size_t>(e - digits));
    if (out.back() == '.') out.pop_back();
    return out + (exponent < 0 ? "e-" : "e") + std::to_string(std::abs(exponent));
  }
  std::string mantissa;
  const bool negative = digits[0] == '-';
  for (const char* p = digits + (negative ? 1 : 0); p < e; ++p)
    if (*p != '.') mantissa += *p;
  std::string out = negative ? "-" : "";
  // 2.5e-04 has the mantissa 25 and the exponent -4: three zeros go before it, giving 0.00025.
  if (exponent < 0) {
    out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
  } else {
    // 1.5e+03 has four whole digits but the mantissa 15, so two zeros fill it up to 1500; 9.4e+00
    // has one, and the point goes after it.
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (mantissa.size() <= whole) {
      out += mantissa + std::string(whole - mantissa.size(), '0');
    } else {
      out += mantissa.substr(0, whole) + "." + mantissa.substr(whole);
    }
  }
  return out;
}

StarFileInfo DescribeStarFile(const StarTable& table, std::uint64_t file_bytes) {
  StarFileInfo info;
  info.View = table.View;
  info.FileBytes = file_bytes;
  info.ShortHeader = file_bytes < kHeaderSize;
  // A file of 1000 bytes has 970 after the header: three whole blocks and a last one of 130 bytes.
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
    // Cleared only after all four columns have taken their start from the first star; sooner, the
    // later ones would start from 0.
    first = false;
    ++info.Stars;
    if (s.Reserved) ++info.WithReserved;
  });
  return info;
}

std::string FormatStarFileInfo(const std::string& path, const StarFileInfo& info) {
  std::string out = "file:           " + PrintableText(path) + " (" +
                    std::to_string(info.FileBytes) + " bytes)\n";
  auto real = [](double x) { return Float48Text(x); };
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
  // Tested first, since ShortBlockBytes stays 0 under a short header and would read as complete.
  if (info.ShortHeader)
    out += "the header is short: " + std::to_string(info.FileBytes) + " of 30 bytes\n";
  else if (info.ShortBlockBytes != 0)
    out += "short, " + std::to_string(info.ShortBlockBytes) + " of 280 bytes\n";
  else
    out += "complete\n";
  return out;
}

}  // namespace slx
