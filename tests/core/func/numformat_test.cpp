// Number formats: decimals with their rounding rules, sixteenths,
// twentieths, fractions, format codes and the exported text formatter.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "core/func/numformat.h"
#include "core/lang/message.h"
#include "core/model/work.h"

namespace {

// The text is cut out of the buffer by its end position. The message is cleared first so that the
// check judges this call alone.
std::string fmt(double v, char letter, int width, int decimals) {
  static char buf[kNumTextSize + 1];
  int pos = 0;
  clearmsg();
  formatnumber(v, letter, width, decimals, buf, 0, &pos);
  EXPECT_TRUE(msgok());
  return std::string(buf, static_cast<size_t>(pos));
}

// The mode is global. The destructor switches it off however the test ends, since the other tests
// expect sixteenths.
struct TwentiethsOn {
  TwentiethsOn() { isettwentieths_impl(1); }
  ~TwentiethsOn() { isettwentieths_impl(0); }
};

struct Case {
  double v;
  char letter;
  int width;
  int decimals;
  const char* want;
};

TEST(NumFormat, DecimalRounding) {
  // Width 0 means no padding. 'D' drops trailing zeros and '.' keeps them. A value that rounds to
  // zero loses its sign. Decimals give way to a narrow field, so 123.456 in five places is 123.5,
  // and also to large values: 123456789.123 keeps one of its five.
  const Case cases[] = {
      {2.5, 'D', 0, 0, "3"},
      {9.999, '.', 0, 2, "10.00"},
      {-0.004, '.', 0, 2, "0.00"},
      {-0.006, '.', 0, 2, "-0.01"},
      {1.5, 'D', 0, 3, "1.5"},
      {2.0, 'D', 0, 3, "2"},
      {2.0, '.', 0, 3, "2.000"},
      {0.5, 'D', 0, 2, "0.5"},
      {0.0, 'D', 0, 2, "0"},
      {123.456, 'D', 1, 2, " 123.46"},
      {123.456, '.', 5, 3, "123.5"},
      {1.5, '.', 6, 2, "  1.50"},
      {0.2449, '.', 4, 3, "0.24"},   // re-rounding does not raise a rounded 5
      {0.2451, '.', 4, 3, "0.25"},
      {123456789.123, '.', 0, 5, "123456789.1"},
      {-1234.5, 'D', 0, 0, "-1235"},
      {99999.99, '.', 0, 1, "100000.0"},
      {12345678901234.0, '.', 0, 3, "12345678901234"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fmt(c.v, c.letter, c.width, c.decimals), c.want) << c.v << " " << c.letter;
  }
}

TEST(NumFormat, HugeMagnitudesAreWrittenInFull) {
  EXPECT_EQ(fmt(1e21, 'D', 0, 2), "1000000000000000000000");
  const std::string clamped = fmt(-1e300, 'D', 0, 0);  // clamped to -1e99
  // The double nearest to 1e99 lies just below it and so has 99 digits; the minus sign makes 100
  // characters.
  EXPECT_EQ(clamped.size(), 100u);
  EXPECT_EQ(clamped.find_first_not_of("-0123456789"), std::string::npos);
}

TEST(NumFormat, SixteenthsAndFallbacks) {
  // The digits after the mark are sixteenths, always two of them: 0.25 * 16 = 4 is written as 04.
  // A fraction that rounds up to 16 carries into the whole part, so 3.9999 becomes 4 with no mark.
  const Case cases[] = {
      {3.5, '`', 0, 2, "3`08"},
      {-1.25, '`', 0, 2, "-1`04"},
      {0.75, '`', 0, 2, "0`12"},
      {4.0, '`', 0, 2, "4"},
      {3.9999, '`', 0, 2, "4"},
      {3.53, '`', 0, 2, "3.53"},    // no sixteenth: '.' fallback
      {3.5, '`', 6, 2, "  3`08"},
      {3.53, '\'', 0, 3, "3.53"},   // apostrophe: 'D' fallback drops zeros
      {-0.00001, '`', 0, 2, "0"},   // shows as 0: no sign
      {20000.5, '`', 0, 1, "20000.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fmt(c.v, c.letter, c.width, c.decimals), c.want) << c.v << " " << c.letter;
  }
}

TEST(NumFormat, TwentiethsMode) {
  // Halves go to the even twentieth: 0.125 is 2.5 twentieths and becomes 2, or 0.10, while 0.375
  // is 7.5 and becomes 8, or 0.40. The four decimals asked for are not used with the '`' letter;
  // it writes two.
  TwentiethsOn on;
  EXPECT_EQ(fmt(3.125, '`', 0, 4), "3.10");
  EXPECT_EQ(fmt(3.375, '`', 0, 4), "3.40");
  EXPECT_EQ(fmt(3.625, '`', 0, 4), "3.60");
  EXPECT_EQ(fmt(3.875, '`', 0, 4), "3.90");
  EXPECT_EQ(fmt(3.25, '\'', 0, 4), "3.25");
  EXPECT_EQ(fmt(-2.99, '`', 0, 4), "-3.00");
}

TEST(NumFormat, RoundToTwentieths) {
  EXPECT_FLOAT_EQ(roundtotwentieths(0.125f), 0.10f);
  EXPECT_FLOAT_EQ(roundtotwentieths(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(roundtotwentieths(1.99f), 2.0f);
  // The same rule holds below zero: -17.5 twentieths go to -18, which is -0.90.
  EXPECT_FLOAT_EQ(roundtotwentieths(-0.875f), -0.90f);
}

TEST(NumFormat, Fractions) {
  // The sign is repeated before the fraction because the text reads as a sum: -3-1/2 is -3.5. 'Q'
  // adds braces only when there is a fraction to enclose.
  const Case cases[] = {
      {3.5, 'F', 0, 2, "3+1/2"},
      {-3.5, 'F', 0, 2, "-3-1/2"},
      {0.25, 'F', 0, 2, "1/4"},
      {-0.25, 'F', 0, 2, "-1/4"},
      {2.75, 'Q', 0, 2, "{2+3/4}"},
      {4.0, 'Q', 0, 2, "4"},
      {0.015625, 'F', 0, 6, "1/64"},
      {0.333, 'F', 0, 3, "0.333"},   // no 64th close enough
      {0.5, 'f', 0, 3, "1/2"},
      {0.3, 'f', 0, 3, "0.300"},     // '.' fallback keeps the zeros
      {0.3, 'q', 0, 3, "0.300"},
      {1500.5, 'F', 0, 1, "1500.5"},  // above 1,000
      {3.5, 'F', 4, 2, "3.50"},      // the fraction is wider than the field
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fmt(c.v, c.letter, c.width, c.decimals), c.want) << c.v << " " << c.letter;
  }
}

TEST(NumFormat, FractionFinestStep) {
  char buf[kNumTextSize + 1];
  int pos = 0;
  clearmsg();
  // The last argument is the finest step allowed. With 0.25 an eighth is too fine and the decimal
  // form is used; 0.125 just admits it, and a large value such as 100 does not rule it out.
  formatfraction('F', 'D', 0, 3, buf, 0, &pos, 0.125, 0.25);
  EXPECT_EQ(std::string(buf, pos), "0.125");
  formatfraction('F', 'D', 0, 3, buf, 0, &pos, 0.125, 0.125);
  EXPECT_EQ(std::string(buf, pos), "1/8");
  formatfraction('F', 'D', 0, 3, buf, 0, &pos, 0.125, 100.0);
  EXPECT_EQ(std::string(buf, pos), "1/8");
}

TEST(NumFormat, NearestFraction) {
  int w = 0, n = 0, d = 0;
  double err = 0;
  // A fraction that rounds up to one goes into the whole part, leaving 0 over 1 and not 1 over 1.
  nearestfraction(2.9999, &w, &n, &d, &err);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(d, 1);
  nearestfraction(1.375, &w, &n, &d, &err);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(d, 8);
  EXPECT_DOUBLE_EQ(err, 0.0);
}

TEST(NumFormat, BufferFullWritesNothing) {
  char buf[kNumTextSize + 1];
  // The filler shows whether a refused call touched the buffer.
  std::memset(buf, 'x', sizeof buf);
  int pos = 0;
  clearmsg();
  // "12.34" needs five places and three are left, so nothing is written and pos comes back as the
  // start position. Starting five before the end, the text fits exactly.
  formatreal('D', 0, 2, buf, kNumTextSize - 3, &pos, 12.34);
  EXPECT_TRUE(msgis("UITBUF"));
  EXPECT_EQ(pos, kNumTextSize - 3);
  EXPECT_EQ(buf[kNumTextSize - 3], 'x');
  clearmsg();
  formatreal('D', 0, 2, buf, kNumTextSize - 5, &pos, 12.34);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(pos, kNumTextSize);
  clearmsg();
  formatsixteenths('.', 300, 0, buf, kNumTextSize - 10, &pos, 1.5);
  EXPECT_TRUE(msgis("UITBUF"));
  clearmsg();
}

TEST(NumFormat, CodesRoundTrip) {
  for (char letter : {'D', 'F', 'Q', '.', '`', 'f', 'q', '\''}) {
    uint16_t code = 0;
    encodenumformat(letter, 12, 3, &code);
    char l = 0;
    int w = 0, d = 0;
    decodenumformat(code, &l, &w, &d);
    EXPECT_EQ(l, letter);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(d, 3);
  }
  char l = 0;
  int w = 0, d = 0;
  // The low four bits hold the decimals and the next eight the width. A code with its top bit set
  // decodes as 'D' whatever the letter bits say, here 1.
  decodenumformat(0x9123, &l, &w, &d);  // top bit set
  EXPECT_EQ(l, 'D');
  EXPECT_EQ(w, 0x12);
  EXPECT_EQ(d, 3);
}

TEST(NumFormat, TextFormatExport) {
  char buf[kNumTextSize + 1];
  int len = 0;
  clearmsg();
  // A first argument of -2 starts the text two characters into the buffer, and the length counts
  // them: 2 + 5 = 7.
  EXPECT_EQ(itextformat_impl(-2, 2, 0, 'f', 2.5, &len, 100.0, buf), 1);
  EXPECT_EQ(len, 7);
  EXPECT_STREQ(buf + 2, "2+1/2");
  itextformat_impl(0, 2, 0, '\'', 2.5, &len, 100.0, buf);  // apostrophe: plain decimal
  EXPECT_STREQ(buf, "2.50");
}

TEST(NumFormat, IndependentOfProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned. The locales tried
  // write a decimal comma, which must not reach the output.
  const std::string saved = old ? old : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  }
  EXPECT_EQ(fmt(1.25, '.', 0, 2), "1.25");
  EXPECT_EQ(fmt(1e21, 'D', 0, 0), "1000000000000000000000");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
