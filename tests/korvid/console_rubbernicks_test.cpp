// Nicks on a rubber piece carried to the congruent pieces of its type, from
// a command file run by the korvid console.
#include <string>

#include "console_process.h"

namespace {

class ConsoleRubberNicks : public KorvidProcessTest {
 protected:
  // A 40 x 10 rubber piece at x0 whose first edge runs from (x0, 0) to the
  // right, or (mirrored) from the right end to the left.
  static std::string piece(const std::string& name, int x0, bool mirrored) {
    const std::string a = std::to_string(x0), b = std::to_string(x0 + 40);
    std::string s = "SECTION " + name + "\n";
    if (!mirrored) {
      s += "FROM " + a + ",0 TO " + b + ",0 TYPE 220\nFROM " + b + ",0 TO " + b + ",10 TYPE 220\n";
      s += "FROM " + b + ",10 TO " + a + ",10 TYPE 220\nFROM " + a + ",10 TO " + a + ",0 TYPE 220\n";
    } else {
      s += "FROM " + b + ",0 TO " + a + ",0 TYPE 220\nFROM " + a + ",0 TO " + a + ",10 TYPE 220\n";
      s += "FROM " + a + ",10 TO " + b + ",10 TYPE 220\nFROM " + b + ",10 TO " + b + ",0 TYPE 220\n";
    }
    return s + "OLD ^\n";
  }
  // The item has no nick.
  static std::string nonick(const std::string& ref, const char* name) {
    return "SET OK = 0\nTRY UIDVAL\n  SET X = XORD(NICKPOS((" + ref + "),1))\nRECOVER\n  SET OK = 1\nENDTRY\n" +
           check("OK=1", name);
  }
  static std::string layout(bool mirrored) {
    return "SECTION RUBBER\nSECTION RT1\n" + piece("R1N1", 0, false) + piece("R2N1", 100, mirrored) +
           "SECTION R3N2\nFROM 0,50 TO 30,50 TYPE 220\nFROM 30,50 TO 30,60 TYPE 220\n"
           "FROM 30,60 TO 0,60 TYPE 220\nFROM 0,60 TO 0,50 TYPE 220\nOLD :\n";
  }
};

TEST_F(ConsoleRubberNicks, NickOnOnePieceGoesToItsCongruentPieces) {
  std::string text = layout(false);
  text += "NICKADD (:RUBBER:RT1:R1N1,1) POSition 10 0 WIDth 1 ONEUP\n";
  text += check("XORD(NICKPOS((:RUBBER:RT1:R1N1,1),1))=10", "ZZR1");
  text += check("XORD(NICKPOS((:RUBBER:RT1:R2N1,1),1))=110", "ZZR2");
  // A piece of another shape is left alone.
  text += nonick(":RUBBER:RT1:R3N2,1", "ZZR3");
  ASSERT_EQ(run("'" + write("r.cmd", text) + "'"), 0) << err_;
}

TEST_F(ConsoleRubberNicks, PieceDrawnTheOtherWayRoundTakesTheNickAtTheSamePlace) {
  std::string text = layout(true);
  text += "NICKADD (:RUBBER:RT1:R1N1,1) POSition 10 0 WIDth 1 ONEUP\n";
  text += check("XORD(NICKPOS((:RUBBER:RT1:R2N1,1),1))=110", "ZZM1");
  ASSERT_EQ(run("'" + write("m.cmd", text) + "'"), 0) << err_;
}

TEST_F(ConsoleRubberNicks, PiecesAreNamedAnewByTheirShapesAfterANick) {
  // Element numbers that do not follow the shapes: the edit numbers them.
  std::string text = "SECTION RUBBER\nSECTION RT1\n" + piece("R7N5", 0, false) + piece("R8N5", 100, false) + "OLD :\n";
  text += "NICKADD (:RUBBER:RT1:R7N5,1) POSition 10 0 WIDth 1\n";
  text += check("XORD(NICKPOS((:RUBBER:RT1:R7N1,1),1))=10", "ZZN1");
  ASSERT_EQ(run("'" + write("n.cmd", text) + "'"), 0) << err_;
}

}  // namespace
