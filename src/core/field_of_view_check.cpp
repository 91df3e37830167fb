/*
 * Turns five texts into a field of view, testing each value right after its conversion because
 * both maximum tests compare with the minimum stored before them. The first failure returns no
 * view, only the test's name, which FieldCheckText puts into words.
 */
#include "core/field_of_view_check.h"

#include "core/parse_real.h"

namespace slx {

FieldCheckResult CheckFieldOfViewTexts(const FieldOfViewTexts& t) {
  FieldOfView v;
  v.RAMin = ParseReal(t.RAMinText).Value;
  // The negated form refuses a NaN as well. A minimum of 360 passes here, but then no maximum can
  // be both above it and at most 360, so the next test fails.
  if (!(v.RAMin >= 0 && v.RAMin <= 360)) return {std::nullopt, FieldCheck::RAMin};
  v.RAMax = ParseReal(t.RAMaxText).Value;
  if (!(v.RAMax >= 0 && v.RAMax <= 360 && v.RAMax > v.RAMin))
    return {std::nullopt, FieldCheck::RAMax};
  v.DecMin = ParseReal(t.DecMinText).Value;
  if (!(v.DecMin >= -90 && v.DecMin <= 90)) return {std::nullopt, FieldCheck::DecMin};
  v.DecMax = ParseReal(t.DecMaxText).Value;
  if (!(v.DecMax >= -90 && v.DecMax <= 90 && v.DecMax > v.DecMin))
    return {std::nullopt, FieldCheck::DecMax};
  // An empty magnitude text is no limit: it must convert.
  const ParsedReal mag = ParseReal(t.LimitMagText);
  if (!mag.Ok || !(mag.Value >= -2 && mag.Value <= 20)) return {std::nullopt, FieldCheck::LimitMag};
  v.LimitMag = mag.Value;
  return {v, FieldCheck::Passed};
}

std::string_view FieldCheckText(FieldCheck check) {
  switch (check) {
    case FieldCheck::Passed:
      return "";
    case FieldCheck::RAMin:
      return "it must hold 0 <= RAMin <= 360";
    case FieldCheck::RAMax:
      return "it must hold 0 <= RAMax <= 360 and RAMax > RAMin";
    case FieldCheck::DecMin:
      return "it must hold -90 <= DecMin <= 90";
    case FieldCheck::DecMax:
      return "it must hold -90 <= DecMax <= 90 and DecMax > DecMin";
    case FieldCheck::LimitMag:
      return "the limiting magnitude must be a number from -2 to 20";
  }
  return "";
}

}  // namespace slx
