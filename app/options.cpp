#include "app/options.h"

#include <climits>

bool ParseWholeNumber(const std::string& text, int& out) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  size_t p = b;
  const bool negative = p < e && text[p] == '-';
  if (negative) ++p;
  if (p == e) return false;
  long long value = 0;
  for (; p < e; ++p) {
    if (text[p] < '0' || text[p] > '9') return false;
    value = value * 10 + (text[p] - '0');
    if (value > INT_MAX) return false;
  }
  out = static_cast<int>(negative ? -value : value);
  return true;
}

int ParsePlacementNumber(const std::string& text) {
  int n = -1;
  return ParseWholeNumber(text, n) ? n : -1;
}
