/*
 * Turns a found star or a field of view into short coloured Czech lines for a side panel. Both
 * panel builders append their lines through a local add, light gray unless a colour is given, and
 * format numbers with the shared helpers. StarPanel also builds the one-line Brief. Without a
 * depth, either panel leaves out its anaglyph lines.
 */
#include "sky/sky_panel.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "core/catalog_identifier.h"
#include "core/projection.h"

namespace slx {
namespace {

// Numbers are written in the C locale's form (a decimal point), whatever the user's locale.
std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// The parts one after another. Appended rather than added up: GCC 12 at -O3 takes a literal
// added to a string for an overlapping copy and warns.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  // The views may point into temporaries such as Fixed's result. Those live until the calling
  // expression ends, and their text is copied here before that.
  for (const std::string_view part : parts) out.append(part);
  return out;
}

// Adds only the plus, since a negative number brings its own minus from Fixed.
std::string Signed(double v, int decimals) { return Join({v >= 0 ? "+" : "", Fixed(v, decimals)}); }

constexpr double kParsecInLightYears = 3.261563777;
// The lines fit the narrow column beside a picture at 80x25.
constexpr std::size_t kPanelWidth = 12;

std::string IdentifierText(const TStar& star) {
  const CatalogId id = UnpackCatalogId(star.Id);
  switch (id.Kind) {
    case CatalogIdKind::Hip:
      return Join({"HIP ", id.Text});
    case CatalogIdKind::Tyc:
      // StarPanel looks for this exact prefix, space included, when it splits a long identifier.
      return Join({"TYC ", id.Text});
    case CatalogIdKind::None:
      break;
  }
  return "bez označení";
}

// The leading space lets the result follow the magnitude directly, and an unknown band adds
// nothing.
std::string BandText(MagnitudeBand band) {
  switch (band) {
    case MagnitudeBand::VT:
      return " VT";
    case MagnitudeBand::V:
      return " V";
    case MagnitudeBand::Unknown:
      break;
  }
  return "";
}

}  // namespace

std::string HoursMinutesSeconds(double degrees) {
  if (!std::isfinite(degrees)) return "?";
  // An hour is 15 degrees. fmod keeps the sign of its argument, so -15 degrees gives -1 h, which
  // the next line turns into 23 h.
  double hours = std::fmod(degrees / 15.0, 24.0);
  if (hours < 0) hours += 24.0;
  // Rounded to hundredths of a second first, so 59.999 s carries into the next minute.
  auto centis = static_cast<long long>(std::llround(hours * 360000.0)) % (24LL * 360000);
  // 101.287155 degrees is 2430892 hundredths: 6 h leaves 270892, 45 min leaves 892, printed as
  // 06h45m08.92s. The remainder taken above also turns a time rounded up to 24 h into 0 h.
  const long long h = centis / 360000;
  centis %= 360000;
  const long long m = centis / 6000;
  centis %= 6000;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lldh%02lldm%02lld.%02llds", h, m, centis / 100, centis % 100);
  return buf;
}

std::string DegreesMinutesSeconds(double degrees) {
  if (!std::isfinite(degrees)) return "?";
  // The sign is kept apart because whole degrees can be 0: -0.5 must print as -0°30′00.0″.
  const bool negative = degrees < 0;
  // Rounding to tenths of an arc second comes before the split, so 59.96″ carries into the next
  // minute instead of printing as 60.0″.
  auto tenths = static_cast<long long>(std::llround(std::fabs(degrees) * 36000.0));
  const long long d = tenths / 36000;
  tenths %= 36000;
  const long long m = tenths / 600;
  tenths %= 600;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%c%lld°%02lld′%02lld.%lld″", negative ? '-' : '+', d, m,
                tenths / 10, tenths % 10);
  return buf;
}

TPanel StarPanel(const FoundStar& found, std::optional<double> depth) {
  // found.Star is dereferenced unchecked, so the caller must pass a star that was really found.
  const TStar& star = *found.Star;
  TPanel panel;
  panel.Identified = true;
  auto add = [&](std::string text, std::uint8_t color = LightGray) {
    panel.Lines.push_back({std::move(text), color});
  };
  const std::string id = IdentifierText(star);
  // With 8 characters after the prefix the text just fits in 12; with 9 it is split, and substr(4)
  // drops the space between.
  if (id.starts_with("TYC ") && id.size() > kPanelWidth) {  // a long triple under its name
    add(id.substr(0, 3), White);
    add(id.substr(4), White);
  } else {
    add(id, White);
  }
  add(Join({"α ", Fixed(star.RA, 5), "°"}));
  add(HoursMinutesSeconds(star.RA));
  add(Join({"δ ", Signed(star.Dec, 5), "°"}));
  add(DegreesMinutesSeconds(star.Dec));
  add(Join({"mag ", Fixed(star.Magnitude, 2), BandText(star.Band)}));
  add(Join({"π ", Fixed(star.Parallax, 2), " mas"}));
  // Parallax is in milliarcseconds, so 100 mas gives 10 pc, or 32.62 ly. The test also keeps zero
  // out of the division.
  if (star.Parallax > 0) {
    const double parsecs = 1000.0 / star.Parallax;
    add(Fixed(parsecs, 2) + " pc");
    add(Fixed(parsecs * kParsecInLightYears, 2) + " ly");
  } else {
    add("π ≤ 0: žádná");
    add("vzdálenost");
  }
  if (depth) {
    // The same product that StarFinder::At rounds to place the green image, so the panel shows the
    // offset used there. When Round gives no value, the shift is shown as a question mark.
    const std::optional<std::int32_t> offset = Round(*depth * star.Parallax);
    const std::string shift =
        offset ? Join({*offset >= 0 ? "+" : "", std::to_string(*offset)}) : std::string("?");
    add(Join({"č→z ", shift, " px"}), Yellow);
    add(found.Green ? "(zelený)" : "(červený)", found.Green ? LightGreen : LightRed);
  }
  // Brief takes the identifier unsplit, whatever was done to fit it into the column.
  panel.Brief = Join({id, "  α ", Fixed(star.RA, 4), "° δ ", Signed(star.Dec, 4), "°  mag ",
                      Fixed(star.Magnitude, 2), BandText(star.Band)});
  if (star.Parallax > 0) panel.Brief += Join({"  ", Fixed(1000.0 / star.Parallax, 1), " pc"});
  return panel;
}

TPanel FieldPanel(const FieldOfView& fov, std::size_t drawn, std::optional<double> depth,
                  TGlasses glasses) {
  TPanel panel;
  auto add = [&](std::string text, std::uint8_t color = LightGray) {
    panel.Lines.push_back({std::move(text), color});
  };
  add("Zorné pole", White);
  add(Join({"α ", Fixed(fov.RAMin, 3), "°"}));
  add(Join({"… ", Fixed(fov.RAMax, 3), "°"}));
  add(Join({"δ ", Signed(fov.DecMin, 3), "°"}));
  add(Join({"… ", Signed(fov.DecMax, 3), "°"}));
  add(Join({"mez ", Fixed(fov.LimitMag, 2)}));
  add("hvězd");
  add(std::to_string(drawn));
  if (depth) {
    add("hloubka");
    // Small factors get six decimals: 0.0004 would read 0.000 with three, but shows as 0.000400.
    add(Join({"×", Fixed(*depth, *depth >= 0.01 ? 3 : 6)}));
    add(glasses == TGlasses::RedCyan ? "brýle č/az" : "brýle č/z",
        glasses == TGlasses::RedCyan ? LightCyan : LightGreen);
  }
  add("");
  add("myš: hvězda", DarkGray);
  return panel;
}

}  // namespace slx
