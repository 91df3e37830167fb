/*
 * Compares two ways of getting star values out of a catalogue line: ReadFieldsInLayout, which
 * takes four fields together and may refuse a line, and the reading of single fields. Lines are
 * built by MakeLine from field texts, and accepted values must match ParseReal on the same columns
 * bit for bit. SelectStar, which goes from text to a kept star, must also decide as InsideField
 * does on the values from ReadLineValues. The joint reading needs AVX2, so checks that demand it
 * are skipped or guarded elsewhere, while the keep rule is tested on any CPU.
 */
#include "core/line_fields.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "core/parse_real.h"
#include "core/star_selection.h"
#include "core/vector_steps.h"
#include "core_test_util.h"

namespace slx {
namespace {

using testing::LineFields;
using testing::MakeLine;

// The fields are read together only on the AVX2 steps (a CPU without AVX2, or the plain steps
// asked for, reads them one by one).
bool Avx2StepsTaken() { return UseAvx2Steps(); }

// Spans count columns from 1 and include both ends: First 3, Last 5 means offset 2, length 3.
// Comparing bits instead of values also tells -0 from 0, which matters for a declination such as
// -00.00000000.
void ExpectField(double got, const std::string& line, FieldSpan span) {
  const std::string text = line.substr(span.First - 1, span.Last - span.First + 1);
  const ParsedReal want = ParseReal(text);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want.Value))
      << '"' << text << "\": " << got << " against " << want.Value;
}

TEST(FieldsInLayout, TheCatalogueFormsAreReadTogether) {
  if (!Avx2StepsTaken()) GTEST_SKIP() << "no AVX2: the fields are read one by one";
  for (const char* dec : {"+10.00000000", "-89.99999999", "-00.00000000"}) {
    LineFields f;
    f.dec = dec;
    f.parallax = " -14.7 ";
    const std::string line = MakeLine(f);
    ScanValues v;
    ASSERT_TRUE(ReadFieldsInLayout(line, v)) << dec;
    ExpectField(v.RA, line, kRAField);
    ExpectField(v.Dec, line, kDecField);
    ExpectField(v.Parallax, line, kParallaxField);
    ExpectField(v.Magnitude, line, kMagnitudeField);
  }
  ScanValues v;
  EXPECT_FALSE(ReadFieldsInLayout(MakeLine(LineFields{.length = 235}), v))
      << "a line that ends inside the magnitude";
  // An exponent form does not have the fixed digits and point of the layout, so the joint reading
  // has to refuse it.
  EXPECT_FALSE(ReadFieldsInLayout(MakeLine(LineFields{.ra = "1.8E2       "}), v));
}

TEST(FieldsInLayout, TheKeepRuleIsStrictAtEveryBound) {
  // Each rejected case below breaks one bound by exact equality, and the last case passes by one
  // unit of the final digit: 100.00000001 is kept where 100.00000000 is not.
  const FieldOfView fov{100, 200, -30, 30, 9};
  struct Case {
    const char* Ra;
    const char* Dec;
    const char* Magnitude;
    bool Kept;
  };
  for (const Case& c : {Case{"150.00000000", "+00.00000000", " 8.999", true},
                        Case{"100.00000000", "+00.00000000", " 8.999", false},
                        Case{"200.00000000", "+00.00000000", " 8.999", false},
                        Case{"150.00000000", "-30.00000000", " 8.999", false},
                        Case{"150.00000000", "+30.00000000", " 8.999", false},
                        Case{"150.00000000", "+29.99999999", " 9.000", false},
                        Case{"100.00000001", "-29.99999999", " 0.001", true}}) {
    LineFields f;
    f.ra = c.Ra;
    f.dec = c.Dec;
    f.vt = c.Magnitude;
    const std::string line = MakeLine(f);
    EXPECT_EQ(SelectStar(line, fov).has_value(), c.Kept)
        << c.Ra << ' ' << c.Dec << ' ' << c.Magnitude;
    EXPECT_EQ(InsideField(ReadLineValues(line), fov), c.Kept);
  }
}

// Lines whose fields are mostly in the catalogue's layout and now and then not: where the fields
// are read together the values are ParseReal's, and the keep rule gives what it gives on values
// read one by one.
TEST(FieldsInLayout, RandomLinesAgreeWithTheFieldByFieldReading) {
  std::mt19937 rng(11);
  const std::string other = " +-.0123456789eE|x";
  const auto near_layout = [&](const std::string& layout) {
    return testing::NearLayout(rng, layout, other, 8);
  };
  // Comparisons with NaN are false, so a bound test written the other way round would change its
  // answer. The two NaN fields make such a difference between the two paths visible.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const FieldOfView fields[] = {{0, 360, -90, 90, 20},
                                {10, 200, -30, 60, 9},
                                {0, 360, -90, 90, 0.5},
                                {nan, 360, -90, 90, 20},
                                {0, 360, -90, 90, nan}};
  int together = 0;
  for (int i = 0; i < 100000; ++i) {
    LineFields f;
    f.ra = near_layout("ddd.dddddddd");
    f.dec = near_layout("sdd.dddddddd");
    f.parallax = near_layout("  sd.dd");
    // About one line in four draws its vt from the zero form, so that magnitudes at or near 0.000
    // come up often.
    f.vt = rng() % 4 == 0 ? near_layout(" 0.000") : near_layout("sd.ddd");
    f.v = near_layout("sd.dd");
    const std::string line = MakeLine(f);
    ScanValues v;
    if (ReadFieldsInLayout(line, v)) {
      ++together;
      ExpectField(v.RA, line, kRAField);
      ExpectField(v.Dec, line, kDecField);
      ExpectField(v.Parallax, line, kParallaxField);
      ExpectField(v.Magnitude, line, kMagnitudeField);
    }
    const TStar star = ReadLineValues(line);
    for (const FieldOfView& fov : fields) {
      const std::optional<TStar> kept = SelectStar(line, fov);
      ASSERT_EQ(kept.has_value(), InsideField(star, fov)) << line.substr(40, 50);
      if (kept) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(kept->Magnitude),
                  std::bit_cast<std::uint64_t>(star.Magnitude));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(kept->Parallax),
                  std::bit_cast<std::uint64_t>(star.Parallax));
      }
    }
    // ExpectField records a failure without ending the test, so this stops at the first bad line
    // instead of reporting up to 100000 of them.
    if (::testing::Test::HasFailure()) return;
  }
  // Without this count the test could pass with the joint reading refusing nearly all lines. On
  // the plain steps no such minimum is asked.
  if (Avx2StepsTaken()) {
    EXPECT_GT(together, 1000) << "the layout came up too rarely to test it";
  }
}

}  // namespace
}  // namespace slx
