// CHOP from a command file in the korvid console: a layout of a sheet, two
// one-ups of an included design and a strip section gets its stripping
// rules as the sub-sections of :STRIP:CHOP, undone and redone as one step;
// a second run gives the same ones, and a step that is too large changes
// nothing.
#include <string>

#include "console_process.h"

namespace {

class ConsoleChop : public KorvidProcessTest {};

TEST_F(ConsoleChop, LayoutWasteBrokenIntoTheSameRulesTwice) {
  const std::string design = path("DESIGN.QRD");
  ASSERT_EQ(run("--save '" + design + "' '" +
                write("d.cmd", "FROM 0,0 TO 100,0\nFROM 100,0 TO 100,80\nFROM 100,80 TO 0,80\nFROM 0,80 TO 0,0\n") +
                "'"),
            0)
      << err_;
  std::string text =
      "SECTION SHEET\nFROM -20,-20 TO 400,-20\nFROM 400,-20 TO 400,200\nFROM 400,200 TO -20,200\n"
      "FROM -20,200 TO -20,-20\nOLD :\nSECTION L1\nINClude \"" +
      design + "\" TIMes 2 1 STEp 150 0\nOLD :\nSECTION STRIP\nOLD :\n";
  // The count of the first run, the rule type and the class of the paths.
  const std::string same = check("SECEXISTs(:STRIP:CHOP:S1)=1 AND SECEXISTs(:STRIP:CHOP:S21)=1", "ZZC1") +
                           check("SECEXISTs(:STRIP:CHOP:S22)=0", "ZZC2") +
                           check("TYPE((:STRIP:CHOP:S1,1))=96", "ZZC3");
  // Undone and done again as one step.
  text += "CHOP\nUNDO\n" + check("SECEXISTs(:STRIP:CHOP)=0", "ZZU1") + "REDO\n" + same;
  text += "CHOP\n" + same + "CHOP\n" + same;
  text += "SET OK = 0\nTRY UILSIZ\n  CHOP STEp 2000000\nRECOVER\n  SET OK = 1\nENDTRY\n" + check("OK=1", "ZZS1") +
          same;
  ASSERT_EQ(run("'" + write("l.cmd", text) + "'"), 0) << err_;
  // Without the one-ups' layer the result is an empty CHOP section.
  ASSERT_EQ(run("'" + write("e.cmd", "SECTION STRIP\nOLD :\nCHOP\n" + check("SECEXISTs(:STRIP:CHOP)=1", "ZZE1") +
                                         check("SECEXISTs(:STRIP:CHOP:S1)=0", "ZZE2")) +
                "'"),
            0)
      << err_;
}

// The road from the verb through every stage: an inside corner of the
// one-ups adds corner cuts, a smaller step adds grid lines and a die stop
// across the waste splits the rules it crosses. Each run's path count is
// found by the last "S" sub-section that exists.
TEST_F(ConsoleChop, CornersGridAndDieStopsAllShapeTheResult) {
  const std::string box = path("BOX.QRD"), ell = path("ELL.QRD");
  ASSERT_EQ(run("--save '" + box + "' '" +
                write("b.cmd", "FROM 0,0 TO 100,0\nFROM 100,0 TO 100,80\nFROM 100,80 TO 0,80\nFROM 0,80 TO 0,0\n") +
                "'"),
            0)
      << err_;
  ASSERT_EQ(run("--save '" + ell + "' '" +
                write("e.cmd", "FROM 0,0 TO 100,0\nFROM 100,0 TO 100,40\nFROM 100,40 TO 50,40\nFROM 50,40 TO 50,80\n"
                               "FROM 50,80 TO 0,80\nFROM 0,80 TO 0,0\n") +
                "'"),
            0)
      << err_;
  auto layout = [](const std::string& design) {
    std::string t =
        "SECTION SHEET\nFROM -20,-20 TO 400,-20\nFROM 400,-20 TO 400,200\nFROM 400,200 TO -20,200\n"
        "FROM -20,200 TO -20,-20\nOLD :\nSECTION L1\nINClude \"" +
        design + "\" TIMes 2 1 STEp 150 0\nOLD :\nSECTION STRIP\nOLD :\n";
    return t;
  };
  // The count of S sub-sections into the variable N.
  std::string count = "SET N = 0\n";
  for (int k = 1; k <= 120; ++k)
    count += "IF SECEXISTs(:STRIP:CHOP:S" + std::to_string(k) + ")=1\n  SET N = " + std::to_string(k) + "\nENDIF\n";
  // The box gives 21 paths at the default step (as above).
  const std::string boxes = layout(box) + "CHOP\n" + count + check("N=21", "ZZG1") + "CHOP STEp 40\n" +
                            count + check("N>21", "ZZG2");
  ASSERT_EQ(run("'" + write("bx.cmd", boxes) + "'"), 0) << err_;
  const std::string text = layout(ell) + "CHOP\n" + count + check("N>21", "ZZK1") + "SET ELL = N\n" +
                           "SECTION DIE\nFROM 125,-20 TO 125,200 TYPE 174\nOLD :\nCHOP\n" + count +
                           check("N>ELL", "ZZD1");
  ASSERT_EQ(run("'" + write("l.cmd", text) + "'"), 0) << err_;
}

}  // namespace
