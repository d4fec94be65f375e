#include "core/func/stdchecks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lang/longstr.h"
#include "core/model/undo.h"
#include "stdformfixture.h"

namespace {

using StdChecksTest = StdFormTest;

TEST_F(StdChecksTest, ValidationFindsForwardLaterAndMissingOwnReferences) {
  menus(2);
  addvar(1, 1, "L");
  addvar(1, 2, "W");
  addvar(2, 1, "D");
  for (const char* n : {"L", "W", "D"}) setreal(n, 10);
  struct Case {
    int i;
    const char* name;
    int own;
    int type;
    const char* expr;
    int result;
    const char* found;
  } cases[] = {
      {1, "L", 0, 1, "W*2", kStdExprForward, "W"},   // a later entry of the same menu
      {2, "W", 0, 1, "W+1", kStdExprForward, "W"},   // its own entry
      {1, "L", 0, 1, "D+1", kStdExprLaterMenu, "D"},
      {2, "W", 0, 1, "L*2", kStdExprValid, ""},
      {1, "L", 1, 3, "L>0", kStdExprValid, ""},
      {1, "L", 1, 3, "W>0", kStdExprNotOwn, "L"},
      {1, "L", 1, 6, "W>0", kStdExprValid, ""},       // type 6 is not held to its own variable
      {1, "L", 0, 1, "L*(", kStdExprError, ""},
  };
  for (const Case& c : cases) {
    char error[kStdErrorTextSize];
    char found[8];
    EXPECT_EQ(ivalidatevqexpr_impl(&doc_, 1, c.i, c.name, c.own, c.type, c.expr, error, found), c.result)
        << c.expr;
    EXPECT_STREQ(found, c.found) << c.expr;
    EXPECT_EQ(error[0] != '\0', c.result == kStdExprError) << c.expr;
    EXPECT_TRUE(msgok()) << c.expr;
  }
  // A condition may use its own variable before it exists; the probe is gone
  // afterwards.
  addvar(1, 3, "NEWV");
  char error[kStdErrorTextSize], found[8];
  EXPECT_EQ(ivalidatevqexpr_impl(&doc_, 1, 3, "NEWV", 1, 4, "NEWV>=0", error, found), kStdExprValid);
  EXPECT_FALSE(has("NEWV"));
}

TEST_F(StdChecksTest, MenuChecksHonourConditionsVisibilityAndBrokenChecks) {
  menus(1);
  addvar(1, 1, "L", "", "L>100");
  settext(var(1, 1) + "CHKDS$", "too short");
  settext(var(1, 1) + "ECHK$", "L>200");
  settext(var(1, 1) + "ECHKD$", "much too short");
  addvar(1, 2, "W", "", "W>100");
  settext(var(1, 2) + "COND$", "0");                  // checks do not apply
  addvar(1, 3, "D", "", "D>100");                      // hidden: only its second check counts
  settext(var(1, 3) + "ECHK$", "NOSUCHFN(D)>1");      // broken: never fails
  addvar(1, 4, "H", "", "");
  settext(var(1, 4) + "ECHK$", "H>100");
  setreal(menu(1) + "NVVAR", 2);
  for (const char* n : {"L", "W", "D", "H"}) setreal(n, 5);
  std::vector<zstdcheck> checks(2);
  int index = 0;
  EXPECT_EQ(ievalvqmenuchecks_impl(&doc_, 1, 2, &index, checks.data()), 3);
  EXPECT_EQ(index, 2);  // the third did not fit but is counted
  EXPECT_STREQ(checks[0].name, "L");
  EXPECT_STREQ(checks[0].condition, "L>100");
  EXPECT_STREQ(checks[0].desc, "too short");
  EXPECT_EQ(checks[0].kind, 0);
  EXPECT_EQ(checks[0].value, 5.0f);
  EXPECT_EQ(checks[1].kind, 1);
  EXPECT_STREQ(checks[1].desc, "much too short");
  EXPECT_TRUE(msgok());
}

TEST_F(StdChecksTest, ReferenceSearchesStayWithinTheListCapacity) {
  menus(2);
  addvar(1, 1, "L", "10");
  addvar(1, 2, "W", "L/2", "W<L");
  addvar(2, 1, "D", "L+W");
  settext(var(2, 1) + "ROUND$", "L/10");
  std::vector<zstdvarref> refs(2);
  int count = 0;
  int inlog = 0;
  char command[kStdCommandSize];
  // Deleting L leaves the formula and the check of W and two expressions of D.
  EXPECT_EQ(icheckvqvardelete_impl(&doc_, 1, 1, 2, &count, refs.data(), &inlog, command), 2);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(refs[0].menu, 2);
  EXPECT_EQ(refs[0].field, kStdFieldFormula);
  EXPECT_STREQ(refs[0].othername, "D");
  EXPECT_EQ(refs[1].field, kStdFieldRound);
  EXPECT_EQ(inlog, 0);
  // Swapping W above L would make W's formula and check forward references.
  std::vector<zstdvarref> swap(4);
  count = 0;
  EXPECT_EQ(icheckvqswapvars_impl(&doc_, 1, 2, 1, 4, &count, swap.data()), 2);
  EXPECT_EQ(swap[0].kind, kStdRefTo);
  EXPECT_STREQ(swap[0].name, "W");
  EXPECT_STREQ(swap[0].othername, "L");
}

TEST_F(StdChecksTest, LoggedCommandsThatUseAVariableAreFound) {
  menus(1);
  addvar(1, 1, "BOXL");
  addvar(1, 2, "BOXW");
  doc_.undo.undoon = 1;
  doc_.undo.maxundosteps = 10;
  for (const char* text : {"SET XX = BOXL*2", "SET YY = 3"}) {
    newundostep(&doc_);
    setcmdtext(text);
    addundocmd(&doc_, static_cast<int>(std::strlen(text)));
  }
  char command[kStdCommandSize];
  EXPECT_EQ(icheckvqvarincmdfile_impl(&doc_, "BOXL", command), 1);
  EXPECT_STREQ(command, "SET XX = BOXL*2");
  EXPECT_EQ(icheckvqvarincmdfile_impl(&doc_, "BOXW", command), 0);
  EXPECT_EQ(countrefsincmdlog(&doc_, 1, 1), 1);
  EXPECT_TRUE(msgok());
}

TEST_F(StdChecksTest, LwdNamesAreMatchedExactly) {
  menus(2);
  addvar(1, 1, "L");
  addvar(1, 2, "LL");
  addvar(2, 1, "WD");
  int l = 0, w = 0, d = 0;
  iCheckLWDused_impl(&doc_, &l, &w, &d);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(d, 0);
}

}  // namespace
