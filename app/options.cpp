/*
 * Turns stored placement text into a number; -1 also means refused.
 */
#include "app/options.h"

#include "ui/common/util/texthelpers.h"

int ParsePlacementNumber(const std::string& text) {
  int32_t n = -1;
  return ParseIntAtLeast(text, -2147483647, n) ? n : -1;
}
