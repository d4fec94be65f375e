// The value text of a selected dimension.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/dimtext.h"
#include "iface/evaluation.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

class IfaceSelDimText : public CmdTest {};

TEST_F(IfaceSelDimText, OneSelectedDimensionGivesItsValueText) {
  ASSERT_EQ(run("DISTANCE (0,0) (30,40)"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  char text[kDimTextMax + 1] = "x";
  EXPECT_EQ(igetseldimtext(zseldimtext{&view_.workenv, 100, 100, 0, text}), 1);
  // The distance is sqrt(30 * 30 + 40 * 40) = 50, and it must have replaced the {V} placeholder.
  EXPECT_NE(std::string(text).find("50"), std::string::npos) << text;
  EXPECT_EQ(std::string(text).find("{V}"), std::string::npos) << text;
  struct Case {
    int first, last, window;
  };
  // Each case returns 0 and empties the text: the line alone, a range over dimension and line, a
  // non-zero window, and a number that no item has.
  for (const Case c : {Case{200, 200, 0}, Case{100, 200, 0}, Case{100, 100, 1}, Case{900, 900, 0}}) {
    EXPECT_EQ(igetseldimtext(zseldimtext{&view_.workenv, c.first, c.last, c.window, text}), 0) << c.first;
    EXPECT_STREQ(text, "");
  }
  // A null environment is refused as well, without leaving a message.
  EXPECT_EQ(igetseldimtext(zseldimtext{nullptr, 100, 100, 0, text}), 0);
  EXPECT_TRUE(msgok());
}

}  // namespace
