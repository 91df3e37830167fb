// gen_catalog: writes a synthetic HIPPARCOS or TYCHO main catalogue in the distribution line
// format.
//
// Every star is made up here from a seed; none comes from a real catalogue. What is real is the
// shape of a line: its length, every `|` where the distribution files have it and each field in
// its fixed-column format, so that the scanner, the tests and the benchmarks see exactly what a
// real disc holds. The same seed gives the same bytes on every machine: the generator has its own
// random numbers and formats its numbers itself (no locale, no library distributions).
//
//   gen_catalog --catalog hip|tyc (--demo | --full | --lines N) [--seed S] [--crlf|--lf]
//               [--out FILE]

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace slx {
namespace {

// ---------------------------------------------------------------------------------------------
// Line layout, measured on the distribution files: each field's first position (counted from 1)
// and width. Exactly one `|` stands between two neighbouring fields; the last field runs to the
// end of the line.

struct FieldColumns {
  std::string_view name;
  int first;  // position of the field's first character, counted from 1
  int width;
};

constexpr auto kHipFields = std::to_array<FieldColumns>({
    {"Catalog", 1, 1},    {"HIP", 3, 12},       {"Proxy", 16, 1},      {"RAhms", 18, 11},
    {"DEdms", 30, 11},    {"Vmag", 42, 5},      {"VarFlag", 48, 1},    {"r_Vmag", 50, 1},
    {"RAdeg", 52, 12},    {"DEdeg", 65, 12},    {"AstroRef", 78, 1},   {"Plx", 80, 7},
    {"pmRA", 88, 8},      {"pmDE", 97, 8},      {"e_RAdeg", 106, 6},   {"e_DEdeg", 113, 6},
    {"e_Plx", 120, 6},    {"e_pmRA", 127, 6},   {"e_pmDE", 134, 6},    {"Corr0", 141, 5},
    {"Corr1", 147, 5},    {"Corr2", 153, 5},    {"Corr3", 159, 5},     {"Corr4", 165, 5},
    {"Corr5", 171, 5},    {"Corr6", 177, 5},    {"Corr7", 183, 5},     {"Corr8", 189, 5},
    {"Corr9", 195, 5},    {"F1", 201, 3},       {"F2", 205, 5},        {"HIP2", 211, 6},
    {"BTmag", 218, 6},    {"e_BTmag", 225, 5},  {"VTmag", 231, 6},     {"e_VTmag", 238, 5},
    {"m_BTmag", 244, 1},  {"B-V", 246, 6},      {"e_B-V", 253, 5},     {"r_B-V", 259, 1},
    {"V-I", 261, 4},      {"e_V-I", 266, 4},    {"r_V-I", 271, 1},     {"CombMag", 273, 1},
    {"Hpmag", 275, 7},    {"e_Hpmag", 283, 6},  {"Hpscat", 290, 5},    {"o_Hpmag", 296, 3},
    {"m_Hpmag", 300, 1},  {"Hpmax", 302, 5},    {"HPmin", 308, 5},     {"Period", 314, 7},
    {"HvarType", 322, 1}, {"moreVar", 324, 1},  {"morePhoto", 326, 1}, {"CCDM", 328, 10},
    {"n_CCDM", 339, 1},   {"Nsys", 341, 2},     {"Ncomp", 344, 2},     {"MultFlag", 347, 1},
    {"Source", 349, 1},   {"Qual", 351, 1},     {"m_HIP", 353, 2},     {"theta", 356, 3},
    {"rho", 360, 7},      {"e_rho", 368, 5},    {"dHp", 374, 5},       {"e_dHp", 380, 4},
    {"Survey", 385, 1},   {"Chart", 387, 1},    {"Notes", 389, 1},     {"HD", 391, 6},
    {"BD", 398, 10},      {"CoD", 409, 10},     {"CPD", 420, 10},      {"V-Ired", 431, 4},
    {"SpType", 436, 12},  {"r_SpType", 449, 2},
});
constexpr int kHipLineLength = 450;

constexpr auto kTycFields = std::to_array<FieldColumns>({
    {"Catalog", 1, 1},   {"TYC", 3, 12},       {"Proxy", 16, 1},      {"RAhms", 18, 11},
    {"DEdms", 30, 11},   {"Vmag", 42, 5},      {"Spare48", 48, 1},    {"r_Vmag", 50, 1},
    {"RAdeg", 52, 12},   {"DEdeg", 65, 12},    {"AstroRef", 78, 1},   {"Plx", 80, 7},
    {"pmRA", 88, 8},     {"pmDE", 97, 8},      {"e_RAdeg", 106, 6},   {"e_DEdeg", 113, 6},
    {"e_Plx", 120, 6},   {"e_pmRA", 127, 6},   {"e_pmDE", 134, 6},    {"Corr0", 141, 5},
    {"Corr1", 147, 5},   {"Corr2", 153, 5},    {"Corr3", 159, 5},     {"Corr4", 165, 5},
    {"Corr5", 171, 5},   {"Corr6", 177, 5},    {"Corr7", 183, 5},     {"Corr8", 189, 5},
    {"Corr9", 195, 5},   {"Nastro", 201, 3},   {"F2", 205, 5},        {"HIP", 211, 6},
    {"BTmag", 218, 6},   {"e_BTmag", 225, 5},  {"VTmag", 231, 6},     {"e_VTmag", 238, 5},
    {"r_BTmag", 244, 1}, {"B-V", 246, 6},      {"e_B-V", 253, 5},     {"Spare259", 259, 1},
    {"Q", 261, 1},       {"Fs", 263, 4},       {"Source", 268, 1},    {"Nphoto", 270, 3},
    {"VTscat", 274, 5},  {"VTmax", 280, 5},    {"VTmin", 286, 5},     {"Var", 292, 1},
    {"VarFlag", 294, 1}, {"MultFlag", 296, 1}, {"morePhoto", 298, 1}, {"m_HIP", 300, 2},
    {"PPM", 303, 6},     {"HD", 310, 6},       {"BD", 317, 10},       {"CoD", 328, 10},
    {"CPD", 339, 10},    {"Remark", 350, 1},
});
constexpr int kTycLineLength = 350;

template <std::size_t N>
consteval bool TilesLine(const std::array<FieldColumns, N>& fields, int length) {
  if (fields[0].first != 1) return false;
  for (std::size_t i = 1; i < N; ++i)
    if (fields[i].first != fields[i - 1].first + fields[i - 1].width + 1) return false;
  return fields[N - 1].first + fields[N - 1].width - 1 == length;
}
static_assert(TilesLine(kHipFields, kHipLineLength));
static_assert(TilesLine(kTycFields, kTycLineLength));

// Index of a field by name; an unknown name does not compile (every caller is consteval).
template <std::size_t N>
constexpr int FieldIndex(const std::array<FieldColumns, N>& fields, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (fields[i].name == name) return static_cast<int>(i);
  throw "unknown field name";
}

// The fields the viewer reads stand at the same positions in both files.
static_assert(kHipFields[FieldIndex(kHipFields, "Vmag")].first == 42);
static_assert(kHipFields[FieldIndex(kHipFields, "RAdeg")].first == 52);
static_assert(kHipFields[FieldIndex(kHipFields, "DEdeg")].first == 65);
static_assert(kHipFields[FieldIndex(kHipFields, "Plx")].first == 80);
static_assert(kHipFields[FieldIndex(kHipFields, "VTmag")].first == 231);
static_assert(kTycFields[FieldIndex(kTycFields, "Vmag")].first == 42);
static_assert(kTycFields[FieldIndex(kTycFields, "RAdeg")].first == 52);
static_assert(kTycFields[FieldIndex(kTycFields, "DEdeg")].first == 65);
static_assert(kTycFields[FieldIndex(kTycFields, "Plx")].first == 80);
static_assert(kTycFields[FieldIndex(kTycFields, "VTmag")].first == 231);

// A line with every field blank and the separators in place.
std::string LineTemplate(std::span<const FieldColumns> fields) {
  const FieldColumns& last = fields.back();
  std::string line(static_cast<std::size_t>(last.first + last.width - 1), ' ');
  for (std::size_t i = 0; i + 1 < fields.size(); ++i)
    line[static_cast<std::size_t>(fields[i].first + fields[i].width - 1)] = '|';
  return line;
}

// ---------------------------------------------------------------------------------------------
// Random numbers: splitmix64 to seed, xoshiro256** to draw. Own code, so the stream never changes
// with the standard library.

std::uint64_t SplitMix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

class Rng {
 public:
  explicit Rng(std::uint64_t seed) {
    for (std::uint64_t& s : state_) s = SplitMix64(seed);
  }
  std::uint64_t Next() {
    const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  bool Chance(double p) { return Uniform() < p; }
  // lo..hi inclusive; the modulo bias is far below anything a catalogue shows.
  int Int(int lo, int hi) {
    return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  double Normal() {  // Box-Muller, one value per call
    const double u1 = 1.0 - Uniform();
    const double u2 = Uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
  }
  char Pick(std::string_view choices) {
    return choices[Next() % static_cast<std::uint64_t>(choices.size())];
  }

 private:
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::array<std::uint64_t, 4> state_{};
};

// One independent stream per (seed, purpose, star), so a star's values do not depend on how many
// draws the stars before it took.
std::uint64_t StreamSeed(std::uint64_t seed, std::uint64_t purpose, std::uint64_t index) {
  std::uint64_t x = seed ^ (purpose * 0xD1B54A32D192ED03ULL);
  std::uint64_t y = SplitMix64(x) + index * 0xD6E8FEB86659FD93ULL;
  return SplitMix64(y);
}

// ---------------------------------------------------------------------------------------------
// Fixed-column number formatting. Numbers are rounded to a scaled integer first and written digit
// by digit: no printf, no locale, the same bytes everywhere.

struct NumberFormat {
  int decimals = 0;
  int width = 0;          // characters taken from the field's start; 0: the whole field
  bool plus = false;      // '+' before values >= 0 (declinations, the TYCHO correlations)
  bool zero_pad = false;  // leading zeros instead of blanks (000.05331696, +02.26739188)
};

class LineWriter {
 public:
  LineWriter(std::span<const FieldColumns> fields, char* line) : fields_(fields), line_(line) {}

  // Writes `scaled` / 10^decimals right-aligned. A value too wide for the field is clamped to the
  // widest one that fits; a negative below one drops its leading zero when needed ("-.19").
  void Scaled(int field, std::int64_t scaled, NumberFormat format) {
    const FieldColumns& column = fields_[static_cast<std::size_t>(field)];
    const int width = format.width > 0 ? format.width : column.width;
    const bool negative = scaled < 0;
    std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-scaled) : static_cast<std::uint64_t>(scaled);
    const bool sign = negative || format.plus;
    const int point = format.decimals > 0 ? 1 : 0;
    const int int_digits_room = width - (sign ? 1 : 0) - point - format.decimals;
    const std::uint64_t limit = Pow10(std::max(int_digits_room, 0) + format.decimals) - 1;
    magnitude = std::min(magnitude, limit);

    char digits[32];
    int n = 0;  // digits written backwards
    std::uint64_t rest = magnitude;
    for (int i = 0; i < format.decimals; ++i, rest /= 10) digits[n++] = Digit(rest % 10);
    if (point) digits[n++] = '.';
    const int min_int_digits = format.zero_pad ? int_digits_room : (int_digits_room > 0 ? 1 : 0);
    for (int i = 0; rest > 0 || i < min_int_digits; ++i, rest /= 10) digits[n++] = Digit(rest % 10);
    if (sign) digits[n++] = negative ? '-' : '+';

    char* out = Field(field) + width;
    for (int i = 0; i < n; ++i) *--out = digits[i];
  }
  void Fixed(int field, double value, NumberFormat format) {
    Scaled(field, std::llround(value * static_cast<double>(Pow10(format.decimals))), format);
  }
  void Int(int field, std::int64_t value, NumberFormat format = {}) {
    format.decimals = 0;
    Scaled(field, value, format);
  }
  void Text(int field, std::string_view text) {  // left-aligned, cut to the field
    const auto width = static_cast<std::size_t>(fields_[static_cast<std::size_t>(field)].width);
    std::memcpy(Field(field), text.data(), std::min(width, text.size()));
  }
  void Char(int field, char c) { *Field(field) = c; }
  int FieldWidth(int field) const { return fields_[static_cast<std::size_t>(field)].width; }
  char* Field(int field) { return line_ + fields_[static_cast<std::size_t>(field)].first - 1; }

 private:
  static std::uint64_t Pow10(int n) {
    std::uint64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
  }
  static char Digit(std::uint64_t d) { return static_cast<char>('0' + d); }

  std::span<const FieldColumns> fields_;
  char* line_;
};

// Writes `value` as `digits` characters with leading zeros at `out`.
void PutZeroPadded(char* out, std::int64_t value, int digits) {
  for (int i = digits - 1; i >= 0; --i, value /= 10) out[i] = static_cast<char>('0' + value % 10);
}
// Right-aligned with leading blanks.
void PutRight(char* out, std::int64_t value, int width) {
  std::memset(out, ' ', static_cast<std::size_t>(width));
  int i = width - 1;
  do {
    out[i--] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && i >= 0);
}

// ---------------------------------------------------------------------------------------------
// The sky: positions uniform on the sphere, a band along the galactic plane and a few clusters.

struct Vec3 {
  double x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(double k, Vec3 a) { return {k * a.x, k * a.y, k * a.z}; }
Vec3 Normalized(Vec3 a) {
  const double n = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return {a.x / n, a.y / n, a.z / n};
}
Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr double kDeg = std::numbers::pi / 180.0;

Vec3 FromRADec(double ra_deg, double dec_deg) {
  const double ra = ra_deg * kDeg, dec = dec_deg * kDeg;
  return {std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)};
}
// Galactic longitude and latitude to an equatorial (J2000) unit vector.
Vec3 FromGalactic(double l_deg, double b_deg) {
  const Vec3 g = FromRADec(l_deg, b_deg);
  // Rows: the galactic axes expressed in equatorial coordinates.
  constexpr double kM[3][3] = {{-0.0548755604, -0.8734370902, -0.4838350155},
                               {0.4941094279, -0.4448296300, 0.7469822445},
                               {-0.8676661490, -0.1980763734, 0.4559837762}};
  return {kM[0][0] * g.x + kM[1][0] * g.y + kM[2][0] * g.z,
          kM[0][1] * g.x + kM[1][1] * g.y + kM[2][1] * g.z,
          kM[0][2] * g.x + kM[1][2] * g.y + kM[2][2] * g.z};
}

// A position in the catalogue's own units: 1e-8 degree, RA in [0, 360), Dec in [-90, 90].
struct SkyPosition {
  std::int64_t ra_units;
  std::int64_t dec_units;
};
constexpr std::int64_t kUnitsPerDegree = 100'000'000;
constexpr std::int64_t kFullCircle = 360 * kUnitsPerDegree;

SkyPosition ToPosition(Vec3 v) {
  double ra = std::atan2(v.y, v.x) / kDeg;
  if (ra < 0) ra += 360.0;
  const double dec = std::asin(std::clamp(v.z, -1.0, 1.0)) / kDeg;
  std::int64_t ra_units = std::llround(ra * kUnitsPerDegree);
  if (ra_units >= kFullCircle) ra_units -= kFullCircle;
  return {ra_units, std::llround(dec * kUnitsPerDegree)};
}

struct SkyShape {
  double band_share;     // stars drawn near the galactic plane
  double band_sigma;     // their spread in galactic latitude, degrees
  double cluster_share;  // stars drawn in clusters
};

class SkyModel {
 public:
  SkyModel(std::uint64_t seed, SkyShape shape) : shape_(shape) {
    Rng rng(StreamSeed(seed, 1, 0));
    constexpr int kClusters = 32;
    for (int i = 0; i < kClusters; ++i) {
      // Most open clusters lie in the plane of the galaxy, a few anywhere.
      const Vec3 centre =
          rng.Chance(0.7) ? FromGalactic(rng.Uniform(0, 360), 4.0 * rng.Normal())
                          : FromRADec(rng.Uniform(0, 360), std::asin(rng.Uniform(-1, 1)) / kDeg);
      const Vec3 axis = std::fabs(centre.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
      const Vec3 e1 = Normalized(Cross(axis, centre));
      clusters_.push_back({.centre = centre,
                           .e1 = e1,
                           .e2 = Cross(centre, e1),
                           .sigma = rng.Uniform(0.3, 2.5) * kDeg,
                           .weight = rng.Uniform(0.2, 1.0)});
    }
    double total = 0;
    for (const Cluster& c : clusters_) total += c.weight;
    double run = 0;
    for (Cluster& c : clusters_) c.weight = (run += c.weight) / total;  // cumulative
  }

  SkyPosition Draw(Rng& rng) const {
    const double u = rng.Uniform();
    if (u < shape_.cluster_share) {
      const double pick = rng.Uniform();
      const Cluster* c = &clusters_.back();
      for (const Cluster& candidate : clusters_)
        if (pick < candidate.weight) {
          c = &candidate;
          break;
        }
      const double a = c->sigma * rng.Normal(), b = c->sigma * rng.Normal();
      return ToPosition(Normalized(c->centre + a * c->e1 + b * c->e2));
    }
    if (u < shape_.cluster_share + shape_.band_share) {
      double lat = shape_.band_sigma * rng.Normal();
      lat = std::clamp(lat, -89.9, 89.9);
      return ToPosition(FromGalactic(rng.Uniform(0, 360), lat));
    }
    return Uniform(rng);
  }
  // RA uniform, sin Dec uniform.
  static SkyPosition Uniform(Rng& rng) {
    const double ra = rng.Uniform(0, 360);
    const double dec = std::asin(rng.Uniform(-1, 1)) / kDeg;
    return ToPosition(FromRADec(ra, dec));
  }

 private:
  struct Cluster {
    Vec3 centre, e1, e2;  // unit vector to the centre and two tangents
    double sigma;         // radians
    double weight;        // cumulative share, the last one 1
  };
  SkyShape shape_;
  std::vector<Cluster> clusters_;
};

// ---------------------------------------------------------------------------------------------
// Magnitudes: counts grow as 10^(0.5 m) (log10 N(<m) ~ 0.5 m) until the catalogue's completeness
// falls off around `knee`. Drawn from a tabulated inverse distribution.

struct MagnitudeShape {
  double brightest;
  double faintest;
  double knee;      // where half the stars the counts law predicts are still catalogued
  double softness;  // width of the fall-off, magnitudes
};

class MagnitudeLaw {
 public:
  explicit MagnitudeLaw(MagnitudeShape shape) : shape_(shape) {
    const int steps = static_cast<int>((shape.faintest - shape.brightest) / kStep);
    cumulative_.reserve(static_cast<std::size_t>(steps) + 1);
    double total = 0;
    cumulative_.push_back(0);
    for (int i = 0; i < steps; ++i) {
      const double m = shape.brightest + (i + 0.5) * kStep;
      total += std::pow(10.0, 0.5 * m) / (1.0 + std::exp((m - shape.knee) / shape.softness));
      cumulative_.push_back(total);
    }
    for (double& c : cumulative_) c /= total;
  }
  double Draw(Rng& rng) const {
    const double u = rng.Uniform();
    const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), u);
    const auto i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(it - cumulative_.begin(), 1));
    const double lo = cumulative_[i - 1], hi = i < cumulative_.size() ? cumulative_[i] : 1.0;
    const double f = hi > lo ? (u - lo) / (hi - lo) : 0.0;
    return shape_.brightest + (static_cast<double>(i - 1) + f) * kStep;
  }

 private:
  static constexpr double kStep = 0.005;
  MagnitudeShape shape_;
  std::vector<double> cumulative_;
};

// ---------------------------------------------------------------------------------------------
// One star's physical values, common to both catalogues.

struct StarValues {
  double v;             // Johnson V
  double bv;            // B-V
  double vt, bt;        // Tycho magnitudes
  double hp;            // Hipparcos magnitude
  double plx;           // measured parallax, mas (may be negative)
  double e_plx;         // its standard error
  double pm_ra, pm_de;  // proper motion, mas/yr
  bool blank_vt;        // VT (and BT) missing: the viewer falls back to V
  bool blank_v;         // V missing too
  bool blank_plx;       // parallax missing
  bool blank_position;  // RA/Dec degrees missing (and with them the whole astrometry)
};

// `plx_error_at_9`: the parallax error at magnitude 9, mas; it grows with the magnitude.
StarValues DrawValues(Rng& rng, const MagnitudeLaw& law, double plx_error_at_9, bool near_star) {
  StarValues s{};
  s.v = near_star ? rng.Uniform(0.5, 5.0) : law.Draw(rng);

  // Colours: hot, solar-type and red stars.
  const double kind = rng.Uniform();
  s.bv = kind < 0.3 ? 0.05 + 0.15 * rng.Normal()
                    : (kind < 0.7 ? 0.62 + 0.15 * rng.Normal() : 1.15 + 0.22 * rng.Normal());
  s.bv = std::clamp(s.bv, -0.33, 2.2);
  const double bt_vt = s.bv / 0.85;
  s.vt = s.v + 0.09 * bt_vt;
  s.bt = s.vt + bt_vt;
  s.hp = s.v + 0.06 * s.bv + 0.01 * rng.Normal();

  // Distance from the absolute magnitude: dwarfs and giants; a rare near star.
  double true_plx;
  if (near_star) {
    true_plx = std::exp(rng.Uniform(std::log(30.0), std::log(300.0)));
  } else if (rng.Chance(0.0005)) {
    true_plx = std::exp(rng.Uniform(std::log(50.0), std::log(800.0)));
  } else {
    const double abs_mag = rng.Chance(0.6) ? 2.2 + 1.5 * rng.Normal() : 0.0 + 1.0 * rng.Normal();
    const double distance_pc = std::pow(10.0, (s.v - abs_mag + 5.0) / 5.0);
    true_plx = std::min(1000.0 / distance_pc, 250.0);
  }
  s.e_plx = plx_error_at_9 * std::pow(10.0, 0.2 * (s.v - 9.0)) * rng.Uniform(0.7, 1.3);
  s.plx = near_star ? true_plx : true_plx + s.e_plx * rng.Normal();

  const double pm_scale = 8.0 + 4.0 * std::max(true_plx, 0.0);
  s.pm_ra = pm_scale * rng.Normal();
  s.pm_de = pm_scale * rng.Normal();

  // A few lines with blank fields, as the real files have them.
  if (!near_star) {
    s.blank_position = rng.Chance(0.001);
    s.blank_plx = s.blank_position || rng.Chance(0.0025);
    s.blank_vt = rng.Chance(0.01);
    s.blank_v = s.blank_vt && rng.Chance(0.1);
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// Cross-identifications and designations, made up but shaped like the real ones.

// "hhmmm+ddmm": RA in hours and tenths of minutes, Dec in degrees and minutes.
void PutDoubleStarId(char* out, const SkyPosition& p) {
  const std::int64_t tenth_minutes = p.ra_units * 4 * 10 / kUnitsPerDegree % (24 * 600);
  PutZeroPadded(out, tenth_minutes / 600, 2);
  PutZeroPadded(out + 2, tenth_minutes % 600, 3);
  out[5] = p.dec_units < 0 ? '-' : '+';
  const std::int64_t minutes = std::abs(p.dec_units) * 60 / kUnitsPerDegree;
  PutZeroPadded(out + 6, minutes / 60, 2);
  PutZeroPadded(out + 8, minutes % 60, 2);
}

// A zone designation: letter, signed zone, then the number in the zone ("B+37 4912 ",
// "C-30  4146").
void PutZoneDesignation(char* out, char letter, const SkyPosition& p, int number_width, Rng& rng) {
  const double dec = static_cast<double>(p.dec_units) / kUnitsPerDegree;
  const double ra_fraction = static_cast<double>(p.ra_units) / static_cast<double>(kFullCircle);
  // The southern surveys reach fainter stars: more of them in a zone.
  const double depth = letter == 'B' ? 1.0 : (letter == 'C' ? 2.4 : 1.6);
  const int zone_size = 200 + static_cast<int>(4500 * depth * std::cos(dec * kDeg));
  const int number = 1 + static_cast<int>(ra_fraction * zone_size) + rng.Int(0, 3);
  out[0] = letter;
  out[1] = dec < 0 ? '-' : '+';
  PutZeroPadded(out + 2, static_cast<std::int64_t>(std::fabs(dec)), 2);
  out[4] = ' ';
  PutRight(out + 5, number, number_width);
}

std::int64_t HdNumber(const SkyPosition& p, Rng& rng) {
  const double f = static_cast<double>(p.ra_units) / static_cast<double>(kFullCircle);
  return std::clamp<std::int64_t>(std::llround(f * 359082) + rng.Int(-300, 300), 1, 359083);
}

std::string_view SpectralType(double bv, Rng& rng) {
  static constexpr std::array<std::array<std::string_view, 4>, 6> kTypes = {{
      {"B2V", "B5III", "B8V", "B9V"},
      {"A0V", "A2V", "A5V", "A7III"},
      {"F0V", "F2IV", "F5V", "F8V"},
      {"G0V", "G2V", "G5V", "G8III"},
      {"K0III", "K1III", "K2III", "K5V"},
      {"K5III", "M0III", "M2III", "M4III"},
  }};
  const std::size_t row = bv < -0.05  ? 0
                          : bv < 0.25 ? 1
                          : bv < 0.5  ? 2
                          : bv < 0.85 ? 3
                          : bv < 1.35 ? 4
                                      : 5;
  return kTypes[row][static_cast<std::size_t>(rng.Int(0, 3))];
}

// ---------------------------------------------------------------------------------------------
// The two line writers. Field positions come from the tables above, by name.

// The fields both files share up to position 257: positions, astrometry and photometry.
template <const auto& kTable>
void PutCommonFields(LineWriter& w, const SkyPosition& p, const StarValues& s, bool tycho,
                     Rng& rng) {
  constexpr auto f = [](std::string_view name) consteval { return FieldIndex(kTable, name); };
  // RA as hh mm ss.ss and Dec as +dd mm ss.s, rounded from the same units as the degrees.
  {
    std::int64_t cs = (p.ra_units * 24 + 50'000) / 100'000;  // hundredths of a second of time
    if (cs >= 24 * 360'000) cs -= 24 * 360'000;
    char* out = w.Field(f("RAhms"));
    PutZeroPadded(out, cs / 360'000, 2);
    PutZeroPadded(out + 3, cs / 6'000 % 60, 2);
    PutZeroPadded(out + 6, cs % 6'000 / 100, 2);
    out[8] = '.';
    PutZeroPadded(out + 9, cs % 100, 2);
  }
  {
    const std::int64_t t = (std::abs(p.dec_units) * 36 + 50'000) / 100'000;  // 0.1 arcsec
    char* out = w.Field(f("DEdms"));
    out[0] = p.dec_units < 0 ? '-' : '+';
    PutZeroPadded(out + 1, t / 36'000, 2);
    PutZeroPadded(out + 4, t / 600 % 60, 2);
    PutZeroPadded(out + 7, t % 600 / 10, 2);
    out[9] = '.';
    PutZeroPadded(out + 10, t % 10, 1);
  }
  if (!s.blank_v) w.Fixed(f("Vmag"), s.v, {.decimals = 2});
  if (!s.blank_position) {
    w.Scaled(f("RAdeg"), p.ra_units, {.decimals = 8, .zero_pad = true});
    w.Scaled(f("DEdeg"), p.dec_units, {.decimals = 8, .plus = true, .zero_pad = true});
  }
  if (rng.Chance(0.08)) w.Char(f("AstroRef"), rng.Pick(tycho ? "XXXY" : "*AB"));

  // Astrometry. TYCHO has one decimal fewer and a blank after the number.
  const int cut = tycho ? 1 : 0;
  const int dec = tycho ? 1 : 2;
  const auto put = [&](int field, double value) {
    w.Fixed(field, value, {.decimals = dec, .width = w.FieldWidth(field) - cut});
  };
  if (!s.blank_plx) put(f("Plx"), s.plx);
  if (!s.blank_position) {
    put(f("pmRA"), s.pm_ra);
    put(f("pmDE"), s.pm_de);
    const double e = s.e_plx;
    put(f("e_RAdeg"), e * rng.Uniform(0.6, 1.1));
    put(f("e_DEdeg"), e * rng.Uniform(0.5, 1.0));
    put(f("e_Plx"), e);
    put(f("e_pmRA"), e * rng.Uniform(0.7, 1.4));
    put(f("e_pmDE"), e * rng.Uniform(0.6, 1.2));
    static_assert(f("Corr9") == f("Corr0") + 9);
    for (int field = f("Corr0"); field <= f("Corr9"); ++field) {
      const double c = std::clamp(0.18 * rng.Normal(), -0.99, 0.99);
      w.Fixed(field, c, {.decimals = 2, .plus = tycho});
    }
  }
  // Goodness of fit.
  if (!s.blank_position)
    w.Fixed(f("F2"), std::clamp(1.2 * rng.Normal(), -9.99, 9.99), {.decimals = 2});

  // Tycho photometry.
  if (!s.blank_vt) {
    const double e_vt = std::min(0.002 + 0.004 * std::pow(10.0, 0.4 * (s.vt - 8.0)), 0.999);
    w.Fixed(f("BTmag"), s.bt, {.decimals = 3});
    w.Fixed(f("e_BTmag"), std::min(1.6 * e_vt, 0.999), {.decimals = 3});
    w.Fixed(f("VTmag"), s.vt, {.decimals = 3});
    w.Fixed(f("e_VTmag"), e_vt, {.decimals = 3});
  }
  if (!s.blank_v) {
    w.Fixed(f("B-V"), s.bv, {.decimals = 3});
    w.Fixed(f("e_B-V"), std::min(0.002 + 0.003 * std::pow(10.0, 0.4 * (s.v - 8.0)), 0.999),
            {.decimals = 3});
  }
}

void WriteHipLine(char* line, const SkyPosition& p, std::int64_t hip, const StarValues& s,
                  Rng& rng) {
  LineWriter w(kHipFields, line);
  constexpr auto f = [](std::string_view name) consteval { return FieldIndex(kHipFields, name); };
  w.Char(f("Catalog"), 'H');
  w.Int(f("HIP"), hip);
  if (rng.Chance(0.1)) w.Char(f("Proxy"), rng.Pick("HHHT"));
  PutCommonFields<kHipFields>(w, p, s, false, rng);
  if (rng.Chance(0.2)) w.Char(f("VarFlag"), rng.Pick("1112223"));
  if (!s.blank_v) w.Char(f("r_Vmag"), rng.Pick("HHHGGT"));
  if (!s.blank_position) w.Int(f("F1"), rng.Chance(0.7) ? 0 : rng.Int(1, 9));
  w.Int(f("HIP2"), hip);
  if (rng.Chance(0.1)) w.Char(f("m_BTmag"), rng.Pick("*AB"));
  if (!s.blank_v) {
    w.Char(f("r_B-V"), rng.Pick("GGT"));
    const double vi = s.bv * 1.05 + 0.03 * rng.Normal();
    w.Fixed(f("V-I"), vi, {.decimals = 2});
    w.Fixed(f("e_V-I"), std::clamp(0.01 * std::fabs(rng.Normal()), 0.0, 0.99), {.decimals = 2});
    w.Fixed(f("V-Ired"), vi, {.decimals = 2});
  }
  w.Char(f("r_V-I"), rng.Pick("AGHLLT"));
  if (rng.Chance(0.1)) w.Char(f("CombMag"), '*');

  // Hipparcos photometry.
  w.Fixed(f("Hpmag"), s.hp, {.decimals = 4});
  w.Fixed(f("e_Hpmag"), 0.0004 + 0.0006 * std::pow(10.0, 0.4 * (s.hp - 8.0)), {.decimals = 4});
  const double scatter = 0.004 + 0.004 * std::pow(10.0, 0.3 * (s.hp - 8.0));
  w.Fixed(f("Hpscat"), std::min(scatter, 0.999), {.decimals = 3});
  w.Int(f("o_Hpmag"), rng.Int(30, 280));
  if (rng.Chance(0.1)) w.Char(f("m_Hpmag"), rng.Pick("*AB"));
  w.Fixed(f("Hpmax"), s.hp - 2 * scatter, {.decimals = 2});
  w.Fixed(f("HPmin"), s.hp + 2 * scatter, {.decimals = 2});
  const bool variable = rng.Chance(0.05);
  if (variable) {
    w.Fixed(f("Period"), std::exp(rng.Uniform(std::log(0.3), std::log(900.0))), {.decimals = 2});
    w.Char(f("HvarType"), rng.Pick("MPRU"));
  } else if (rng.Chance(0.6)) {
    w.Char(f("HvarType"), rng.Pick("CCCCD"));
  }
  if (rng.Chance(0.15)) w.Char(f("moreVar"), rng.Pick("12"));
  if (rng.Chance(0.07)) w.Char(f("morePhoto"), 'A');

  // Double and multiple systems.
  if (rng.Chance(0.25)) {
    PutDoubleStarId(w.Field(f("CCDM")), p);
    w.Char(f("n_CCDM"), rng.Pick("HIIM"));
    w.Int(f("Nsys"), 1);
    w.Int(f("Ncomp"), rng.Int(2, 3));
    w.Char(f("MultFlag"), rng.Pick("CCCGOVX"));
    if (rng.Chance(0.3)) w.Char(f("Source"), rng.Pick("SP"));
    w.Char(f("Qual"), rng.Pick("AABBCD"));
    w.Text(f("m_HIP"), "AB");
    w.Int(f("theta"), rng.Int(0, 359));
    w.Fixed(f("rho"), std::exp(rng.Uniform(std::log(0.1), std::log(30.0))), {.decimals = 3});
    w.Fixed(f("e_rho"), rng.Uniform(0.001, 0.05), {.decimals = 3});
    w.Fixed(f("dHp"), rng.Uniform(0.0, 4.5), {.decimals = 2});
    w.Fixed(f("e_dHp"), rng.Uniform(0.01, 0.5), {.decimals = 2});
  } else {
    w.Int(f("Ncomp"), 1);
  }
  if (s.hp < 9.0 || rng.Chance(0.5)) w.Char(f("Survey"), 'S');
  if (rng.Chance(0.01)) w.Char(f("Chart"), 'G');
  if (rng.Chance(0.08)) w.Char(f("Notes"), rng.Pick("DGPW"));

  // Cross-identifications.
  if (s.v < 9.0 || rng.Chance(0.6)) w.Int(f("HD"), HdNumber(p, rng));
  const double dec_deg = static_cast<double>(p.dec_units) / kUnitsPerDegree;
  if (dec_deg > -23 && (s.v < 9.5 || rng.Chance(0.4)))
    PutZoneDesignation(w.Field(f("BD")), 'B', p, 4, rng);
  if (dec_deg < -22 && rng.Chance(0.7)) PutZoneDesignation(w.Field(f("CoD")), 'C', p, 5, rng);
  if (dec_deg < -18 && rng.Chance(0.75)) PutZoneDesignation(w.Field(f("CPD")), 'P', p, 5, rng);
  if (rng.Chance(0.999)) {
    w.Text(f("SpType"), SpectralType(s.bv, rng));
    w.Char(f("r_SpType"), rng.Pick("1234SSXXGK"));
  }
}

struct TycId {
  int region;     // 1..9600
  int sequence;   // number within the region
  int component;  // 1 mostly
};

void WriteTycLine(char* line, const SkyPosition& p, TycId id, const StarValues& s, Rng& rng) {
  LineWriter w(kTycFields, line);
  constexpr auto f = [](std::string_view name) consteval { return FieldIndex(kTycFields, name); };
  w.Char(f("Catalog"), 'T');
  {
    char* out = w.Field(f("TYC"));  // I4, blank, I5, blank, I1
    PutRight(out, id.region, 4);
    PutRight(out + 5, id.sequence, 5);
    PutRight(out + 11, id.component, 1);
  }
  if (rng.Chance(0.03)) w.Char(f("Proxy"), rng.Pick("HT"));
  PutCommonFields<kTycFields>(w, p, s, true, rng);
  if (!s.blank_position) w.Int(f("Nastro"), rng.Int(40, 160));
  if (s.vt < 9.0 && rng.Chance(0.7)) w.Int(f("HIP"), rng.Int(1, 120404));
  if (!s.blank_vt) w.Char(f("r_BTmag"), 'N');
  w.Int(f("Q"), rng.Int(1, 6));
  w.Fixed(f("Fs"),
          std::clamp(60.0 * std::pow(10.0, -0.2 * (s.vt - 8.0)) * rng.Uniform(0.6, 1.2), 1.0, 99.9),
          {.decimals = 1});
  if (rng.Chance(0.02)) w.Char(f("Source"), 'D');
  w.Int(f("Nphoto"), rng.Int(40, 180));
  if (!s.blank_vt) {
    const double scatter = std::min(0.05 + 0.1 * std::pow(10.0, 0.3 * (s.vt - 9.0)), 0.999);
    w.Fixed(f("VTscat"), scatter, {.decimals = 3});
    w.Fixed(f("VTmax"), s.vt - scatter, {.decimals = 2});
    w.Fixed(f("VTmin"), s.vt + 2.5 * scatter, {.decimals = 2});
  }
  if (rng.Chance(0.02)) w.Char(f("Var"), rng.Pick("UV"));
  const bool catalogued = s.v < 10.0 && rng.Chance(0.7);  // an old catalogue knows it
  w.Char(f("MultFlag"), catalogued ? rng.Pick("YYYS") : 'Z');
  if (catalogued) {
    w.Char(f("morePhoto"), 'B');
    w.Int(f("PPM"), std::clamp<std::int64_t>(
                        std::llround((90.0 - static_cast<double>(p.dec_units) / kUnitsPerDegree) /
                                     180.0 * 378909) +
                            rng.Int(-500, 500),
                        1, 378910));
    w.Int(f("HD"), HdNumber(p, rng));
    const double dec_deg = static_cast<double>(p.dec_units) / kUnitsPerDegree;
    if (dec_deg > -23) PutZoneDesignation(w.Field(f("BD")), 'B', p, 4, rng);
    if (dec_deg < -22 && rng.Chance(0.7)) PutZoneDesignation(w.Field(f("CoD")), 'C', p, 5, rng);
    if (dec_deg < -18 && rng.Chance(0.75)) PutZoneDesignation(w.Field(f("CPD")), 'P', p, 5, rng);
  }
}

// ---------------------------------------------------------------------------------------------
// The catalogue as a whole: draw every star's position, order them as the real file does
// (HIPPARCOS by RA, TYCHO by region and RA within it), then write the lines in that order.

enum class Catalogue { Hip, Tyc };

struct Profile {
  std::int64_t lines;
  MagnitudeShape magnitudes;
  SkyShape sky;
  double plx_error_at_9;
  int near_stars;  // bright stars with a large parallax placed on purpose (the demo's depth)
};

constexpr std::int64_t kHipFullLines = 118'218;
constexpr std::int64_t kTycFullLines = 1'058'332;

Profile FullProfile(Catalogue c, std::int64_t lines) {
  if (c == Catalogue::Hip)
    return {.lines = lines,
            .magnitudes = {.brightest = -1.5, .faintest = 12.5, .knee = 8.7, .softness = 0.45},
            .sky = {.band_share = 0.25, .band_sigma = 12.0, .cluster_share = 0.05},
            .plx_error_at_9 = 1.0,
            .near_stars = 0};
  return {.lines = lines,
          .magnitudes = {.brightest = -1.5, .faintest = 13.5, .knee = 11.0, .softness = 0.45},
          .sky = {.band_share = 0.35, .band_sigma = 9.0, .cluster_share = 0.06},
          .plx_error_at_9 = 1.5,
          .near_stars = 0};
}

// A small sky that still fills the default field (limit 10) with a few thousand stars.
Profile DemoProfile(Catalogue c) {
  Profile p = FullProfile(c, c == Catalogue::Hip ? 4000 : 6000);
  if (c == Catalogue::Tyc) p.magnitudes.knee = 9.8;
  p.near_stars = 12;
  return p;
}

constexpr int kTycBands = 24;            // 7.5 degrees of declination each
constexpr int kTycRegionsPerBand = 400;  // 0.9 degrees of RA each

int TycRegion(const SkyPosition& p) {
  const int band = std::min<int>(
      static_cast<int>((p.dec_units + 90 * kUnitsPerDegree) / (75 * kUnitsPerDegree / 10)),
      kTycBands - 1);
  const int segment = static_cast<int>(p.ra_units * kTycRegionsPerBand / kFullCircle);
  return band * kTycRegionsPerBand + segment + 1;
}

struct PlacedStar {
  std::uint64_t order;  // sort key: catalogue order
  SkyPosition position;
  std::uint32_t index;  // which star: selects its value stream
};

class OutputFile {
 public:
  OutputFile(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {
    buffer_.reserve(kBufferSize + 1024);
  }
  ~OutputFile() {
    if (file_ != nullptr && file_ != stdout) std::fclose(file_);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Room for `n` bytes at the end of the buffer; call Commit after writing them.
  char* Reserve(std::size_t n) {
    if (buffer_.size() + n > kBufferSize && !Flush()) return nullptr;
    const std::size_t at = buffer_.size();
    buffer_.resize(at + n);
    return buffer_.data() + at;
  }
  bool Flush() {
    if (!ok_) return false;
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
      Fail();
    buffer_.clear();
    return ok_;
  }
  // Flushes and closes; false with the reason printed when anything failed.
  bool Close() {
    if (!Flush()) return false;
    std::FILE* f = file_;
    file_ = nullptr;
    const bool closed = f == stdout ? std::fflush(f) == 0 : std::fclose(f) == 0;
    if (!closed) Fail();
    return ok_;
  }

 private:
  void Fail() {
    if (ok_) std::fprintf(stderr, "gen_catalog: %s: %s\n", path_.c_str(), std::strerror(errno));
    ok_ = false;
  }
  static constexpr std::size_t kBufferSize = 1 << 22;
  std::FILE* file_;
  std::string path_;
  std::vector<char> buffer_;
  bool ok_ = true;
};

bool WriteCatalogue(Catalogue c, const Profile& profile, std::uint64_t seed, bool crlf,
                    OutputFile& out) {
  const std::uint64_t cat_seed = seed * 2 + (c == Catalogue::Tyc ? 1 : 0);
  const SkyModel sky(cat_seed, profile.sky);
  const MagnitudeLaw law(profile.magnitudes);

  std::vector<PlacedStar> stars(static_cast<std::size_t>(profile.lines));
  for (std::size_t i = 0; i < stars.size(); ++i) {
    Rng rng(StreamSeed(cat_seed, 2, i));
    const bool near_star = i < static_cast<std::size_t>(profile.near_stars);
    const SkyPosition p = near_star ? SkyModel::Uniform(rng) : sky.Draw(rng);
    const std::uint64_t ra = static_cast<std::uint64_t>(p.ra_units);
    const std::uint64_t order =
        c == Catalogue::Hip ? ra : (static_cast<std::uint64_t>(TycRegion(p)) << 36) | ra;
    stars[i] = {order, p, static_cast<std::uint32_t>(i)};
  }
  // Ties broken by index: a total order, so the result does not depend on the sort.
  std::sort(stars.begin(), stars.end(), [](const PlacedStar& a, const PlacedStar& b) {
    return a.order != b.order ? a.order < b.order : a.index < b.index;
  });

  const std::string blank =
      LineTemplate(c == Catalogue::Hip ? std::span<const FieldColumns>(kHipFields)
                                       : std::span<const FieldColumns>(kTycFields));
  const std::string_view line_end = crlf ? "\r\n" : "\n";
  std::int64_t hip = 0;
  TycId tyc{0, 0, 1};
  for (const PlacedStar& star : stars) {
    Rng rng(StreamSeed(cat_seed, 3, star.index));
    const bool near_star = star.index < static_cast<std::uint32_t>(profile.near_stars);
    const StarValues values = DrawValues(rng, law, profile.plx_error_at_9, near_star);
    char* line = out.Reserve(blank.size() + line_end.size());
    if (line == nullptr) return false;
    std::memcpy(line, blank.data(), blank.size());
    std::memcpy(line + blank.size(), line_end.data(), line_end.size());
    if (c == Catalogue::Hip) {
      hip += rng.Chance(0.02) ? 2 : 1;  // the real numbering has a few gaps
      WriteHipLine(line, star.position, hip, values, rng);
    } else {
      const int region = TycRegion(star.position);
      if (region != tyc.region) tyc = {region, 0, 1};
      tyc.sequence += rng.Int(1, 20);
      tyc.component = rng.Chance(0.01) ? 2 : 1;
      WriteTycLine(line, star.position, tyc, values, rng);
    }
  }
  return out.Close();
}

// ---------------------------------------------------------------------------------------------
// Command line.

constexpr std::string_view kUsage =
    "usage: gen_catalog --catalog hip|tyc (--demo | --full | --lines N) [--seed S]\n"
    "                   [--crlf | --lf] [--out FILE]\n"
    "  Writes a synthetic catalogue in the distribution line format (CR LF by default)\n"
    "  to FILE or to standard output. The same seed gives the same bytes.\n";

struct Options {
  std::optional<Catalogue> catalogue;
  std::optional<Profile> profile;  // from --demo, --full or --lines; needs the catalogue first
  std::string size;                // "demo", "full" or the number of lines
  std::uint64_t seed = 1;
  bool crlf = true;
  std::string out;  // empty: standard output
};

template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// nullopt after printing the reason.
std::optional<Options> ParseOptions(int argc, char** argv) {
  Options o;
  int sizes = 0;
  const auto fail = [](std::string_view why) -> std::optional<Options> {
    std::fprintf(stderr, "gen_catalog: %.*s\n%.*s", static_cast<int>(why.size()), why.data(),
                 static_cast<int>(kUsage.size()), kUsage.data());
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
      std::exit(0);
    } else if (arg == "--catalog") {
      const auto v = value();
      if (v == "hip")
        o.catalogue = Catalogue::Hip;
      else if (v == "tyc")
        o.catalogue = Catalogue::Tyc;
      else
        return fail("--catalog takes hip or tyc");
    } else if (arg == "--demo" || arg == "--full") {
      o.size = arg.substr(2);
      ++sizes;
    } else if (arg == "--lines") {
      const auto v = value();
      if (!v || !ParseNumber<std::uint32_t>(*v)) return fail("--lines takes a number of lines");
      o.size = *v;
      ++sizes;
    } else if (arg == "--seed") {
      const auto v = value();
      const auto seed = v ? ParseNumber<std::uint64_t>(*v) : std::nullopt;
      if (!seed) return fail("--seed takes a non-negative integer");
      o.seed = *seed;
    } else if (arg == "--crlf") {
      o.crlf = true;
    } else if (arg == "--lf") {
      o.crlf = false;
    } else if (arg == "--out") {
      const auto v = value();
      if (!v || v->empty()) return fail("--out takes a file name");
      o.out = *v;
    } else {
      return fail("unknown argument: " + std::string(arg));
    }
  }
  if (!o.catalogue) return fail("--catalog is missing");
  if (sizes != 1) return fail("give exactly one of --demo, --full, --lines N");
  if (o.size == "demo")
    o.profile = DemoProfile(*o.catalogue);
  else if (o.size == "full")
    o.profile =
        FullProfile(*o.catalogue, *o.catalogue == Catalogue::Hip ? kHipFullLines : kTycFullLines);
  else
    o.profile = FullProfile(*o.catalogue, *ParseNumber<std::uint32_t>(o.size));
  return o;
}

int Run(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) return 2;
  std::FILE* file = stdout;
  if (!options->out.empty()) {
    file = std::fopen(options->out.c_str(), "wb");
    if (file == nullptr) {
      std::fprintf(stderr, "gen_catalog: %s: %s\n", options->out.c_str(), std::strerror(errno));
      return 1;
    }
  }
  OutputFile out(file, options->out.empty() ? "standard output" : options->out);
  if (!WriteCatalogue(*options->catalogue, *options->profile, options->seed, options->crlf, out)) {
    if (!options->out.empty()) std::remove(options->out.c_str());  // no half-written catalogue
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace slx

int main(int argc, char** argv) { return slx::Run(argc, argv); }
