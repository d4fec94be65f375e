// Numbers inside text expressions: the document's default format, a given
// format, and texts fitted to a width.
#include <gtest/gtest.h>

#include <string>

#include "../lang/commandfixture.h"
#include "core/func/builtins.h"
#include "core/func/numformat.h"
#include "core/func/valuestack.h"
#include "core/lang/vocabids.h"

namespace {

class NumberText : public CommandTest {};

TEST_F(NumberText, FormatsAndWidths) {
  struct Case {
    const char* expr;
    bool inch;
    const char* text;
  } cases[] = {
      {"A", false, "[ 2.5]"},        {"A", true, "[ 2+1/2]"},     {"A:8:2", false, "[    2.50]"},
      {"'ab':5", false, "[   ab]"},  {"'abcdef':3", false, "[abc]"}, {"-A:6:1", false, "[  -2.5]"},
  };
  for (const Case& c : cases) {
    // The unit picks the default format: 2.5 prints as 2.5 in millimetres and as 2+1/2 in inches.
    // A width pads on the left, and it also cuts a text that is too long, so 'abcdef':3 gives abc.
    doc_.unitscale = c.inch ? 25.4f : 1.0f;
    ASSERT_EQ(exec(std::string("SET A = 2.5;PRInt '[' ") + c.expr + " ']'"), "      ") << c.expr;
    EXPECT_EQ(textlines(), std::vector<std::string>{c.text}) << c.expr;
  }
}

TEST_F(NumberText, AWidthTheTextPoolCannotHoldIsRefused) {
  clearcmdstate();
  const std::string big(3950, 'x');
  pushtext(big.data(), static_cast<int>(big.size()));
  pushtext("ab", 2);
  uint16_t format = 0;
  // The format code reaches the builtin through the real stack, which works because a 16-bit code
  // fits a float exactly. Widening ab to 200 needs 198 characters more than the 3952 already in
  // the pool.
  encodenumformat('D', 200, 0, &format);
  pushreal(static_cast<float>(format));
  callbuiltin(OP_TEXTWID);
  EXPECT_EQ(msgcode(), "UITBUF");
  clearmsg();
  char top[kTextArgSize];
  int length = 0;
  ASSERT_TRUE(toptext(top, &length));
  EXPECT_EQ(std::string(top, static_cast<size_t>(length)), "ab");  // left as it was
  clearcmdstate();
}

}  // namespace
