// A hatch section read back for the hatch listings.
#include <gtest/gtest.h>

#include <string>

#include "core/style/hatchsection.h"
#include "korvid/runcommand.h"
#include "tests/core/model/designfixture.h"

namespace {

// Hatches are drawn through real commands, so what is read back is what LOOPHATCH itself stored.
class HatchSection : public DesignTest {
 protected:
  // The buffer starts as six blanks plus a terminator. Six blanks in the result mean that the
  // command reported nothing.
  std::string run(const char* text) {
    char code[7] = "      ";
    iruncommand_impl(&doc, &view, nullptr, text, code);
    setcurdoc(&doc);
    setcurview(&view);
    return std::string(code, 6);
  }
};

TEST_F(HatchSection, TheHatchOfALoop) {
  for (const char* t : {"FROM 0,0 TO 10,0", "TO 10,10", "TO 0,10", "TO 0,0"}) ASSERT_EQ(run(t), "      ") << t;
  // The four lines above close a 10 by 10 square and are named here as 1..4. ITEMREF 12 gives the
  // section name HAT12.
  ASSERT_EQ(run("LOOPHATCH 1..4 WIDTH 1.5 FINISH 90 ITEMREF (12) DESC \"HATCH ONE\""), "      ");
  zitemtree* hat = sec(":HAT12");
  ASSERT_NE(hat, nullptr);
  zhatchrec h{};
  ASSERT_EQ(readhatchsection(&doc, hat, &h), 1);
  EXPECT_STREQ(h.pattern, "HATCH ONE");
  EXPECT_EQ(h.mode, 0);
  EXPECT_EQ(h.zerospacing, 0);
  EXPECT_NEAR(h.spacing, 1.5f, 1e-3f);
  // FINISH 90 comes back as a second direction, with cross set and the angle in angle2.
  EXPECT_EQ(h.cross, 1);
  EXPECT_NEAR(h.angle2, 90.0f, 1e-3f);
  // Any other section is no hatch.
  EXPECT_EQ(readhatchsection(&doc, sec(":HAT12:OL"), &h), 0);
  EXPECT_EQ(readhatchsection(&doc, nullptr, &h), 0);
  EXPECT_TRUE(msgok());
}

}  // namespace
