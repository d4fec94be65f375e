// Strip inserts grouped by shape, and the waste regions of the fixed
// strip-out area.
#include "core/mfg/wasteregions.h"
#include "mfg/stripping/holehelpers.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

// Mirror-image inserts must land in one shape group while an equally sized outline of another
// shape gets its own, and waste regions must be null without fixed strip-out lines. The tests fill
// sections of the fixture's document, then run the helpers on it. Groups come back as an array of
// linked chains, released together with their count.
class HoleHelpersTest : public StripTest {
 protected:
  // An L-shaped insert: a 10 x 6 outline with a notch at its right (or,
  // mirrored, left) top corner.
  void lshape(zitemtree* in, int number, float x, bool mirrored) {
    zitemtree* s = addsection(in, ("H" + std::to_string(number)).c_str(), number);
    const float pts[6][2] = {{0, 0}, {10, 0}, {10, 4}, {7, 4}, {7, 6}, {0, 6}};
    for (int i = 0; i < 6; ++i) {
      const int j = (i + 1) % 6;
      float x0 = pts[i][0], x1 = pts[j][0];
      if (mirrored) {
        // Only x is reflected, so the corner at 7 lands on 3 and the insert still spans x to x +
        // 10. The point order stays, which reverses the outline's direction.
        x0 = 10 - x0;
        x1 = 10 - x1;
      }
      additemnode(&doc, line(100 * (i + 1), x + x0, pts[i][1], x + x1, pts[j][1]), s, nullptr);
    }
    updateancestors(s);
  }
};

TEST_F(HoleHelpersTest, MirroredInsertsShareAGroup) {
  zitemtree* in = make(":FSTRIP:STRIPIN");
  lshape(in, 100, 0, false);
  lshape(in, 200, 20, true);
  zitemtree* other = addsection(in, "H300", 300);
  box(other, 40, 0, 50, 6);  // the same size, another shape
  updateancestors(other);
  zshapeentry** groups = nullptr;
  const int count = shapegroups(&doc, &groups);
  ASSERT_EQ(count, 2);
  ASSERT_NE(groups[0]->next, nullptr);
  EXPECT_EQ(groups[0]->next->insert, sec(":FSTRIP:STRIPIN:H200"));
  EXPECT_FLOAT_EQ(groups[0]->transform.m11, 1);
  EXPECT_FLOAT_EQ(groups[0]->next->transform.m11, -1);
  EXPECT_FLOAT_EQ(groups[0]->next->transform.m22, 1);
  EXPECT_EQ(groups[1]->insert, other);
  EXPECT_EQ(groups[1]->next, nullptr);
  EXPECT_EQ(ingroup(groups, count, other), groups[1]);
  freeshapegroups(count, groups);
}

TEST_F(HoleHelpersTest, NoFixedAreaNoRegions) {
  // Lines exist outside the fixed area, so the null below comes from the absent section, not from
  // an empty document.
  box(make(":SHEET"), 0, 0, 100, 100);
  box(make(":L1"), 10, 10, 40, 40);
  EXPECT_EQ(fixedwasteregions(&doc), nullptr);
  make(":FSTRIP:STRIPOUT:DIE:FIXED");
  EXPECT_EQ(fixedwasteregions(&doc), nullptr) << "an empty fixed area holds no region";
  EXPECT_EQ(sharingstriprules(fixedwasteregions(&doc), nullptr), nullptr);
  zshapeentry** groups = nullptr;
  EXPECT_EQ(shapegroups(&doc, &groups), 0);
  EXPECT_TRUE(msgok());
}

}  // namespace
