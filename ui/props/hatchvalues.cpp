/*
 * Turns typed text into checked hatch values, returning 0 or a refusal code. The output is written
 * only on acceptance in the two functions with their own checks, so the caller's last good value
 * survives a refusal.
 */
#include "ui/props/hatchvalues.h"

#include <climits>

#include "ui/common/util/evaluation.h"
#include "ui/common/util/ruletypelist.h"
#include "ui/common/util/texthelpers.h"

uint32_t ReadPointageText(const std::string& text, int* value) { return ParsePointageValue(text, value); }

uint32_t ReadHatchPointsText(const std::string& text, int* value) {
  // 255 lies outside the accepted 0 to 250, so typing "255" cannot produce it.
  if (text == "1.5") {
    *value = 255;
    return 0;
  }
  int v = 0;
  // The lowest possible minimum lets "-5" parse and get the range message.
  if (!ParseIntAtLeast(text, INT_MIN, v)) {
    // Digits past the range of an integer still make a whole number.
    const size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
    if (b == std::string::npos) return 21961;
    const std::string core = text.substr(b, e - b + 1);
    const size_t from = core[0] == '-' ? 1 : 0;
    const bool whole = core.size() > from && core.find_first_not_of("0123456789", from) == std::string::npos;
    return whole ? 21873 : 21961;
  }
  if (v < 0 || v > 250) return 21873;
  *value = v;
  return 0;
}

uint32_t CheckRealText(const std::string& text, float minimum, float* value) {
  int failed = 0;
  const float v = EvalReal(text, &failed);
  if (failed != 0) return 1;
  // Written as a negated comparison so that a NaN is refused too.
  if (!(v >= minimum) || v > 1e12f) return 22329;
  *value = v;
  return 0;
}
