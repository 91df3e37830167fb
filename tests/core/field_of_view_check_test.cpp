// The five tests of the field of view, in their order, and which one refuses a field.
#include "core/field_of_view_check.h"

#include <gtest/gtest.h>

namespace slx {
namespace {

struct CheckCase {
  // Filled in the order RAMin, RAMax, DecMin, DecMax, LimitMag; {} keeps the defaults, which must
  // pass.
  FieldOfViewTexts Texts;
  FieldCheck Failed;
};

// In most refused rows the texts before the failing one are acceptable, so the row pins down a
// single test. "abc" is refused as RAMax because its 0 is not above a RAMin of 0. The magnitude
// limits belong to the range: -2 and 20 pass, -2.5 and 20.5 do not.
TEST(FieldOfViewCheck, NamesTheFirstTestThatFails) {
  const CheckCase cases[] = {
      {{}, FieldCheck::Passed},
      {{"-1", "360", "-90", "90", "10"}, FieldCheck::RAMin},
      {{"361", "360", "-90", "90", "10"}, FieldCheck::RAMin},
      {{"10", "10", "-90", "90", "10"}, FieldCheck::RAMax},  // not above RAMin
      {{"0", "360.5", "-90", "90", "10"}, FieldCheck::RAMax},
      {{"0", "abc", "-90", "90", "10"}, FieldCheck::RAMax},  // no number counts as 0
      {{"0", "360", "-91", "90", "10"}, FieldCheck::DecMin},
      {{"0", "360", "5", "5", "10"}, FieldCheck::DecMax},
      {{"0", "360", "-90", "90.1", "10"}, FieldCheck::DecMax},
      {{"0", "360", "-90", "90", ""}, FieldCheck::LimitMag},  // must convert
      {{"0", "360", "-90", "90", "20.5"}, FieldCheck::LimitMag},
      {{"0", "360", "-90", "90", "-2.5"}, FieldCheck::LimitMag},
      // Several wrong: the first in the order is named.
      {{"-1", "-1", "-91", "91", "99"}, FieldCheck::RAMin},
      {{"0", "0", "-91", "91", "99"}, FieldCheck::RAMax},
      {{"0", "360", "-90", "90", "-2"}, FieldCheck::Passed},
      {{"0", "360", "-90", "90", "20"}, FieldCheck::Passed},
  };
  for (const CheckCase& c : cases) {
    const FieldCheckResult r = CheckFieldOfViewTexts(c.Texts);
    EXPECT_EQ(r.Failed, c.Failed) << c.Texts.RAMinText << " " << c.Texts.RAMaxText << " "
                                  << c.Texts.DecMinText << " " << c.Texts.DecMaxText << " "
                                  << c.Texts.LimitMagText;
    // Values and message exclude each other: a passed field has a view and an empty text, a
    // refused one has a text and no view.
    EXPECT_EQ(r.View.has_value(), c.Failed == FieldCheck::Passed);
    EXPECT_EQ(FieldCheckText(r.Failed).empty(), c.Failed == FieldCheck::Passed);
  }
}

// Five different values would expose a mix-up of fields. Each is exact in binary, so plain
// equality is enough.
TEST(FieldOfViewCheck, GivesTheValuesOfAnAcceptedField) {
  const FieldCheckResult r = CheckFieldOfViewTexts({"83.5", "90", "-10", "+12.25", "6.5"});
  ASSERT_TRUE(r.View);
  EXPECT_EQ(r.View->RAMin, 83.5);
  EXPECT_EQ(r.View->RAMax, 90);
  EXPECT_EQ(r.View->DecMin, -10);
  EXPECT_EQ(r.View->DecMax, 12.25);
  EXPECT_EQ(r.View->LimitMag, 6.5);
}

}  // namespace
}  // namespace slx
