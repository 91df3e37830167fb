/*
 * Checks how one fixed-position catalog line becomes a star, through two routes that must agree.
 * ReadLineValues turns text positions into numbers whatever their values are, while SelectStar
 * also applies a field of view and a magnitude limit, returning nothing for a rejected star.
 * MakeLine builds each input from a LineFields whose defaults describe a star that is kept, so a
 * case changes just the texts it is about. Tables cover odd texts and exact bounds, and separate
 * tests cover truncated lines, the band, the identifier and a NaN limit.
 */
#include "core/star_selection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/catalog_identifier.h"
#include "core_test_util.h"

namespace slx {
namespace {

using testing::LineFields;
using testing::MakeLine;

// Lowest and highest RA, lowest and highest Dec, then LimitMag. The bounds are exclusive, so even
// this widest field rejects a star at exactly RA 0 or Dec 90.
const FieldOfView kDefaultField{0, 360, -90, 90, 10};

struct ValuesCase {
  // Becomes the last part of the test's name, so it must be unique in its table and hold no spaces
  // or punctuation.
  std::string Name;
  LineFields Fields;
  double Ra, Dec, Parallax, Magnitude;
};

class LineValues : public ::testing::TestWithParam<ValuesCase> {};

TEST_P(LineValues, ReadFromTheirPositions) {
  const ValuesCase& c = GetParam();
  const TStar star = ReadLineValues(MakeLine(c.Fields));
  // The comparison is exact, so the text has to convert to the very double the compiler makes of
  // the literal in the table.
  EXPECT_EQ(star.RA, c.Ra);
  EXPECT_EQ(star.Dec, c.Dec);
  EXPECT_EQ(star.Parallax, c.Parallax);
  EXPECT_EQ(star.Magnitude, c.Magnitude);
  EXPECT_FALSE(star.Reserved);
}

// Applies one change to a default LineFields and returns it, so a table entry can alter a field
// inline. Untouched fields read as RA 180, Dec 10, parallax 4.1, VT 7.739 and V 6.53.
LineFields With(auto&& change) {
  LineFields f;
  change(f);
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineValues,
    ::testing::Values(
        ValuesCase{"Typical", {}, 180, 10, 4.1, 7.739},
        // Six characters of parallax: "   4.12" is read as "   4.1"; a TYCHO "   12.3" as "   12."
        ValuesCase{"TychoParallax", With([](LineFields& f) { f.parallax = "   12.3 "; }), 180, 10,
                   12, 7.739},
        ValuesCase{"NegativeParallax", With([](LineFields& f) { f.parallax = "  -2.50"; }), 180, 10,
                   -2.5, 7.739},
        ValuesCase{"BlankParallax", With([](LineFields& f) { f.parallax = "       "; }), 180, 10, 0,
                   7.739},
        ValuesCase{"BlankVtTakesV", With([](LineFields& f) { f.vt = "      "; }), 180, 10, 4.1,
                   6.53},
        ValuesCase{"BothBlank", With([](LineFields& f) {
                     // VT and V are converted as one joined text when VT alone gives 0. Here that
                     // text is eleven blanks, which gives 0 rather than an error.
                     f.vt = "      ";
                     f.v = "     ";
                   }),
                   180, 10, 4.1, 0},
        // A text that reads as 0 stays in front of the second source: " 0.000 6.53" fails.
        ValuesCase{"ZeroVtDoesNotConvertWithV", With([](LineFields& f) { f.vt = " 0.000"; }), 180,
                   10, 4.1, 0},
        // A VT text that does not convert, followed by V, does not convert either.
        ValuesCase{"BadVt", With([](LineFields& f) { f.vt = "  x.xx"; }), 180, 10, 4.1, 0},
        // A VT of "0" runs straight into V's text: "     0" + "06.53" reads 006.53.
        ValuesCase{"VtZeroJoinsV", With([](LineFields& f) {
                     f.vt = "     0";
                     f.v = "06.53";
                   }),
                   180, 10, 4.1, 6.53},
        ValuesCase{"BlankVtAndLeftAlignedV", With([](LineFields& f) {
                     f.vt = "      ";
                     // Blanks in front of a number are accepted, as BlankVtTakesV shows, but here
                     // two blanks follow the digits of the joined text, and the expected result is
                     // 0 instead of 6.5.
                     f.v = "6.5  ";
                   }),
                   180, 10, 4.1, 0},
        ValuesCase{"BlankRA", With([](LineFields& f) { f.ra = "            "; }), 0, 10, 4.1,
                   7.739},
        ValuesCase{"BadDecIsZero", With([](LineFields& f) { f.dec = "+1O.00000000"; }), 180, 0, 4.1,
                   7.739}),
    [](const auto& p) { return p.param.Name; });

// Cuts one good line at decreasing lengths. VT starts at offset 230 and V at offset 41, so length
// 233 leaves " 7." and reads 7, while length 231 leaves one blank and falls back to V. A field
// wholly past the end reads as 0.
TEST(LineValues, AShortLineGivesEachFieldTheCharactersItHolds) {
  const std::string full = MakeLine({});
  struct Case {
    std::size_t Length;
    double Ra, Dec, Parallax, Magnitude;
  };
  for (const Case c : {
           Case{236, 180, 10, 4.1, 7.739},  // reaches the last position read
           Case{235, 180, 10, 4.1, 7.73},   // " 7.73"
           Case{233, 180, 10, 4.1, 7},      // " 7."
           Case{231, 180, 10, 4.1, 6.53},   // " " does not convert: " " + " 6.53"
           Case{230, 180, 10, 4.1, 6.53},   // no VT at all: V alone
           Case{85, 180, 10, 4.1, 6.53},    // the whole parallax field
           Case{84, 180, 10, 4, 6.53},      // "   4"
           Case{82, 180, 10, 0, 6.53},      // "   ": blanks do not convert
           Case{70, 180, 10, 0, 6.53},      // Dec "+10.00"
           Case{58, 180, 0, 0, 6.53},       // RA "180.000", no Dec
           Case{46, 0, 0, 0, 6.53},         // V reaches its end
           Case{44, 0, 0, 0, 6},            // " 6."
           Case{42, 0, 0, 0, 0},            // " "
           Case{0, 0, 0, 0, 0},
       }) {
    SCOPED_TRACE(c.Length);
    // The view points into full, which therefore has to outlive the loop.
    const TStar star = ReadLineValues(std::string_view(full).substr(0, c.Length));
    EXPECT_EQ(star.RA, c.Ra);
    EXPECT_EQ(star.Dec, c.Dec);
    EXPECT_EQ(star.Parallax, c.Parallax);
    EXPECT_EQ(star.Magnitude, c.Magnitude);
    // The keep rule reads the same values.
    const std::optional<TStar> kept =
        SelectStar(std::string_view(full).substr(0, c.Length), FieldOfView{-1, 360, -90, 90, 20});
    // The lower RA bound of -1 lets a cut-off RA of 0 pass the strict comparison, and the limit of
    // 20 admits each magnitude in the table. What remains to reject a line is a magnitude of 0, as
    // at lengths 42 and 0.
    EXPECT_EQ(kept.has_value(), c.Magnitude != 0);
    if (kept) {
      EXPECT_EQ(kept->RA, c.Ra);
      EXPECT_EQ(kept->Dec, c.Dec);
      EXPECT_EQ(kept->Magnitude, c.Magnitude);
      EXPECT_EQ(kept->Band, c.Length > 231 ? MagnitudeBand::VT : MagnitudeBand::V);
    }
  }
}

// Parallax, V and the identifier keep their defaults. V still matters: a VT of " 0.000" is joined
// with it before the magnitude is settled.
struct KeepCase {
  std::string Name;
  FieldOfView Fov;
  std::string Ra, Dec, Vt;
  bool Kept;
};

class KeepRule : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeepRule, StrictInsideFieldAndBrighter) {
  const KeepCase& c = GetParam();
  LineFields f;
  f.ra = c.Ra;
  f.dec = c.Dec;
  f.vt = c.Vt;
  const std::string line = MakeLine(f);
  const auto star = SelectStar(line, c.Fov);
  EXPECT_EQ(star.has_value(), c.Kept);
  // Reading all values and then testing them must give the same verdict as SelectStar, which
  // decides from the raw line.
  EXPECT_EQ(InsideField(ReadLineValues(line), c.Fov), c.Kept) << "both paths agree";
  if (star) {
    const TStar all = ReadLineValues(line);
    EXPECT_EQ(star->RA, all.RA);
    EXPECT_EQ(star->Dec, all.Dec);
    EXPECT_EQ(star->Parallax, all.Parallax);
    EXPECT_EQ(star->Magnitude, all.Magnitude);
    EXPECT_FALSE(star->Reserved);
  }
}

// Bounds inside the sky's own range, so each can be hit by an ordinary star. The failing cases
// move one value of the star at RA 20, Dec 0, magnitude 3.5 onto a bound.
const FieldOfView kNarrow{10, 30, -5, 5, 6};

// Magnitude 0 is rejected although it is brighter than the limit of 10, yet -1.440 is kept, so the
// rule excludes exactly zero and not everything below it.
INSTANTIATE_TEST_SUITE_P(
    Table, KeepRule,
    ::testing::Values(
        KeepCase{"Inside", kDefaultField, "180.00000000", "+10.00000000", " 7.739", true},
        KeepCase{"RAZero", kDefaultField, "000.00000000", "+10.00000000", " 7.739", false},
        KeepCase{"RAJustAboveZero", kDefaultField, "000.00000001", "+10.00000000", " 7.739", true},
        KeepCase{"RA360", kDefaultField, "360.00000000", "+10.00000000", " 7.739", false},
        KeepCase{"DecMinus90", kDefaultField, "180.00000000", "-90.00000000", " 7.739", false},
        KeepCase{"DecPlus90", kDefaultField, "180.00000000", "+90.00000000", " 7.739", false},
        KeepCase{"DecJustInside", kDefaultField, "180.00000000", "-89.99999999", " 7.739", true},
        KeepCase{"MagAtLimit", kDefaultField, "180.00000000", "+10.00000000", "10.000", false},
        KeepCase{"MagJustBrighter", kDefaultField, "180.00000000", "+10.00000000", " 9.999", true},
        KeepCase{"NegativeMagnitude", kDefaultField, "180.00000000", "+10.00000000", "-1.440",
                 true},
        KeepCase{"ZeroMagnitudeNeverKept", kDefaultField, "180.00000000", "+10.00000000", " 0.000",
                 false},
        KeepCase{"BlankRANotKept", kDefaultField, "            ", "+10.00000000", " 7.739", false},
        // A declination that does not convert is 0, which passes the default field.
        KeepCase{"BadDecKept", kDefaultField, "180.00000000", "garbage", " 7.739", true},
        KeepCase{"NarrowInside", kNarrow, "020.00000000", "+00.00000000", " 3.500", true},
        KeepCase{"NarrowRAMin", kNarrow, "010.00000000", "+00.00000000", " 3.500", false},
        KeepCase{"NarrowRAMax", kNarrow, "030.00000000", "+00.00000000", " 3.500", false},
        KeepCase{"NarrowDecMin", kNarrow, "020.00000000", "-05.00000000", " 3.500", false},
        KeepCase{"NarrowDecMax", kNarrow, "020.00000000", "+05.00000000", " 3.500", false},
        KeepCase{"NarrowTooFaint", kNarrow, "020.00000000", "+00.00000000", " 6.000", false}),
    [](const auto& p) { return p.param.Name; });

// The limit applies to the magnitude after the fallback: with VT blank, V "10.00" equals the limit
// of 10 and is dropped, while " 9.99" is kept.
TEST(KeepRule, VMagnitudeFallbackDecidesTheLimit) {
  LineFields f;
  f.vt = "      ";
  f.v = "10.00";
  EXPECT_FALSE(SelectStar(MakeLine(f), kDefaultField));
  f.v = " 9.99";
  const auto star = SelectStar(MakeLine(f), kDefaultField);
  ASSERT_TRUE(star);
  EXPECT_EQ(star->Magnitude, 9.99);
}

TEST(KeepRule, AKeptStarCarriesItsIdentifierAndTheBandOfItsMagnitude) {
  struct BandCase {
    std::string Vt;
    std::string Id;
    MagnitudeBand Band;
    // The three numbers are packed as (first * kTyc2Radix + second) * 10 + third, with kTycFlag
    // set on top. "   1    13 1" thus gives (kTyc2Radix + 13) * 10 + 1, and a blank identifier
    // gives plain 0 without the flag.
    std::uint32_t PackedId;
  };
  const BandCase cases[] = {
      {" 7.739", "   1    13 1", MagnitudeBand::VT, kTycFlag | ((1 * kTyc2Radix + 13) * 10 + 1)},
      {"      ", "   1    13 1", MagnitudeBand::V, kTycFlag | ((1 * kTyc2Radix + 13) * 10 + 1)},
      {"      ", "            ", MagnitudeBand::V, 0},  // no identifier
      {"      ", "9537 12121 3", MagnitudeBand::V,
       kTycFlag | ((9537 * kTyc2Radix + 12121) * 10 + 3)},
  };
  for (const BandCase& c : cases) {
    LineFields f;
    f.vt = c.Vt;
    f.id = c.Id;
    const auto star = SelectStar(MakeLine(f), kDefaultField);
    // Stops the test here on failure, because the next lines dereference the optional.
    ASSERT_TRUE(star) << c.Vt;
    EXPECT_EQ(star->Band, c.Band) << c.Vt;
    EXPECT_EQ(star->Id, c.PackedId) << c.Id;
  }
}

// Each comparison with NaN is false, so the rule must ask whether a star is brighter than the
// limit. Asking whether it is too faint would let every star through.
TEST(KeepRule, NaNFieldKeepsNothing) {
  FieldOfView fov = kDefaultField;
  fov.LimitMag = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(SelectStar(MakeLine({}), fov));
}

}  // namespace
}  // namespace slx
