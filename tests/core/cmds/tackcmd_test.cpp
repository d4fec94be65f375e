// TACK over a drawn outline.
#include <gtest/gtest.h>

#include <vector>

#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// Tacks the four sides of a closed 100 by 50 outline and reads the stored count, width and style
// back from the lines. SetUp draws the sides in order, so side k of a command is item 100 * k.
constexpr const char* kOk = "      ";

class TackCmd : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    ASSERT_EQ(run("FROM 0,0 TO 100,0"), kOk);
    ASSERT_EQ(run("TO 100,50"), kOk);
    ASSERT_EQ(run("TO 0,50"), kOk);
    ASSERT_EQ(run("TO 0,0"), kOk);
  }
  // A line without a bridge gives the zeroed record; n must name a line of the outline.
  zbridgedata tacks(int n) {
    zbridgedata rec{};
    zlineitem* l = asline(item(n));
    if (l->bridgekind > 0 || l->bridge != nullptr) copybridgedata(l->bridgekind, l->bridge, &rec);
    return rec;
  }
};

TEST_F(TackCmd, StepAndWidthGiveTacksAlongEverySide) {
  ASSERT_EQ(run("TACK 1..4 STEP 30 WIDTH 1 TACKTYPE 4"), kOk);
  // 100 / 30 is 3.33 and gives 3, 50 / 30 is 1.67 and gives 2: the count is rounded, not cut off.
  const std::vector<int> expected{3, 2, 3, 2};
  for (int k = 0; k < 4; ++k) {
    const zbridgedata b = tacks(100 * (k + 1));
    EXPECT_EQ(b.count, expected[static_cast<size_t>(k)]) << k;
    EXPECT_FLOAT_EQ(b.width, 1.0f) << k;
    EXPECT_EQ(b.style, 4) << k;  // both sides
  }
}

TEST_F(TackCmd, TypeAndSideAreCarriedLeftWinning) {
  struct Case {
    const char* keys;
    int style;
  };
  // The side fills the tens and the type the units. The rounds share one outline, so 10 also shows
  // that type 3 does not linger.
  for (const Case c : {Case{"TACKTYPE 3 LEFT", 13}, Case{"TACKTYPE 3 RIGHT", 23}, Case{"LEFT RIGHT", 10}}) {
    ASSERT_EQ(run(std::string("TACK 1..4 STEP 30 WIDTH 1 ") + c.keys), kOk) << c.keys;
    EXPECT_EQ(tacks(100).style, c.style) << c.keys;
  }
}

TEST_F(TackCmd, MissingStepOrWidthChangesNothing) {
  const zbridgedata before = tacks(100);
  for (const char* text : {"TACK 1..4 STEP 30", "TACK 1..4 WIDTH 1"}) {
    EXPECT_EQ(run(text), "UIDMIS") << text;
    EXPECT_EQ(tacks(100).count, before.count) << text;
    EXPECT_EQ(tacks(100).style, before.style) << text;
  }
}

}  // namespace
