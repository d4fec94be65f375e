// Expression texts for the front end: choices resolved, the numbers of a
// command line found and replaced, report tokens matched and replaced, and
// the units and formats of calculated texts read and written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../lang/loadeddoc.h"
#include "core/func/calctextunits.h"
#include "core/func/exprtexts.h"
#include "core/lang/exprparse.h"
#include "core/lang/message.h"
#include "core/lang/vocabids.h"
#include "core/model/item.h"

namespace {

class ExprTextsTest : public LoadedDocTest {
 protected:
  int found(const char* command, znumexpr* records) {
    const int n = ifindnumexprs_impl(command, 'D', records);
    EXPECT_TRUE(msgok()) << command;
    return n;
  }
  char out_[4096];
};

TEST_F(ExprTextsTest, TheBranchOfAChoice) {
  struct Case {
    const char* text;
    bool inch;
    int position;
    const char* branch;
  } cases[] = {
      {"CASE(10,0,20,1,30)", false, 10, "20"},
      {"CASE(10,0,20,0,30)", false, 15, "30"},
      {"UNITS(25,1)", false, 6, "25"},
      {"UNITS(25,1)", true, 9, "1"},
      {"CASE(UNITS(5,6),1,7)", true, 13, "6"},  // choices nest
      {"A+1", false, 0, "A+1"},
  };
  for (const Case& c : cases) {
    doc_.unitscale = c.inch ? 25.4f : 1.0f;
    EXPECT_EQ(igetsimpleexpr_impl(c.text, EXPR_NUM, out_), c.position) << c.text;
    EXPECT_STREQ(out_, c.branch) << c.text;
  }
  EXPECT_TRUE(msgok());
}

TEST_F(ExprTextsTest, NumbersOfACommand) {
  znumexpr r[kMaxNumExprs] = {};
  ASSERT_EQ(found("MOVE BY 10,20", r), 2);
  EXPECT_EQ(r[0].keyword, KEY_BYX);
  EXPECT_STREQ(r[0].expression, "10");
  EXPECT_EQ(r[1].keyword, KEY_BYY);
  EXPECT_STREQ(r[1].expression, "20");
  EXPECT_EQ(r[1].start, 11);
  EXPECT_EQ(r[1].end, 13);
  // A length written with the unit of this document loses it.
  ASSERT_EQ(found("MOVE BY 25.4*#M,0", r), 2);
  EXPECT_STREQ(r[0].expression, "25.4");
}

// Points inside a value are found with their place in the command and
// given in millimetres whatever the document's unit.
TEST_F(ExprTextsTest, PointsInsideAValue) {
  znumexpr r[kMaxNumExprs] = {};
  const char* command = "MOVE BY DIStance((0,0),(3,4)),0";
  for (const float scale : {1.0f, 25.4f}) {
    doc_.unitscale = scale;
    ASSERT_EQ(found(command, r), 2);
    const znumexpr& x = r[0];
    EXPECT_EQ(x.keyword, KEY_BYX);
    ASSERT_EQ(x.pointcount, 2) << scale;
    EXPECT_FLOAT_EQ(x.points[1].x, 3 * scale);
    EXPECT_FLOAT_EQ(x.points[1].y, 4 * scale);
    EXPECT_STREQ(x.parttext, "(0,0),(3,4)");
    EXPECT_EQ(std::string(command).substr(x.partstart, x.partend - x.partstart), "(0,0),(3,4)");
    EXPECT_EQ(r[1].pointcount, 0);
  }
  // A point that does not evaluate leaves the value without points.
  ASSERT_EQ(found("MOVE BY DIStance((0,0),(NOSUCH,4)),0", r), 2);
  EXPECT_EQ(r[0].pointcount, 0);
}

TEST_F(ExprTextsTest, AnglesKeepTheirBaseApart) {
  znumexpr r[kMaxNumExprs] = {};
  const char* command = "DUP BY 0,0 ROTATE 90+A";
  ASSERT_EQ(run("SET A = 5"), 1);
  ASSERT_EQ(found(command, r), 3);
  const znumexpr& angle = r[2];
  EXPECT_EQ(angle.keyword, KEY_ROTATE);
  EXPECT_EQ(angle.baseangle, 90);
  EXPECT_STREQ(angle.expression, "+A");
  char text[4096];
  std::strcpy(text, command);
  EXPECT_EQ(ireplacenumexpr_impl(&angle, 0, "B", text), 1);
  EXPECT_STREQ(text, "DUP BY 0,0 ROTATE 90+B");
  // A negated value gets its minus back.
  znumexpr negated = angle;
  negated.baseangle = 0;
  negated.negated = 1;
  std::strcpy(text, command);
  EXPECT_EQ(ireplacenumexpr_impl(&negated, 0, "B", text), 1);
  EXPECT_STREQ(text, "DUP BY 0,0 ROTATE -B");
  // A minus after the base is the value's negation, and comes back as one.
  const char* less = "DUP BY 0,0 ROTATE 90-A";
  ASSERT_EQ(found(less, r), 3);
  EXPECT_EQ(r[2].baseangle, 90);
  EXPECT_EQ(r[2].negated, 1);
  EXPECT_STREQ(r[2].expression, "A");
  std::strcpy(text, less);
  EXPECT_EQ(ireplacenumexpr_impl(&r[2], 0, "B", text), 1);
  EXPECT_STREQ(text, "DUP BY 0,0 ROTATE 90-B");
  // A keyword the command no longer has.
  znumexpr gone = angle;
  gone.keyword = KEY_RADIUS;
  std::strcpy(text, command);
  EXPECT_EQ(ireplacenumexpr_impl(&gone, 0, "B", text), 0);
  EXPECT_STREQ(text, command);
}

TEST_F(ExprTextsTest, ReportTokens) {
  zexprtoken t[kExprTokenCount * 2] = {};
  int count = 0;
  EXPECT_EQ(imatchtokensinexpr("P(inknumber)", "P(3)", t, &count), 1);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(t[0].number, 3);
  EXPECT_EQ(t[0].value, 3);
  EXPECT_EQ(imatchtokensinexpr("P(inknumber)", "Q(3)", t, &count), 0);
  EXPECT_EQ(imatchtokensinexpr("P(inknumber)", "P(x)", t, &count), 0);

  ASSERT_EQ(ifindtokensinexpr("inknumber+inknumber", t), 1);
  t[0].value = 2;
  ireplacetokensinexpr("inknumber+inknumber", 1, t, out_);
  EXPECT_STREQ(out_, "2+2");
  // Tokens without a value given become 0.
  ireplacetokensinexpr("inknumber+option", 1, t, out_);
  EXPECT_STREQ(out_, "2+0");
}

TEST_F(ExprTextsTest, UnitsAndFormatsOfCalculatedTexts) {
  char inner[kCalcTextSize];
  zunitformat d{};
  ASSERT_EQ(igetunitsandformat_impl("NUMTEXT(LENUNIT(W,1),1,2,0)", inner, &d), 1);
  EXPECT_EQ(d.kind, 1);
  EXPECT_EQ(d.unit, 1);
  EXPECT_EQ(d.style, 1);
  EXPECT_EQ(d.places, 2);
  EXPECT_EQ(d.flag, 0);
  EXPECT_STREQ(inner, "W");

  ASSERT_EQ(igetunitsandformat_impl("'L=',NUMTEXT(L,1,2,0),' W=',NUMTEXT(W,1,2,0)", inner, &d), 1);
  EXPECT_EQ(d.kind, 3);
  EXPECT_EQ(d.places, 2);
  EXPECT_STREQ(inner, "'L=',L,' W=',W");
  ASSERT_EQ(igetunitsandformat_impl("'L=',NUMTEXT(L,1,2,0),' W=',NUMTEXT(W,1,3,0)", inner, &d), 1);
  EXPECT_EQ(d.kind, 4) << "different places";

  ASSERT_EQ(igetunitsandformat_impl("W", inner, &d), 1);
  EXPECT_EQ(d.kind, 3);
  EXPECT_EQ(igetunitsandformat_impl("'a',", inner, &d), 0);

  const zunitformat area{2, 3, 1, 2, 0};
  EXPECT_EQ(isetunitsandformat_impl("'Area ',W", &area, out_), 1);
  EXPECT_STREQ(out_, "'Area ',NUMTEXT(AREAUNIT(W,3),1,2,0)");
  const zunitformat none{4, 0, 0, 3, 0};
  EXPECT_EQ(isetunitsandformat_impl("'Area ',W", &none, out_), 0);
  EXPECT_STREQ(out_, "'Area ',W");

  EXPECT_EQ(iisfixedtext_impl("'fixed'"), 1);
  EXPECT_EQ(iisfixedtext_impl("'L=',W"), 0);
  EXPECT_TRUE(msgok());
}

}  // namespace
