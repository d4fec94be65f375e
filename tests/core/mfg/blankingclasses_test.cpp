// Blanking class names kept in the layout's variables, and grid bars
// gathered into shapes however many bars share one.
#include <gtest/gtest.h>

#include <string>

#include "../func/exprfixture.h"
#include "core/lang/varstore.h"
#include "core/mfg/blanking.h"

namespace {

class BlankingClasses : public ExprDocTest {
 protected:
  void TearDown() override {
    freegridbarshapes();
    freeblankingclasscounts();
    ExprDocTest::TearDown();
  }
  std::string name(int code) {
    char text[kVarTextSize + 1];
    return blankingclassname(&doc_, code, text, kVarTextSize) ? std::string(text) : std::string("<none>");
  }
};

TEST_F(BlankingClasses, NamesReusedWithoutRegardToCaseAndTheLastClassIsKept) {
  layout();
  EXPECT_EQ(blankingclasscode(&doc_, ""), 0);
  // Without a document there is no table to name a class in.
  EXPECT_EQ(blankingclasscode(nullptr, "Pusher"), 0);
  EXPECT_EQ(blankingclasscode(&doc_, "Pusher"), 20101);
  EXPECT_EQ(blankingclasscode(&doc_, "PUSHER"), 20101);
  EXPECT_EQ(blankingclasscode(&doc_, "Frame"), 20102);
  EXPECT_EQ(name(20100), "");
  EXPECT_EQ(name(20102), "Frame");
  for (int n = 3; n <= 199; ++n) EXPECT_EQ(blankingclasscode(&doc_, ("C" + std::to_string(n)).c_str()), 20100 + n);
  int code = 0;
  EXPECT_FALSE(findblankingclass(&doc_, "new", &code));
  EXPECT_EQ(code, 20299);  // the search stops at class 199
  EXPECT_EQ(blankingclasscode(&doc_, "new"), 0);
  EXPECT_EQ(name(20299), "C199");  // not taken over by the new name
  EXPECT_TRUE(findblankingclass(&doc_, "c199", &code));
  EXPECT_EQ(code, 20299);
}

TEST_F(BlankingClasses, BarsOfOneShapeAndMirroredBars) {
  constexpr int kBar = 242;
  layout();
  zitemtree* grid = section(section(root(), "BLKFRAME", 100), "GRID", 100);
  // 250 copies of an L-shaped bar turning right, then one turning left.
  for (int k = 0; k < 250; ++k) {
    zitemtree* bar = section(grid, ("L" + std::to_string(k)).c_str(), 100 + 10 * k, 0, 3.0f);
    const float y = 100.0f + 80.0f * static_cast<float>(k);
    line(bar, 100, 10, y, 110, y, kBar);
    line(bar, 200, 110, y, 110, y - 50, kBar);
    // A plain construction line inside the bar is not part of its centre line.
    if (k == 7) line(bar, 300, 110, y - 50, 150, y - 50, 1);
  }
  zitemtree* mirrored = section(grid, "M", 5000, 0, 3.0f);
  line(mirrored, 100, 10, -100, 110, -100, kBar);
  line(mirrored, 200, 110, -100, 110, -50, kBar);
  // A bar in a section of a class outside 0..2 and 100.. is not searched.
  zitemtree* hidden = section(grid, "X", 6000, 5, 3.0f);
  line(hidden, 100, 0, -300, 30, -300, kBar);
  zgridcache* c = gridbarshapes();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->shapes.size(), 2u);
  EXPECT_EQ(c->shapes[0].placements.size(), 250u);
  EXPECT_EQ(c->shapes[1].placements.size(), 1u);
  EXPECT_EQ(c->shapes[0].placements.back().bar, 0);  // no "N" section
  float total = 0;
  EXPECT_FALSE(gridbarlengthupto(c, 1, 2, &total));  // the last segment
  EXPECT_FLOAT_EQ(total, 150.0f);
}

}  // namespace
