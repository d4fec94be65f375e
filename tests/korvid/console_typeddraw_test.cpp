// Typed drawing in the korvid console, run as a separate process: the lines
// and arcs a command file draws are saved with --save and come back with
// --open with their geometry, rule types, pointages and bridges; numbering
// goes on after the opened design's last item.
#include <string>

#include "console_process.h"

namespace {

class ConsoleTypedDraw : public KorvidProcessTest {};

TEST_F(ConsoleTypedDraw, DrawingsSurviveSaveAndOpen) {
  const std::string draw = write("draw.cmd",
                                 "TO 100,0 TYPE 2 POINTAGE 3\n"
                                 "AT 90 LENGTH 10\n"
                                 "FROM 0,0 TO 10,0 RADIUS 10 BRIDGE 2 WIDTH 1\n"
                                 "SC FROM 0,0 AT 0 FINISH 90 TO 20,10\n");
  ASSERT_EQ(run("--save '" + path("D.QRD") + "' '" + draw + "'"), 0) << err_;
  std::string checks;
  checks += check("XORD(END((1)))=100 AND YORD(END((1)))=0 AND TYPE((1))=2 AND POINTAGE((1))=3", "ZZQ1");
  checks += check("ABS(XORD(END((2)))-100)<0.001 AND ABS(YORD(END((2)))-10)<0.001 AND LENGTH((2))=10", "ZZQ2");
  checks += check("ABS(RADIUS((3))-10)<0.001 AND ABS(XORD(CENTER((3)))-5)<0.001", "ZZQ3");
  checks += check("ABS(YORD(CENTER((3)))-8.66)<0.01 AND BRIDGES((3))=2", "ZZQ4");
  checks += check("ABS(LENGTH((4))-10)<0.001 AND ABS(RADIUS((5))-10)<0.001", "ZZQ5");
  checks += check("ABS(XORD(END((5)))-20)<0.001 AND ABS(YORD(END((5)))-10)<0.001", "ZZQ6");
  const std::string verify = write("verify.cmd", checks);
  // The drawing itself and the design opened again give the same items.
  EXPECT_EQ(run("'" + draw + "' '" + verify + "'"), 0) << err_;
  EXPECT_EQ(run("--open '" + path("D.QRD") + "' '" + verify + "'"), 0) << err_;
}

TEST_F(ConsoleTypedDraw, NumberingGoesOnAfterTheOpenedDesign) {
  ASSERT_EQ(run("--save '" + path("N.QRD") + "' '" + write("a.cmd", "FROM 0,0 TO 3,4 ITEM 23.45\n") + "'"), 0)
      << err_;
  // The next item is 2400, drawn from the end of 2345.
  const std::string next = write("b.cmd", "BY 1,0\n" + check("XORD(STArt((24)))=3 AND XORD(END((24)))=4", "ZZQ"));
  EXPECT_EQ(run("--open '" + path("N.QRD") + "' '" + next + "'"), 0) << err_;
}

TEST_F(ConsoleTypedDraw, AnInchDesignRefusesCoordinatesTooLarge) {
  EXPECT_EQ(run("--inch '" + write("big.cmd", "TO 50000,0\n") + "'"), 1);
  EXPECT_NE(err_.find("TO (50000,0)"), std::string::npos) << err_;
  const std::string none = write("none.cmd",
                                 "TRY UILSIZ\n  TO 50000,0\nRECOVER\nENDTRY\nSET T$ = ITEMTYPE('(1)')\n" +
                                     check("COMpare(T$,'LINE')=0", "ZZQ1") + "TO 1,0\nSET T$ = ITEMTYPE('(1)')\n" +
                                     check("COMpare(T$,'LINE')=1", "ZZQ2"));
  EXPECT_EQ(run("--inch '" + none + "'"), 0) << err_;
}

}  // namespace
