// The paste buffer, offset lines and the lasso stretch run from command
// files in the korvid console: read back through the item functions, and
// the paste buffer entry pasted again after --save and --open.
#include <string>
#include <utility>

#include "console_process.h"

namespace {

class ConsolePaste : public KorvidProcessTest {
 protected:
  // Compares within 0.002, since coordinates are computed. The brackets around the value keep a
  // negative one valid after the minus sign.
  static std::string near(const std::string& expr, const std::string& value) {
    return "ABS(" + expr + "-(" + value + "))<0.002";
  }
};

// The same checks run twice, first straight after the drawing and then on the reopened design
// without drawing again. Each check has its own undefined name, so the error output tells which
// one failed.
TEST_F(ConsolePaste, EntriesSurviveSaveAndOpen) {
  const std::string draw = write("draw.cmd",
                                 "FROM 0,0 TO 10,0\n"                 // 1
                                 "TO 10,10\n"                         // 2
                                 "COPYC 1..2 ITEM 3\n"
                                 "PASTE 3 ITEMREF (5) BY 100 0\n"     // C5
                                 "OFFLINES 1..2 ITEMREF (6) CP\n"     // OFF6
                                 "MOVELASSO (2) ENDPT (1) BY 5 0\n");
  ASSERT_EQ(run("--save '" + path("P.QRD") + "' '" + draw + "'"), 0) << err_;
  // The lasso moves rule 2 whole and takes along only the end of rule 1 that touches it, so all
  // three points go from x = 10 to 15.
  const std::pair<std::string, const char*> checks[] = {
      {near("XORD(START((C5,1)))", "100"), "ZZC1"},
      {near("YORD(END((C5,2)))", "10"), "ZZC2"},
      {near("LENGTH((OFF6,1))+LENGTH((OFF6,2))", "20"), "ZZO1"},
      {near("XORD(END((1)))", "15"), "ZZL1"},
      {near("XORD(START((2)))", "15"), "ZZL2"},
      {near("XORD(END((2)))", "15"), "ZZL3"},
  };
  std::string c;
  for (const auto& k : checks) c += check(k.first, k.second);
  const std::string verify = write("verify.cmd", c);
  EXPECT_EQ(run("'" + draw + "' '" + verify + "'"), 0) << err_;
  // Nothing is copied here, so entry 3 must come from the saved design. It was copied before the
  // lasso move, hence 10 and not 15.
  const std::string again = write("again.cmd", "PASTE 3 ITEMREF (7)\n" + check(near("XORD(END((C7,2)))", "10"), "ZZA1"));
  EXPECT_EQ(run("--open '" + path("P.QRD") + "' '" + verify + "' '" + again + "'"), 0) << err_;
}

TEST_F(ConsolePaste, FailuresReportTheirCodes) {
  // One text pastes an entry that was never copied, the other copies to a fractional entry number.
  for (const char* text : {"FROM 0,0 TO 10,0\nPASTE 3\n", "FROM 0,0 TO 10,0\nCOPYC 1 ITEM 2.5\n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(run("'" + write("bad.cmd", text) + "'"), 1);
    EXPECT_FALSE(err_.empty());
  }
}

}  // namespace
