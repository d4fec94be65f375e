// Text helpers: the cases where a field's text or a command line would go
// wrong if a helper cut, quoted or parsed a byte too many or too few.
#include "ui/common/util/texthelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

TEST(TextHelpers, ParseIntAtLeastTakesOnlyWholeNumbers) {
  struct Case {
    const char* text;
    int minimum;
    bool ok;
    int value;  // what the value holds afterwards (it starts at 99)
  };
  const Case cases[] = {
      {" 12 ", 10, true, 12}, {"12", 13, false, 12}, {"1 2", 0, false, 99}, {"+5", 0, false, 99},
      {"-", -1, true, 0},     {"", 0, false, 99},    {"  ", 0, false, 99},  {"-7", -10, true, -7},
      {"3a", 0, false, 99},   {"99999999999", 0, false, 99}, {"2147483647", 0, true, INT_MAX},
  };
  for (const Case& c : cases) {
    int value = 99;
    EXPECT_EQ(ParseIntAtLeast(c.text, c.minimum, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

TEST(TextHelpers, WordsQuotesAndCopies) {
  EXPECT_EQ(QuoteText("say \"hi\" \"x\"", '"'), "\"say \"\"hi\"\" \"\"x\"\"\"");
  EXPECT_EQ(QuoteText("", '"'), "");
  // A quote character inside a multi-byte character is no quote.
  EXPECT_EQ(QuoteText("\xE5\xB1\x82", '\x82'), "\x82\xE5\xB1\x82\x82");
  EXPECT_EQ(GetNthWord("A_B  second", 1, true), "A B");
  EXPECT_EQ(GetNthWord("A_B  second", 2, false), "second");
  EXPECT_EQ(GetNthWord("one", 2, false), "");
  EXPECT_EQ(GetNthWord("one", 0, false), "");
  EXPECT_EQ(ExtractWord("  a  bb c", 2), "bb");
  EXPECT_EQ(ExtractWord("a", 3), "");
  EXPECT_EQ(TrimLeadingBlanks("   8.00"), "8.00");
  std::string t = "a,b,,c";
  EXPECT_EQ(RemoveChar(t, ','), 3);
  EXPECT_EQ(t, "abc");
  EXPECT_EQ(ReplaceChar("a_b_c", '_', ' '), "a b c");
  EXPECT_EQ(FindInStringList("b", {"a", "b", "b"}), 1);
  EXPECT_EQ(FindInStringList("B", {"a", "b"}), -1);

  char buffer[6];
  CopyTextToBuffer("abcdefgh", sizeof buffer, buffer);
  EXPECT_STREQ(buffer, "abcde");
  // "层" is three bytes: it goes whole or not at all.
  CopyTextToBuffer("ab\xE5\xB1\x82\xE5\xB1\x82", sizeof buffer, buffer);
  EXPECT_STREQ(buffer, "ab\xE5\xB1\x82");
  CopyTextToBuffer("", sizeof buffer, buffer);
  EXPECT_STREQ(buffer, "");
}

}  // namespace
