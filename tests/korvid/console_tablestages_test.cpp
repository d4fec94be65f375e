// Cutting-table tool codes named after a copy's selection in the korvid
// console: the tool outline of a path, the mask filters, the refusals.
#include <fstream>
#include <sstream>
#include <string>

#include "console_process.h"

namespace {

class ConsoleTableStages : public KorvidProcessTest {
 protected:
  std::string output() const {
    std::ifstream in(dir_ / "out");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs the commands; FAIL must stay 0.
  void runchecked(const std::string& text) {
    ASSERT_EQ(run("'" + write("t.cmd", "SET FAIL = 0\n" + text + "IF FAIL <> 0\n  PRINT 'FAIL' FAIL\nENDIF\n") + "'"), 0)
        << err_;
    EXPECT_EQ(output().find("FAIL"), std::string::npos) << output();
  }
};

TEST_F(ConsoleTableStages, ToolPathCopiedAsItsToolOutline) {
  runchecked(
      "FROM 0,0 TO 10,0 TYPE 40 POINTAGE 1\n"
      // No tool width: refused, nothing copied.
      "SET OK = 0\nTRY PV????\n  COPY 1 PIPE TOOL\nRECOVER\n  SET OK = 1\nENDTRY\n" +
      check("OK = 1 AND ITEMEXISTS((2)) = 0", "ZZT1") +
      "SET TW1 = 2\nCOPY 1 PIPE TOOL\n"
      // Right side, end cap, left side, start cap: a stadium.
      "AREa FILL VARiable A1 A2\n" +
      check("ABS(A1 - 23.142) < 0.001", "ZZT2") +
      check("TYPE((2)) = 40 AND POINTAGE((2)) = 1 AND RADIUS((3)) = 1 AND RADIUS((5)) = 1", "ZZT3") +
      check("ITEMEXISTS((5)) = 1 AND ITEMEXISTS((6)) = 0", "ZZT4"));
  // A grouped path: the group's section is walked and closes the path.
  runchecked("SET TW1 = 2\nFROM 0,0 TO 10,0 TYPE 40 POINTAGE 1\nGROUP 1\nCOPY ALL PIPE TOOL\n"
             "AREa FILL VARiable A1 A2\n" +
             check("ABS(A1 - 23.142) < 0.001 AND RADIUS((4)) = 1 AND ITEMEXISTS((7)) = 0", "ZZT5"));
}

TEST_F(ConsoleTableStages, MasksBecomeEdgesOrCutTheLinesAfterThem) {
  runchecked(
      "MASK POSITION 0,0 WIDTH 2 LENGTH 4\nCOPY ALL PIPE MO\n" +
      check("XORD(START((1))) = -2 AND YORD(START((1))) = 1 AND XORD(END((1))) = -2 AND YORD(END((1))) = -1",
            "ZZM1") +
      check("XORD(END((2))) = 2 AND YORD(END((2))) = -1 AND XORD(END((3))) = 2 AND YORD(END((3))) = 1", "ZZM2") +
      check("XORD(END((4))) = -2 AND YORD(END((4))) = 1 AND POINTAGE((4)) = 2", "ZZM3") +
      "AREa FILL VARiable A1 A2\n" + check("ABS(A1 - 8) < 0.001", "ZZM4"));
  // A line through the mask comes out as two of 8 (after the mask's copy);
  // one inside it as nothing.
  runchecked("MASK POSITION 0,0 WIDTH 2 LENGTH 4\nFROM -10,0 TO 10,0\nFROM -1,0.5 TO 1,0.5\nCOPY ALL PIPE M\n" +
             check("LENGTH((4)) = 8 AND LENGTH((5)) = 8 AND ITEMEXISTS((6)) = 0", "ZZM5") +
             check("XORD(END((4))) = -2 AND XORD(START((5))) = 2", "ZZM6"));
}

TEST_F(ConsoleTableStages, CreaseChannelsAndFillsAtTheConsole) {
  // Creases become channels of the tool rule type; a crease of 0.1 is
  // dropped; the cut only decides joins.
  runchecked("SET TW1 = 3\nFROM 0,0 TO 50,0 TYPE 2\nFROM 0,10 TO 0.1,10 TYPE 2\nFROM 0,-5 TO 50,-5 TYPE 1\n"
             "COPY ALL PIPE CC1\n" +
             check("TYPE((4)) = 40 AND LENGTH((4)) = 50 AND ITEMEXISTS((5)) = 0", "ZZC1"));
  // A square cleared by passes of width 4 with an overlap of 1.
  runchecked("SET PKW = 4\nSET PKOL = 1\nFROM 0,0 TO 20,0\nTO 20,20\nTO 0,20\nTO 0,0\nCOPY ALL PIPE FILL\n" +
             check("LENGTH((5)) = 16 AND LENGTH((9)) = 10 AND LENGTH((13)) = 4 AND ITEMEXISTS((17)) = 0", "ZZF1") +
             // An overlap as wide as the pass never gets inwards.
             "SET PKOL = 4\nSET OK = 0\nTRY PV????\n  COPY 1..4 PIPE FILL\nRECOVER\n  SET OK = 1\nENDTRY\n" +
             check("OK = 1 AND ITEMEXISTS((17)) = 0", "ZZF2"));
}

TEST_F(ConsoleTableStages, CounterCutScorePathsAndJoins) {
  const std::string widths = "SET TW4 = 3\nSET TW1 = 1\nSET TW2 = 0\nSET CGAP = 10\n";
  const std::string outline = "FROM 100,0 TO 100,60 TYPE 1\nTO 0,60\nTO 0,0\nTO 100,0\n";
  // A crease across the box: a score path where it meets each side, and
  // the tool 4 joins around the ring between them.
  runchecked(widths + outline + "FROM 50,0 TO 50,60 TYPE 2\nGROUP ALL\nCOPY ALL PIPE CC4\n" +
             check("TYPE((7)) = 40 AND POINTAGE((7)) = 3 AND LENGTH((7)) = 6 AND POINTAGE((8)) = 3", "ZZK1") +
             check("POINTAGE((9)) = 4 AND POINTAGE((14)) = 4 AND ITEMEXISTS((15)) = 0", "ZZK2"));
  // A crease on an inner cut only: its score path, then no join.
  runchecked(widths + outline + "FROM 20,20 TO 20,40 TYPE 1\nFROM 20,30 TO 40,30 TYPE 2\nGROUP ALL\n"
             "SET OK = 0\nTRY PCC4JA\n  COPY ALL PIPE CC4\nRECOVER\n  SET OK = 1\nENDTRY\n" +
             check("OK = 1", "ZZK3"));
  // An outline too small to be a blank.
  runchecked(widths + "FROM 20,0 TO 20,20 TYPE 1\nTO 0,20\nTO 0,0\nTO 20,0\nFROM 10,0 TO 10,20 TYPE 2\nGROUP ALL\n"
             "SET OK = 0\nTRY UINPTH\n  COPY ALL PIPE CC4\nRECOVER\n  SET OK = 1\nENDTRY\n" +
             check("OK = 1 AND ITEMEXISTS((7)) = 0", "ZZK4"));
}

TEST_F(ConsoleTableStages, UnknownWordsAreRefusedAndResequencingCopies) {
  runchecked("FROM 0,0 TO 10,0 TYPE 2\n"
             "SET OK = 0\nTRY UIDINV\n  COPY 1 PIPE INSID\nRECOVER\n  SET OK = 1\nENDTRY\n" +
             check("OK = 1", "ZZR1") +
             "COPY 1 PIPE RESEQ\n" + check("ITEMEXISTS((2)) = 1", "ZZR2") +
             // CC1 without its widths names the first missing one.
             "SET OK = 0\nTRY PV????\n  COPY 1 PROCESS CC1 INSIDE\nRECOVER\n  SET OK = 1\nENDTRY\n" +
             check("OK = 1", "ZZR3"));
}

}  // namespace
