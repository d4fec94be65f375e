#include "ui/props/hatchvalues.h"

#include "ui/common/util/evaluation.h"
#include "ui/common/util/ruletypelist.h"
#include "ui/common/util/texthelpers.h"

uint32_t ReadPointageText(const std::string& text, int* value) { return ParsePointageValue(text, value); }

uint32_t CheckRealText(const std::string& text, float minimum, float* value) {
  int failed = 0;
  const float v = EvalReal(text, &failed);
  if (failed != 0) return 1;
  if (!(v >= minimum) || v > 1e12f) return 22329;
  *value = v;
  return 0;
}
