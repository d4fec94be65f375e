/*
 * Checks number formatting and parsing against tables of expected results, under the current
 * locale and again under one whose decimal mark is a comma. The expectations sit in two functions,
 * so both tests run the same ones and a result that follows the locale fails in the second. That
 * test finds or builds a comma locale, runs the checks, then puts back the locale, the environment
 * and the disk.
 */
#include "platform/base/cnum.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include "tests/facility.h"

namespace {

// A null fixed text skips the fixed-point check for that row, and its decimals then go unused.
struct FormatCase {
  double value;
  int decimals;
  const char* fixed;
  const char* general;
};

const FormatCase kCases[] = {
    {3.14159, 2, "3.14", "3.14159"},
    {-0.5, 0, "-0", "-0.5"},       // printf rounds half to even
    {2.5, 0, "2", "2.5"},
    {1234567.0, 1, "1234567.0", "1.23457e+06"},
    {0.0001, 4, "0.0001", "0.0001"},
    {0.00001, 3, "0.000", "1e-05"},
    {100.0, 3, "100.000", "100"},
    {1e300, -1, nullptr, "1e+300"},
};

void checkformats() {
  for (const FormatCase& c : kCases) {
    if (c.fixed) {
      EXPECT_EQ(qb::formatfloat(c.value, c.decimals), c.fixed) << c.value;
    }
    EXPECT_EQ(qb::formatgeneral(c.value), c.general) << c.value;
  }
  // Written out in full, 1e300 has 301 digits, so a short fixed buffer would cut it.
  EXPECT_EQ(qb::formatfloat(1e300, 0).size(), 301u);
  EXPECT_EQ(qb::formatgeneral(1.0 / 3.0, 10), "0.3333333333");
}

struct ParseCase {
  const char* text;
  size_t consumed;
  double value;
};

// The consumed length includes leading blanks: "  -3.25e2," gives 2 blanks plus 7 characters, 9,
// and stops at the comma. An exponent without digits is left unread, so "1e+" consumes 1.
const ParseCase kParse[] = {
    {"12.5", 4, 12.5},      {"  -3.25e2,", 9, -325.0}, {"+7", 2, 7.0},
    {".5x", 2, 0.5},        {"5.", 2, 5.0},            {"1e", 1, 1.0},
    {"1e+", 1, 1.0},        {"2E-3", 4, 0.002},        {"\t4", 2, 4.0},
    {"1,5", 1, 1.0},
};

const char* const kNotNumbers[] = {"", "   ", "abc", "inf", "nan", "-", "+-1", ".", "-.e1"};

void checkparsing() {
  for (const ParseCase& c : kParse) {
    double v = -99.0;
    EXPECT_EQ(qb::parsedouble(c.text, std::strlen(c.text), v), c.consumed) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
  for (const char* t : kNotNumbers) {
    // The odd starting value shows that a failed parse leaves the output untouched.
    double v = -99.0;
    EXPECT_EQ(qb::parsedouble(t, std::strlen(t), v), 0u) << t;
    EXPECT_EQ(v, -99.0) << t;
  }
  // The length bounds the text: no reading past it.
  double v = 0;
  EXPECT_EQ(qb::parsedouble("123456", 3, v), 3u);
  EXPECT_EQ(v, 123.0);
  EXPECT_EQ(qb::parsedouble("0x", 1, v), 1u);  // "0" then the 'x' is not ours
  EXPECT_EQ(qb::parsedouble("1e999", 5, v), 5u);
  EXPECT_EQ(v, HUGE_VAL);
  EXPECT_EQ(qb::parsedouble("-1e999", 6, v), 6u);
  EXPECT_EQ(v, -HUGE_VAL);
  EXPECT_EQ(qb::parsedouble("1e-320", 6, v), 6u);
  EXPECT_GT(v, 0.0);  // subnormal kept, as strtod does
  // The string form must use up the whole text: a trailing blank passes, a unit does not.
  EXPECT_TRUE(qb::parsedouble(std::string(" 2.5 "), v));
  EXPECT_EQ(v, 2.5);
  EXPECT_FALSE(qb::parsedouble(std::string("2.5mm"), v));
}

TEST(CNumbers, FormatAndParse) {
  checkformats();
  checkparsing();
}

// Sets a locale whose decimal point is a comma; when none is installed, one
// is compiled into a temporary folder (LOCPATH) if localedef is there.
std::string setcommalocale(std::string& tempfolder) {
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"};
  for (const char* n : names)
    if (std::setlocale(LC_ALL, n)) return n;
  char tmpl[] = "/tmp/qblocaleXXXXXX";
  if (!::mkdtemp(tmpl)) return std::string();
  // Set before localedef runs, so the caller removes the folder even when compiling fails.
  tempfolder = tmpl;
  std::string cmd = "localedef -i de_DE -f UTF-8 " + tempfolder + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return std::string();
  ::setenv("LOCPATH", tempfolder.c_str(), 1);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return "de_DE.UTF-8";
  return std::string();
}

TEST(CNumbers, IndependentOfTheProcessLocale) {
  // Copied into a string, because later setlocale calls may overwrite the returned buffer.
  std::string saved = std::setlocale(LC_ALL, nullptr);
  std::string tempfolder;
  std::string name = setcommalocale(tempfolder);
  if (!name.empty()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", 3.5);
    EXPECT_STREQ(buf, "3,50");  // the locale really is in force
    checkformats();
    checkparsing();
    double v = 0;
    EXPECT_EQ(qb::parsedouble("1,5", 3, v), 1u);
    std::setlocale(LC_ALL, saved.c_str());
  }
  if (!tempfolder.empty()) {
    ::unsetenv("LOCPATH");
    std::filesystem::remove_all(tempfolder);
  }
  // Comes last, so the clean-up is done whatever the macro does when no locale was found.
  QB_NEED(!name.empty(), "a locale with a decimal comma (de_DE.UTF-8)");
}

}  // namespace
