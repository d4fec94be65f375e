#include "app/options.h"

int ParsePlacementNumber(const std::string& text) {
  int n = -1;
  return ParseWholeNumber(text, n) ? n : -1;
}
