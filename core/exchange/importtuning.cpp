#include "core/exchange/importtuning.h"

float iGetImportUnits_impl(int unit) {
  if (unit == 1) return 1.0f;
  if (unit == 2) return 10.0f;
  return 25.4f;
}
