// Expression and command-text helpers: item references of an expression,
// the command check, ALIGNOSCAL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/func/exprhelpers.h"
#include "core/func/builtins.h"
#include "core/func/valuestack.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/parsedcmd.h"
#include "core/model/work.h"

void initcore();
void latedefaults();

namespace {

// gwork doubles as the mark that start-up has run: whichever test comes first builds the core and
// later ones reuse it. Each test calls this, so any of them can also run alone.
void ensurecore() {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
}

struct RefCase {
  const char* expr;
  const char* refs;
  int index;
};

TEST(ExprHelpers, ItemRefsOfExpressions) {
  ensurecore();
  const RefCase cases[] = {
      {"LENGTH(L5)+2", "(L5)+2", 146},
      {"SIN(A) + COS(B)", "A B", 237},
      {"ANCHORREF(L1,2,3)", "L1", 3},
      {"INTERSECT(L1,L2,1)", "L1 L2", 128},
      {"12..15", "12", 294},
      {"L1..15", "L1", 294},
      {"12..", "12", 294},
      {"A ..15", "A", 294},
      {"L..15", "L15", 294},
      {"A..B", "A B", 294},
      {"L1+2X(L3)", "L1+ L3", 294},
      {"noname(X)", "X", 294},
  };
  for (const RefCase& c : cases) {
    char out[4096];
    // Clearing first lets the msgok check below speak for this row alone.
    clearmsg();
    // References come out separated by blanks. A number closing a range is dropped after a
    // complete reference, so L1..15 gives L1, but it joins a bare L into L15; A..B keeps both
    // names.
    EXPECT_EQ(igetitemrefs(c.expr, out), c.index) << c.expr;
    EXPECT_STREQ(out, c.refs) << c.expr;
    EXPECT_TRUE(msgok()) << c.expr;
  }
}

TEST(ExprHelpers, ItemRefsCutsOverlongInput) {
  ensurecore();
  std::string longtext(6000, 'A');
  char out[4200];
  EXPECT_EQ(igetitemrefs(longtext.c_str(), out), 294);
  // 4095 characters plus the terminator fill 4096 bytes. The overlong text is cut, not refused.
  EXPECT_EQ(std::strlen(out), 4095u);
}

TEST(ExprHelpers, ValidCommandCheck) {
  ensurecore();
  char out[kMsgTextSize + 1];
  EXPECT_EQ(ivalidkorvidcmd_impl("NOSUCHVERBX 1 2", out), 0);
  char expected[kMsgTextSize + 1];
  int16_t len = 0;
  lookupmessage("UICNAM", expected, &len);
  // lookupmessage reports the length separately, so the terminator is set here before the string
  // comparison; the extra byte leaves room for it.
  expected[len] = '\0';
  EXPECT_STREQ(out, expected);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(ivalidkorvidcmd_impl("SET ZZV=1", out), 1);
  // out still held the message of the refused command, so an empty string shows that success
  // clears it.
  EXPECT_STREQ(out, "");
}

TEST(ExprHelpers, EvalExprReal) {
  ensurecore();
  float v = 0;
  EXPECT_TRUE(evalexprreal("2*(3+4)", &v));
  EXPECT_FLOAT_EQ(v, 14.0f);
  EXPECT_FALSE(evalexprreal("2*(3+", &v));
  EXPECT_TRUE(msgok());
  // The whole text is the expression: a value with more after it is no value.
  v = -7.0f;
  EXPECT_FALSE(evalexprreal("2 3", &v));
  // The -7 set beforehand shows that a failed evaluation leaves the caller's value alone.
  EXPECT_FLOAT_EQ(v, -7.0f);
  EXPECT_TRUE(msgok());
}

TEST(ExprHelpers, AlignOscal) {
  ensurecore();
  const float a[10] = {0, 0, 10, 0, 5, 1, 0, 0, 0, 20};
  float x = 0, y = 0;
  alignoscalpoint(a, &x, &y, 1.0f);
  EXPECT_NEAR(x, -1.0f, 1e-5f);
  EXPECT_NEAR(y, 10.0f, 1e-5f);
  // The first two points lie only 0.001 apart. The result is then elements 6 and 7, the point
  // (7,8), unchanged.
  const float shortseg[10] = {1, 1, 1.001f, 1, 5, 1, 7, 8, 0, 20};
  alignoscalpoint(shortseg, &x, &y, 1.0f);
  EXPECT_FLOAT_EQ(x, 7.0f);
  EXPECT_FLOAT_EQ(y, 8.0f);

  // Through the dispatcher: ten reals in, the point out.
  clearcmdstate();
  clearmsg();
  for (float f : a) pushreal(f);
  callbuiltin(1);
  ASSERT_TRUE(msgok());
  // The ten arguments must be consumed and two results left. Y is on top at realat(0), with x
  // beneath it.
  ASSERT_EQ(realtop(), 2);
  EXPECT_NEAR(realat(1), -1.0f, 1e-5f);
  EXPECT_NEAR(realat(0), 10.0f, 1e-5f);
  clearcmdstate();
}

}  // namespace
