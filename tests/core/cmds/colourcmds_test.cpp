// Colour verbs over a design.
#include <gtest/gtest.h>

#include "core/lang/varstore.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

constexpr const char* kOk = "      ";

class ColourCmds : public CmdTest {
 protected:
  float real(const char* var) {
    float v = -1;
    getrealvarbyname(&doc_, var, &v);
    return v;
  }
};

TEST_F(ColourCmds, CmykGivesRgbPercentagesOrTheColourNumber) {
  ASSERT_EQ(run("CMYK 100 0 0 0 VARIABLE R G B"), kOk);
  EXPECT_NEAR(real("R"), 0.0f, 0.01f);
  EXPECT_NEAR(real("G"), 62.75f, 0.01f);
  EXPECT_NEAR(real("B"), 77.65f, 0.01f);
  ASSERT_EQ(run("CMYK 10 20 30 40 VARIABLE N1"), kOk);
  const float first = real("N1");
  EXPECT_GT(first, 0.0f);
  ASSERT_EQ(run("CMYK 10 20 30 40 VARIABLE N2"), kOk);
  EXPECT_EQ(real("N2"), first);  // equal values: the same entry
  ASSERT_EQ(run("CMYK 0 0 0 50 VARIABLE N3"), kOk);
  EXPECT_EQ(real("N3"), first + 1);  // new values: the next entry
  EXPECT_EQ(run("CMYK 10 20"), "UIDMIS");
}

}  // namespace
