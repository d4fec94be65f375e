// Creases shortened by SHORTCRE from command files run by the korvid
// console: all of them, or only the one an item reference names.
#include <string>

#include "console_process.h"

namespace {

class ConsoleShortCre : public KorvidProcessTest {};

const char* const kDesign =
    "SECTION W\n"
    "FROM 0,0 TO 100,0\n"
    "FROM 0,10 TO 100,10 TYPE 2\n"
    "FROM 0,20 TO 100,20 TYPE 2\n";

std::string near(const std::string& a, const char* b) { return "ABS(" + a + "-" + b + ")<0.001"; }

TEST_F(ConsoleShortCre, EveryCreaseOrTheNamedOneIsShortened) {
  std::string text = std::string(kDesign) + "SHORTCRE LENGTH 5\n";
  text += check(near("LENGTH((:W:CREASES,1))", "90") + " AND " + near("LENGTH((:W:CREASES,2))", "90"), "ZZS1");
  text += check(near("LENGTH((:W:OTHERS,1))", "100"), "ZZS2");
  // A reference of one number names one crease: only that one is shortened
  // and the other keeps its place and length.
  text += "SHORTCRE (:W:CREASES,2) LENGTH 10\n";
  text += check(near("LENGTH((:W:CREASES,1))", "90") + " AND " + near("LENGTH((:W:CREASES,2))", "70"), "ZZS3");
  // Too short to lose 50 at each end: unchanged, put back after the last.
  text += "SHORTCRE (:W:CREASES,1) LENGTH 50\n";
  text += check("ITEMEXISTS((:W:CREASES,1))=0 AND " + near("LENGTH((:W:CREASES,3))", "90"), "ZZS4");
  ASSERT_EQ(run("'" + write("s.cmd", text) + "'"), 0) << err_;
}

}  // namespace
