// Bridges and nicks edited one at a time, and the double knives of a layout,
// from command files run by the korvid console.
#include <string>

#include "console_process.h"

namespace {

// Command files draw rules or lay out one-ups, change them, and check the result after each step
// within the same run. The steps build on each other, so their order matters.
class ConsoleKnives : public KorvidProcessTest {};

TEST_F(ConsoleKnives, SingleBridgesAndNicksOfATypedRule) {
  // Two bridges on a rule of 100 sit at 25 and 75. Deleting from (90,0) takes the nearer one, 75,
  // and leaves 25.
  std::string text = "FROM 0,0 TO 100,0 BRIDGE 2 WIDTH 1\n";
  text += "BRIDEL 1 FROm 90 0\n" + check("BRIdges(1)=1 AND XORD(BRIPOS((1),1))=25", "ZZB1");
  text += "BRIDEL 1 ALL\n" + check("BRIdges(1)=0", "ZZB2");
  text += "BRIADD 1 POSition 40 0\n" + check("BRIdges(1)=1 AND XORD(BRIPOS((1),1))=40", "ZZB3");
  // Without a position the nick goes to the middle of the rule, 50.
  text += "NICKADD 1 WIDth 1\n" + check("XORD(NICKPOS((1),1))=50 AND YORD(NICKPOS((1),1))=0", "ZZN1");
  text += "SET OK = 0\nTRY UIDMIS\n  BRIDEL 1\nRECOVER\n  SET OK = 1\nENDTRY\n" + check("OK=1", "ZZE1");
  text += "SET OK = 0\nTRY UIRERR\n  NICKADD 1 OFFset 0.2\nRECOVER\n  SET OK = 1\nENDTRY\n" + check("OK=1", "ZZE2");
  ASSERT_EQ(run("'" + write("b.cmd", text) + "'"), 0) << err_;
}

TEST_F(ConsoleKnives, OneUpsSharingAnEdgeHaveADoubleKnifeUntilFixed) {
  const std::string design = path("DESIGN.QRD");
  ASSERT_EQ(run("--save '" + design + "' '" +
                write("d.cmd", "FROM 0,0 TO 100,0\nFROM 100,0 TO 100,80\nFROM 100,80 TO 0,80\nFROM 0,80 TO 0,0\n") +
                "'"),
            0)
      << err_;
  // A step equal to the width of 100 puts the right edge of the first copy on the left edge of the
  // second, which makes one double knife.
  const std::string layout = "SECTION L1\nINClude \"" + design + "\" TIMes 2 1 STEp 100 0\nOLD :\n";
  // With VARiable the command just counts; the plain KNIfe after it makes the change, and a second
  // count must then find 0.
  std::string text = layout + "KNIfe VARiable X\n" + check("X=1", "ZZK1");
  text += "KNIfe\n" + check("SECEXISTs(:L1:KNIFE1)=1", "ZZK2");
  text += "KNIfe VARiable Y\n" + check("Y=0", "ZZK3");
  ASSERT_EQ(run("'" + write("k.cmd", text) + "'"), 0) << err_;
  // Lines half a unit apart are reported and nothing is changed.
  const std::string apart = "SECTION L1\nINClude \"" + design + "\" TIMes 2 1 STEp 100.5 0\nOLD :\n";
  std::string near = apart + "SET OK = 0\nTRY LNCLOS\n  KNIfe\nRECOVER\n  SET OK = 1\nENDTRY\n" + check("OK=1", "ZZC1") +
                     check("SECEXISTs(:L1:KNIFE1)=0", "ZZC2");
  ASSERT_EQ(run("'" + write("c.cmd", near) + "'"), 0) << err_;
}

}  // namespace
