// HOOK, TACKADD and TACKDEL run from command files in the korvid console
// on typed rules, read back through the item functions.
#include <string>

#include "console_process.h"

namespace {

class ConsoleStripTools : public KorvidProcessTest {
 protected:
  // Computed coordinates are compared within 0.01. The brackets round the value keep a negative
  // one valid, as in X-(-6.35).
  static std::string near(const std::string& expr, const std::string& value) {
    return "ABS(" + expr + "-(" + value + "))<0.01";
  }
  // OK turns 1 only in the RECOVER branch, so a statement that goes through leaves it 0 and the
  // check fails.
  static std::string refused(const std::string& code, const std::string& statement) {
    return "SET OK = 0\nTRY " + code + "\n  " + statement + "\nRECOVER\n  SET OK = 1\nENDTRY\n" +
           check("OK=1", ("ZZR" + code).c_str());
  }
  static std::string hookrecord(int type, const char* length, const char* angle) {
    return "SET HK.LTA = 1\nSET HK.HKTYP = " + std::to_string(type) + "\nSET HK.HKRAD = 3\nSET HK.HKLEN = " + length +
           "\nSET HK.HKANG = " + angle + "\n";
  }
};

TEST_F(ConsoleStripTools, HookOfARightwardLine) {
  std::string text = "FROM 0,0 TO 100,0\nFROM 0,50 TO 10,50\nDEFINE HK. HK.LTA HK.HKTYP HK.HKRAD HK.HKLEN HK.HKANG\n";
  text += hookrecord(1, "6.35", "90");
  text += refused("UIDMIS", "HOOK 1");
  text += "HOOK 1 VARiable HK.\n";
  // The line gives up the radius, 100-3=97, and the quarter arc is 3*pi/2=4.712 long. The 6.35
  // counts from the line, so the straight piece runs from -3 to -6.35.
  text += check(near("XORD(END((1)))", "97"), "ZZH1");
  text += check(near("LENgth((2.1))", "4.712"), "ZZH2");
  text += check(near("XORD(STArt((2.2)))", "100") + " AND " + near("YORD(STArt((2.2)))", "-3") + " AND " +
                    near("YORD(END((2.2)))", "-6.35"),
                "ZZH3");
  text += "SET HK.HKANG = 20\n" + refused("UIDINV", "HOOK 2 VARiable HK.");
  // A refused hook must leave no item behind; the bar drawn next then takes the number 2.3.
  text += check("ITEMEXISTs((2.3))=0", "ZZH4");
  text += hookrecord(3, "10", "90") + "HOOK 2 VARiable HK.\n";
  // The bar across the end of the second line, which runs right too.
  text += check(near("XORD(STArt((2.3)))", "10") + " AND " + near("YORD(STArt((2.3)))", "40") + " AND " +
                    near("YORD(END((2.3)))", "60"),
                "ZZH5");
  ASSERT_EQ(run("'" + write("h.cmd", text) + "'"), 0) << err_;
}

TEST_F(ConsoleStripTools, TackCutAndClosed) {
  std::string text = "FROM 0,0 TO 10,0 TYPE 103\nFROM 0,5 TO 10,5\n";
  text += "TACKADD 1 POSition 5 2\n";
  text += check("ITEMEXISTs((1))=0", "ZZT1");
  // The opening is centred on 5 and measures 5.396875-4.603125=0.79375.
  text += check(near("XORD(END((3)))", "4.603125") + " AND " + near("XORD(STArt((4)))", "5.396875"), "ZZT2");
  text += "TACKDEL 5 0.6\n" + check("ITEMEXISTs((5))=0", "ZZT3");
  // Without GAP the opening stayed. GAP 1 exceeds 0.79375, so the missing piece is drawn as item 5
  // with the cut line's type 103.
  text += "TACKDEL 5 0.6 GAP 1\n" + check(near("LENgth((5))", "0.79375") + " AND TYPE((5))=103", "ZZT4");
  ASSERT_EQ(run("'" + write("t.cmd", text) + "'"), 0) << err_;
}

}  // namespace
