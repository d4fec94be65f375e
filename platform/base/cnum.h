// Numbers as text in the "C" locale, whatever the process locale is:
// design files and command lines always use '.' as the decimal point.
#pragma once

#include <cstddef>
#include <string>

namespace qb {

// Fixed notation with the given number of decimals (like "%.*f"); negative
// decimals count as 0.
std::string formatfloat(double value, int decimals);
// Like "%g" (6 significant digits) or "%.*g" with the given precision.
std::string formatgeneral(double value, int precision = 6);

// Parses a decimal number (optional sign, digits, '.', exponent; leading
// blanks and tabs skipped) from p[0..len). Returns the number of characters
// consumed including the skipped blanks, or 0 when no number starts there
// (out is then left unchanged). Out-of-range values give +-HUGE_VAL or 0
// as strtod does.
size_t parsedouble(const char* p, size_t len, double& out);
// Whole-text convenience: true when text (blanks around allowed) is a number.
bool parsedouble(const std::string& text, double& out);

}  // namespace qb
