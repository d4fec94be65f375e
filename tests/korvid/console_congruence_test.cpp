// Congruent sections, congruent editing and crease end gaps from a command
// file in the korvid console.
#include <string>

#include "console_process.h"

namespace {

class ConsoleCongruence : public KorvidProcessTest {};

std::string square(const std::string& name, int x) {
  const std::string a = std::to_string(x), b = std::to_string(x + 10);
  return "SECTION " + name + "\nFROM " + a + ",0 TO " + b + ",0\nFROM " + b + ",0 TO " + b + ",10\nFROM " + b +
         ",10 TO " + a + ",10\nFROM " + a + ",10 TO " + a + ",0\nOLD ^\n";
}

TEST_F(ConsoleCongruence, ClassesEditingAndCreaseEnds) {
  std::string text = "NEW W\n" + square("A", 0) + square("B", 50) +
                     "SECTION C\nFROM 0,30 TO 20,30\nFROM 20,30 TO 20,40\nFROM 20,40 TO 0,40\nFROM 0,40 TO 0,30\n"
                     "OLD ^\nCONGSEC SECTION :W VARIABLE R.\n";
  text += check("R.N=2 AND R.C1.N=2 AND R.C2.N=1", "ZZR1") + check("R.C1.I2.BYX=50 AND R.C1.I2.ROTATE=0", "ZZR2");
  // Editing one square edits its twin.
  text += "BEGINCONG (:W:A,1) (:W:A,2) (:W:A,3) (:W:A,4) SECTION :W\nOLD :W:A\nDELETE 2\n" +
          check("ITEMEXISTs((:W:B,2))=0 AND ITEMEXISTs((:W:B,1))=1", "ZZE1") + "FROM 2,2 TO 8,8\n" +
          check("ITEMEXISTs((:W:B,4.1))=1", "ZZE2") + "ENDCONG\nFROM 1,1 TO 3,1\n" +
          check("ITEMEXISTs((:W:B,4.2))=0", "ZZE3");
  // Crease ends of a box of cuts (away from the squares, whose sides are
  // cuts of the same document).
  text += "OLD :\nNEW D\nFROM 200,0 TO 210,0\nFROM 210,0 TO 210,20\nFROM 210,20 TO 200,20\nFROM 200,20 TO 200,0\n"
          "FROM 205,0 TO 205,20 TYPE 2 POINTAGE 2\nSET B1 = BRIDGES((:D,1))\nSET B5 = BRIDGES((:D,5))\n"
          "SHORTCRE NICKWIDTH 1 SECTION :D\n" +
          check("BRIDGES((:D,5))=B5+2 AND BRIDGES((:D,1))=B1", "ZZS1") + "SHORTCRE NICKWIDTH 1 SECTION :D\n" +
          check("BRIDGES((:D,5))=B5+2", "ZZS3") +
          "SET OK = 0\nTRY UIDMIS\n  SHORTCRE (:D,5) NICKWIDTH 1\nRECOVER\n  SET OK = 1\nENDTRY\n" +
          check("OK=1", "ZZS2");
  ASSERT_EQ(run("'" + write("c.cmd", text) + "'"), 0) << err_;
}

}  // namespace
