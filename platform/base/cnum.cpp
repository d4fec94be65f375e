#include "platform/base/cnum.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <string>
#include <system_error>

namespace qb {

namespace {

// std::to_chars is locale-independent and, with a precision, prints exactly
// what printf would in the "C" locale.
std::string tochars(double value, std::chars_format fmt, int precision) {
  std::string buf(400 + static_cast<size_t>(precision), '\0');
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, fmt, precision);
  if (r.ec != std::errc()) return std::string();
  buf.resize(static_cast<size_t>(r.ptr - buf.data()));
  return buf;
}

locale_t clocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

inline bool isdigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string formatfloat(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 340) decimals = 340;  // beyond any double's digits
  return tochars(value, std::chars_format::fixed, decimals);
}

std::string formatgeneral(double value, int precision) {
  if (precision < 0) precision = 6;
  if (precision > 340) precision = 340;
  return tochars(value, std::chars_format::general, precision);
}

size_t parsedouble(const char* p, size_t len, double& out) {
  if (!p) return 0;
  size_t i = 0;
  while (i < len && (p[i] == ' ' || p[i] == '\t')) ++i;
  size_t numstart = i;
  bool negative = false;
  if (i < len && (p[i] == '+' || p[i] == '-')) {
    negative = p[i] == '-';
    ++i;
  }
  // Digits must follow (possibly after a '.'): no "inf", "nan" or hex forms,
  // which would swallow names of the command language.
  if (!(i < len && (isdigit(p[i]) || (p[i] == '.' && i + 1 < len && isdigit(p[i + 1]))))) return 0;
  double v = 0.0;
  auto r = std::from_chars(p + i, p + len, v, std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) return 0;
  size_t end = static_cast<size_t>(r.ptr - p);
  if (r.ec == std::errc::result_out_of_range) {
    // Let strtod pick HUGE_VAL, 0 or the subnormal, as C code expects.
    std::string copy(p + numstart, end - numstart);
    out = strtod_l(copy.c_str(), nullptr, clocale());
    return end;
  }
  out = negative ? -v : v;
  return end;
}

bool parsedouble(const std::string& text, double& out) {
  double v = 0.0;
  size_t n = parsedouble(text.data(), text.size(), v);
  if (n == 0) return false;
  while (n < text.size() && (text[n] == ' ' || text[n] == '\t')) ++n;
  if (n != text.size()) return false;
  out = v;
  return true;
}

}  // namespace qb
