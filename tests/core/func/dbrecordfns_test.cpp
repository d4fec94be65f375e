// The database record functions: names from the design's record data, and
// the functions without local data that only consume their arguments.
#include <gtest/gtest.h>

#include <string>

#include "exprfixture.h"

namespace {

class DbRecordFnsTest : public ExprDocTest {
 protected:
  void person(const char* record, const char* last, const char* first) {
    const std::string r = std::string("DBREC.") + record + ".";
    for (const std::string& n : {std::string("DBREC."), r}) definevarbyname(&doc_, n.c_str());
    if (last != nullptr) settextvarbyname(&doc_, (r + "LNAME$").c_str(), last);
    if (first != nullptr) settextvarbyname(&doc_, (r + "FNAME$").c_str(), first);
    clearmsg();
  }
};

TEST_F(DbRecordFnsTest, NamesOfSalespersonAndDesigner) {
  EXPECT_EQ(text("DBSLSPNAM(0)"), "");
  person("SLSPN", nullptr, "Ann");
  EXPECT_EQ(text("DBSLSPNAM(0)"), "Ann");
  person("SLSPN", "Smith", "Ann");
  EXPECT_EQ(text("DBSLSPNAM(0)"), "Smith, Ann");
  person("DSGNR", "Lee", nullptr);
  // The values already on the stacks are left as they were.
  EXPECT_EQ(text("'<',DBDSGNNAM(1),'>',DBSLSPNAM(2)"), "<Lee>Smith, Ann");
  EXPECT_EQ(real("1+PROJBOM(7)+2"), 3.0f) << failed_;
}

TEST_F(DbRecordFnsTest, FunctionsWithoutLocalDataConsumeTheirArguments) {
  struct Case {
    const char* expr;
    const char* result;
  } texts[] = {
      {"'a',DBGET(DESIGN,NAME),'b'", "ab"},        {"DBENTGET(USER,'A',NAME)", ""},
      {"DBGETREV(X,1,2),'c'", "c"},                {"DBGETREV(X,1),'c'", "c"},
      {"DBDIR('A','B','C')", ""},                  {"REGDIR('A','B'),'d'", "d"},
      {"PROJBOMT(1)", ""},                         {"DBGETATT('ATTR',3)", ""},
      {"DBPROJ(PROJECT,NAME)", ""},
  };
  for (const Case& c : texts) EXPECT_EQ(text(c.expr), c.result) << c.expr << " " << failed_;
  EXPECT_EQ(real("PROJBOMSUM('')"), 0.0f) << failed_;
  // DBGETUSR takes a selector of 1, 2 or 3 before its real, else only the
  // real: 7 stays for the addition.
  EXPECT_EQ(real("SLENGTH(DBGETUSR(2,5))+10"), 10.0f) << failed_;
  EXPECT_EQ(real("7+SLENGTH(DBGETUSR(5))"), 7.0f) << failed_;
  // Record lookups take at most 131 characters of text.
  EXPECT_EQ(text("DBGET(DESIGN," + std::string(132, 'X') + ")"), "<failed>");
  EXPECT_TRUE(failedwith("UITBUF")) << failed_;
  EXPECT_EQ(text("DBGET(DESIGN," + std::string(131, 'X') + ")"), "");
}

}  // namespace
