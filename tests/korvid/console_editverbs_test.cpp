// Edit verbs whose item filters, chains and colour groups decide what they
// change, from a command file in the korvid console.
#include <string>

#include "console_process.h"

namespace {

class ConsoleEditVerbs : public KorvidProcessTest {
 protected:
  static std::string near(const std::string& expr, const std::string& value) {
    return "ABS(" + expr + "-(" + value + "))<0.002";
  }
  static std::string square(const std::string& name, int x) {
    const std::string a = std::to_string(x), b = std::to_string(x + 10);
    return "SECTION " + name + "\nFROM " + a + ",0 TO " + b + ",0\nFROM " + b + ",0 TO " + b + ",10\nFROM " + b +
           ",10 TO " + a + ",10\nFROM " + a + ",10 TO " + a + ",0\nOLD ^\n";
  }
};

TEST_F(ConsoleEditVerbs, FiltersChainsAndColourGroups) {
  // Congruent editing on the cuts of A alone: its crease is not part of the
  // pattern, so B follows the edit.
  std::string text = "NEW W\n" + square("A", 0) + square("B", 50) +
                     "OLD :W:A\nFROM 2,5 TO 8,5 TYPE 2\nOLD :\n"
                     "BEGINCONG (:W:A,1) (:W:A,2) (:W:A,3) (:W:A,4) (:W:A,5) LINTYPE 1 SECTION :W\n"
                     "OLD :W:A\nDELETE 2\n" +
                     check("ITEMEXISTs((:W:B,2))=0 AND ITEMEXISTs((:W:A,5))=1", "ZZC1") + "ENDCONG\nOLD :\n";
  // Only the crease among the referenced markers is replaced.
  text += "NEW SRC\nFROM 0,0 TO 1,1\nOLD :\nNEW D\nFROM 5,5 TO 6,5 ITEM 2\nFROM 7,7 TO 8,7 TYPE 2 ITEM 3\n"
          "REPLACE (:D,2) (:D,3) LINTYPE 2 SECTION :SRC\n" +
          check("ITEMEXISTs((:D:H1,1))=1 AND ITEMEXISTs((:D,2))=1", "ZZR1") + "OLD :\n";
  // A stray reference leaves the join of the chain's ends alone.
  text += "NEW M\nFROM 0,0 TO 12,0\nTO 10,-2\nTO 10,10\nFROM 30,0 TO 30,10\nMERGESECT 1 2 3 4 FROM 0,0\n" +
          check(near("XORD(END((1)))", "10") + " AND " + near("YORD(START((3)))", "0"), "ZZM1") +
          check(near("XORD(START((4)))", "30") + " AND " + near("YORD(END((4)))", "10"), "ZZM2") + "OLD :\n";
  // A text beside a line goes into a colour group of its own.
  text += "NEW T\nTEXT 'BESIDE' POSITION 0,10 SIZE 3 ITEM 1\nFROM 0,0 TO 10,0 ITEM 2\n"
          "CHANGE CMYK 0,100,100,0\n" +
          check("ITEMEXISTs((:T:COLOR1,1))=1 AND ITEMEXISTs((:T,2))=1", "ZZG1") + "OLD :\n";
  // A short rule definition gives each of its texts one word: the tear
  // tape's first text lacks its burn type and width.
  text += "SET OK = 0\nTRY UIDMIS\n  NEWLTYPE 'TEAR1 Tear RTEARTAPE 0.5 3 type' TYPE 46\nRECOVER\n  SET OK = 1\n"
          "ENDTRY\n" +
          check("OK=1", "ZZN1");
  ASSERT_EQ(run("'" + write("edit.cmd", text) + "'"), 0) << err_;
}

}  // namespace
