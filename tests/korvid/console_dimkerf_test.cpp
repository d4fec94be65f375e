// KERf runs as the offsetting TRAnsform; DIMension applies its text keywords
// to the new dimensions only and gives the document's defaults back on every
// path. Run in the korvid console on a counter-clockwise 100 x 50 rectangle.
#include <string>

#include "console_process.h"

namespace {

const char* const kRectangle = "FROM 0,0 TO 100,0\nTO 100,50\nTO 0,50\nTO 0,0\n";

class ConsoleDimKerf : public KorvidProcessTest {
 protected:
  static std::string near(const std::string& expr, const std::string& value) {
    return "ABS(" + expr + "-(" + value + "))<0.002";
  }
  // The command must fail with the code; OK becomes 1 when it did.
  static std::string fails(const std::string& command, const char* code) {
    return "SET OK = 0\nTRY " + std::string(code) + "\n  " + command + "\nRECOVER\n  SET OK = 1\nENDTRY\n";
  }
  // The rectangle's first line as drawn, or moved out by the allowance.
  static std::string firstline(const char* y, const char* name) {
    return check(near("XORD(START((1)))", "0") + " AND " + near("YORD(START((1)))", y), name) +
           check(near("XORD(END((1)))", "100") + " AND " + near("YORD(END((1)))", y), name);
  }
};

TEST_F(ConsoleDimKerf, KerfIsTheOffsettingTransform) {
  // Both verbs on the same drawing give the same items.
  const std::string same = firstline("-5", "ZZK1") + check("ITEMEXISTS((5))=0", "ZZK2") +
                           check(near("LENGTH((4))", "50"), "ZZK3");
  ASSERT_EQ(run("'" + write("k.cmd", std::string(kRectangle) + "KERF 1..4 BY 5\n" + same) + "'"), 0) << err_;
  ASSERT_EQ(run("'" + write("t.cmd", std::string(kRectangle) + "TRANSFORM 1..4 OFFSET 5\n" + same) + "'"), 0)
      << err_;
  // Too large an allowance changes nothing; without BY the transform asks
  // for the missing value itself.
  const std::string text = std::string(kRectangle) + fails("KERF 1..4 BY 2000000", "UILSIZ") +
                           check("OK=1", "ZZS1") + firstline("0", "ZZS2") + fails("KERF 1..4", "UIDMIS") +
                           check("OK=1", "ZZM1") + firstline("0", "ZZM2") + check("ITEMEXISTS((5))=0", "ZZM3");
  ASSERT_EQ(run("'" + write("e.cmd", text) + "'"), 0) << err_;
}

TEST_F(ConsoleDimKerf, DimensionKeepsTheTextDefaults) {
  // The new items are dimensions of the given size; the next command's take
  // the document's size again, and the text defaults stay the
  // document's, on success and on failure alike.
  const std::string text =
      std::string(kRectangle) + "DIMENSION 1..4 SIZE 7\n" +
      check("COMPARE(ITEMTYPE('(5)'),'DISTANCE')=1 AND " + near("SIZE((5))", "7"), "ZZD2") +
      "DIMENSION 1..4\n" + check("COMPARE(ITEMTYPE('(7)'),'DISTANCE')=1 AND " + near("SIZE((7))", "2.5"), "ZZD7") +
      "TEXT 'A' POS 0,0 ITEM 50\n" + check(near("SIZE((50))", "2.5"), "ZZD3") +
      fails("DIMENSION 1..4 SIZE 2000000", "UILSIZ") + check("OK=1", "ZZD4") + check("ITEMEXISTS((51))=0", "ZZD5") +
      "TEXT 'B' POS 10,0 ITEM 60\n" + check(near("SIZE((60))", "2.5"), "ZZD6");
  ASSERT_EQ(run("'" + write("d.cmd", text) + "'"), 0) << err_;
}

TEST_F(ConsoleDimKerf, DimensionTakesTheLinesFontAndSlant) {
  // The font and slant of the line go into the new dimensions (the font
  // as a text of that font gets it); the next ones are back on the
  // document's settings.
  const std::string text =
      std::string(kRectangle) + "DIMENSION 1..4 FONT `HELVET.FT` `Helvetica` SLANT 15\n" + "DIMENSION 1..4\n" +
      "TEXT 'A' POS 0,-20 FONT `HELVET.FT` `Helvetica` ITEM 50\n" +
      check("COMPARE(ITEMTYPE('(5)'),'DISTANCE')=1 AND " + near("SLANT((5))", "15"), "ZZF1") +
      check("TYPE((5))=TYPE((50)) AND TYPE((50))<>20", "ZZF2") +
      check("COMPARE(ITEMTYPE('(7)'),'DISTANCE')=1 AND " + near("SLANT((7))", "0") + " AND TYPE((7))=20", "ZZF3");
  ASSERT_EQ(run("'" + write("f.cmd", text) + "'"), 0) << err_;
}

}  // namespace
