// The variable references of expressions and command lines: counted,
// listed and renamed; names and texts beyond their limits refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/func/builtins.h"
#include "core/func/exprhelpers.h"
#include "core/func/valuestack.h"
#include "core/func/varfns.h"
#include "core/lang/cmdscan.h"
#include "core/lang/exprparse.h"
#include "core/lang/vocabids.h"
#include "exprfixture.h"

namespace {

class VarScanTest : public ExprDocTest {};

TEST_F(VarScanTest, UsesOfAVariable) {
  struct Case {
    const char* name;
    int kind;
    const char* text;
    int count;
  } cases[] = {
      {"A", 0, "A+A*2", 2},
      {"a", 0, "A+B", 1},                      // names are upper-cased
      {"B", 0, "A+2", 0},
      {"T$", 0, "T$,'x',A", 1},                 // a text expression
      {"R.X", 0, "R.X+R.Y+X", 1},               // the whole path counts
      {"A", 0, "A>1 AND A<3", 2},                 // a condition
      {"A", FUNC_VARUSEDC, "SET B = A+A*A", 3},
      {"B", FUNC_VARUSEDC, "SET B = A+1", 1},   // the assigned name too
  };
  for (const Case& c : cases) {
    EXPECT_EQ(countvaruses(1, c.kind, c.name, c.text), c.count) << c.name << " in " << c.text;
    EXPECT_TRUE(msgok()) << c.text;
  }
  // A text that does not parse keeps the parser's code only when asked to.
  EXPECT_EQ(countvaruses(1, 0, "A", "A+"), -1);
  EXPECT_FALSE(msgok());
  clearmsg();
  EXPECT_EQ(countvaruses(0, 0, "A", "A+"), -1);
  EXPECT_TRUE(msgok());
  // Names of 50 characters or more are refused before anything is copied.
  const std::string longname(50, 'A');
  EXPECT_EQ(countvaruses(1, 0, longname.c_str(), "A"), -1);
  EXPECT_TRUE(msgis("UIVLNG"));
  clearmsg();
  real("VARUSED('" + longname + "','A')");
  EXPECT_TRUE(failedwith("UIVLNG")) << failed_;
}

TEST_F(VarScanTest, ListingAndRenaming) {
  char names[kVarsUsedSlots * kVarNameSlot];
  ASSERT_EQ(igetvarsused_impl("'L=',LEN,' ',T$", names, kVarsUsedSlots), 2);
  EXPECT_STREQ(names, "LEN");
  EXPECT_STREQ(names + kVarNameSlot, "T$");
  EXPECT_EQ(igetvarsused_impl("'a',", names, kVarsUsedSlots), -1);
  EXPECT_TRUE(msgok());

  char buf[kMaxExprText + 1];
  std::strcpy(buf, "A+A*2+AB");
  EXPECT_EQ(ireplacevqvar_impl(0, "A", "LONGER", buf), 1);
  EXPECT_STREQ(buf, "LONGER+LONGER*2+AB");
  // A failure leaves the buf; its code stays only with the flag set.
  std::strcpy(buf, "A+");
  EXPECT_EQ(ireplacevqvar_impl(0, "A", "B", buf), 2);
  EXPECT_STREQ(buf, "A+");
  EXPECT_TRUE(msgok());
  EXPECT_EQ(ireplacevqvar_impl(1, "A", "B", buf), 2);
  EXPECT_FALSE(msgok());
  clearmsg();
  // A result longer than a command line is refused, the buf unchanged.
  std::string many = "A";
  for (int i = 0; i < 900; ++i) many += "+A";
  std::strcpy(buf, many.c_str());
  EXPECT_EQ(ireplacevqvar_impl(0, "A", "ABCDEF", buf), 2);
  EXPECT_EQ(std::string(buf), many);
  EXPECT_TRUE(msgok());
  // REPVAR gives the renamed text to an expression.
  EXPECT_EQ(text("REPVAR('A','B','A+A*2')"), "B+B*2");
}

TEST_F(VarScanTest, LongFileNamesAreNoFiles) {
  // Names of 260 characters or more (only computed texts reach that) are
  // no files, and nothing is copied past a name buffer.
  const std::string name(300, 'a');
  clearcmdstate();
  pushtext(name.data(), static_cast<int>(name.size()));
  pushreal(0);
  varfilefunction(FUNC_FILEEXISTS);
  ASSERT_TRUE(msgok());
  ASSERT_EQ(realtop(), 1);
  EXPECT_FLOAT_EQ(realat(0), 0);
  clearcmdstate();
  pushtext(name.data(), static_cast<int>(name.size()));
  varfilefunction(FUNC_WRITEABLE);
  ASSERT_TRUE(msgok());
  EXPECT_FLOAT_EQ(realat(0), 0);
  clearcmdstate();
}

TEST_F(VarScanTest, RadioButtonTexts) {
  ASSERT_EQ(run("DEFINE STDV. STDV.M1. STDV.M1.RAD2. STDV.M1.RAD2.B3$;SET STDV.M1.RAD2.B3$ = 'Wide'"), 1) << msg_;
  for (int button : {3, 4}) {
    clearcmdstate();
    pushreal(1);
    pushreal(2);
    pushreal(static_cast<float>(button));
    varfilefunction(FUNC_RADBUTEXT);
    ASSERT_TRUE(msgok()) << button;
    EXPECT_EQ(realtop(), 0);
    char text[kTextArgSize + 1];
    int len = 0;
    ASSERT_TRUE(toptext(text, &len));
    EXPECT_EQ(std::string(text, static_cast<size_t>(len)), button == 3 ? "Wide" : "");
  }
  clearcmdstate();
}

// Written in an expression, its three arguments are numbers (a bare word is
// a variable, not a text).
TEST_F(VarScanTest, RadioButtonTextsInExpressions) {
  ASSERT_EQ(run("DEFINE STDV. STDV.M1. STDV.M1.RAD2. STDV.M1.RAD2.B3$;SET STDV.M1.RAD2.B3$ = 'Wide'"), 1) << msg_;
  ASSERT_EQ(run("SET M = 1;SET B = 3"), 1) << msg_;
  EXPECT_EQ(text("RADBUTEXT(1,2,3)"), "Wide") << failed_;
  EXPECT_EQ(text("RADBUTEXT(M,M+1,B)"), "Wide") << failed_;
  EXPECT_EQ(text("RADBUTEXT(1.2,2,3.7)"), "Wide") << failed_;
  EXPECT_EQ(text("RADBUTEXT(1,2,4)"), "") << failed_;
  EXPECT_EQ(text("RADBUTEXT(1,2)"), "<failed>");
  EXPECT_EQ(text("RADBUTEXT(1,2,'3')"), "<failed>");
}

}  // namespace
