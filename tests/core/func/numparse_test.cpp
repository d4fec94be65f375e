// Number parsing over the command text: decimals, sixteenths and
// twentieths, mixed fractions, and the error codes with their columns.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/func/numformat.h"
#include "core/func/numparse.h"
#include "core/lang/message.h"
#include "core/model/work.h"

namespace {

// Puts text at position 1 of the command text and parses all of it.
std::string parse(const char* text, float* v, bool mixed = true) {
  const int len = static_cast<int>(std::strlen(text));
  // No terminator is copied; the parser is bound by the column range 1 to len, both ends included.
  std::memcpy(gwork->cmdtext, text, static_cast<size_t>(len));
  clearmsg();
  // Preset so that a column left by an earlier parse cannot pass for this one's.
  gwork->errorcolumn = 4095;
  if (mixed) {
    parsemixednumber(1, len, v);
  } else {
    parsereal(1, len, v);
  }
  const std::string code = msgok() ? "      " : std::string(gwork->messagecode, 6);
  clearmsg();
  return code;
}

TEST(NumParse, Values) {
  // A leading minus covers the whole mixed number, so -3-1/2 is -3.5, whereas 3-1/2 is a
  // subtraction and gives 2.5. A lone minus reads as 0, and a numerator may have decimals.
  struct {
    const char* text;
    float want;
  } cases[] = {
      {"12", 12.0f},       {"-3.25", -3.25f},   {".5", 0.5f},        {"-", 0.0f},
      {"12`08", 12.5f},    {"-1`04", -1.25f},   {"3+1/2", 3.5f},     {"3-1/2", 2.5f},
      {"-3-1/2", -3.5f},   {"3/8", 0.375f},     {"2.5/2", 1.25f},    {"  7", 7.0f},
      {"1.12345678901234", 1.1234568f},
  };
  for (const auto& c : cases) {
    float v = -99.0f;
    EXPECT_EQ(parse(c.text, &v), "      ") << c.text;
    EXPECT_FLOAT_EQ(v, c.want) << c.text;
  }
}

TEST(NumParse, Errors) {
  // Sixteenths end at 15, and 2147483648 is one more than a signed 32-bit integer holds. A plus is
  // accepted between the parts but not in front.
  struct {
    const char* text;
    const char* code;
  } cases[] = {
      {"12`16", "UIDINV"},      {"1.2.3", "UIDINV"},   {"2147483648", "UIDVAL"},
      {"3+1/0", "UIDINV"},      {"   ", "UIDMIS"},     {"+3", "UIDINV"},
      {"1.2x", "UIDINV"},       {"\xb0\xa1", "UIDINV"}, {"1 2", "UIDINV"},
  };
  for (const auto& c : cases) {
    float v = 0.0f;
    EXPECT_EQ(parse(c.text, &v), c.code) << c.text;
  }
}

TEST(NumParse, ErrorColumns) {
  float v = 0.0f;
  // Columns count from 1: the x is the fourth character. For 12`16 the column is that of the last
  // digit, where the sixteenths exceed 15.
  parse("1.2x5", &v, false);
  EXPECT_EQ(gwork->errorcolumn, 4);
  parse("12`16", &v, false);
  EXPECT_EQ(gwork->errorcolumn, 5);
  EXPECT_EQ(parse("1.2.3", &v, false), "UIDINV");
  EXPECT_EQ(v, 0.0f);
}

TEST(NumParse, Twentieths) {
  // The digits after the mark now count twentieths, so `16 is valid and adds 0.8, and 20 is the
  // first value refused. The switch is global and has to be reset at the end.
  isettwentieths_impl(1);
  float v = 0.0f;
  EXPECT_EQ(parse("12`10", &v), "      ");
  EXPECT_FLOAT_EQ(v, 12.5f);
  EXPECT_EQ(parse("12`16", &v), "      ");
  EXPECT_FLOAT_EQ(v, 12.8f);
  EXPECT_EQ(parse("12`20", &v), "UIDINV");
  isettwentieths_impl(0);
}

TEST(NumParse, UnsignedStopsGrowingAtTheLimit) {
  std::memcpy(gwork->cmdtext, "1999999999 2147483640", 21);
  clearmsg();
  int32_t v = 0;
  parseunsigned(1, 10, &v);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(v, 1999999999);
  // Growth stops before the last digit: the value has reached 214748364, a tenth of the 32-bit
  // limit, and v keeps that prefix.
  parseunsigned(12, 21, &v);
  EXPECT_TRUE(msgis("UIDVAL"));
  EXPECT_EQ(v, 214748364);
  clearmsg();
  // A range whose end lies before its start is empty and gives 0 without an error.
  parseunsigned(5, 4, &v);
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(msgok());
}

TEST(NumParse, TextHelpers) {
  float v = 1.0f;
  EXPECT_EQ(texttonumber("2+3/4", &v), 1);
  EXPECT_FLOAT_EQ(v, 2.75f);
  // Planted to show that a failed conversion clears even a message set before the call; failure is
  // told by the return value alone.
  setmsg("XXXXXX");
  EXPECT_EQ(texttonumber("abc", &v), 0);
  EXPECT_EQ(v, 0.0f);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(texttonumber("", &v), 0);

  clearmsg();
  parsemixednumbertext("xx1/4", 3, 5, &v);
  EXPECT_TRUE(msgok());
  EXPECT_FLOAT_EQ(v, 0.25f);
  parsemixednumbertext("1/4", 1, 50, &v);  // last beyond the text is cut to it
  EXPECT_TRUE(msgok());
  EXPECT_FLOAT_EQ(v, 0.25f);
}

TEST(NumParse, SixteenthsText) {
  // The count is 1 for a whole number, 2 with sixteenths and 0 for refused text, which also sets
  // the value to 0.
  struct {
    const char* text;
    int count;
    float want;
  } cases[] = {
      {"12", 1, 12.0f},       {"12`08", 2, 12.5f},   {"-1`04", 2, -1.25f},
      {"`08", 0, 0.0f},       {"123456789`01", 0, 0.0f}, {"3`123", 0, 0.0f},
      {"3`", 0, 0.0f},        {"", 0, 0.0f},         {"12345678901234567890", 0, 0.0f},
      {"x", 0, 0.0f},
  };
  // If the mode were followed, 12`08 would give 12.4 instead of 12.5.
  isettwentieths_impl(1);  // always sixteenths here
  for (const auto& c : cases) {
    float v = -1.0f;
    EXPECT_EQ(parsesixteenthstext(c.text, &v), c.count) << c.text;
    EXPECT_FLOAT_EQ(v, c.want) << c.text;
  }
  isettwentieths_impl(0);
}

TEST(NumParse, FormattedValuesReadBack) {
  // All values are multiples of 1/16, so each of the three formats writes them exactly within four
  // decimals.
  for (double d : {0.0, 1.5, -2.75, 12.0625, -0.5, 333.4375}) {
    char buf[kNumTextSize + 1];
    for (char letter : {'`', 'F', '.'}) {
      int pos = 0;
      clearmsg();
      formatnumber(d, letter, 0, 4, buf, 0, &pos);
      // The formatter reports only an end position, and parse needs a terminated string to
      // measure.
      buf[pos] = '\0';
      float v = 0.0f;
      EXPECT_EQ(parse(buf, &v), "      ") << buf;
      EXPECT_FLOAT_EQ(v, static_cast<float>(d)) << buf;
    }
  }
}

}  // namespace
