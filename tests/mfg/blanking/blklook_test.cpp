// Grid bars trimmed and extended to the frame, the look of the placing
// tools and the direction helpers.
#include <cmath>

#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/undo.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

// Surrounds a 100 x 50 design with a sheet edge and builds the frame around it, then checks what
// the bar trimming and the look find there. The frame's sides fall on x = 0 and x = 100, and the
// expected numbers rest on that. Its rebuild is an undo step of its own, so undoing a trim leaves
// the frame standing. The direction helpers need no frame and work on loose items or bare points.
class BlkLook : public BlkTest {
 protected:
  void SetUp() override {
    BlkTest::SetUp();
    rect(":L1:D1", 0, 0, 100, 50);
    rect(":SHEET:EDGE", -20, -20, 120, 80, 2);
    real("BLK.FRAME.LBARW", 0);
    BeginUndo(&doc, &view);
    RebuildFrame(&doc, &view, &hints);
    EndUndo(&doc, &view);
  }
};

TEST_F(BlkLook, BarsReachTheFrameWithTheirOffsets) {
  real("BLK.GRID.FOH", 2);
  // Added outside the undo bracket, so the undo below brings back the short bar instead of
  // removing it.
  additemnode(&doc, line(100, 20, 10, 30, 10, 0), make(":BLKFRAME:GRID:B1"), nullptr);
  char b1[] = ":BLKFRAME:GRID:B1";
  BeginUndo(&doc, &view);
  ASSERT_EQ(TrimExtendGridBar(&doc, &view, &hints, b1), 1);
  EndUndo(&doc, &view);
  const zlineitem* l = lineat(":BLKFRAME:GRID:B1", 100);
  ASSERT_NE(l, nullptr);
  // With the offset of 2 the ends go to 0 - 2 = -2 and 100 + 2 = 102, which makes the length 104.
  EXPECT_NEAR(l->geom.startx, -2, 1e-3);  // a single line gets both ends moved
  EXPECT_NEAR(l->geom.endx, 102, 1e-3);
  EXPECT_NEAR(l->geom.length, 104, 1e-3);
  EXPECT_NEAR(sec(":BLKFRAME:GRID:B1")->extent.xmax, 102, 1e-3);
  undosteps(&doc, false);
  // Looked up afresh, so the check doesn't depend on the earlier pointer outliving the undo.
  EXPECT_NEAR(lineat(":BLKFRAME:GRID:B1", 100)->geom.endx, 30, 1e-3);

  // An end already on a side with no offset stays.
  real("BLK.GRID.FOH", 0);
  additemnode(&doc, line(100, 0, 20, 100, 20, 0), make(":BLKFRAME:GRID:B2"), nullptr);
  char b2[] = ":BLKFRAME:GRID:B2";
  // The result is 1 even though neither end has to move.
  ASSERT_EQ(TrimExtendGridBar(&doc, &view, &hints, b2), 1);
  EXPECT_NEAR(lineat(":BLKFRAME:GRID:B2", 100)->geom.endx, 100, 1e-3);
  EXPECT_NEAR(lineat(":BLKFRAME:GRID:B2", 100)->geom.startx, 0, 1e-3);

  make(":BLKFRAME:GRID:B3");
  char empty[] = ":BLKFRAME:GRID:B3";
  EXPECT_EQ(TrimExtendGridBar(&doc, &view, &hints, empty), 0);
  EXPECT_EQ(TrimExtendGridBar(nullptr, &view, &hints, b1), 0);
}

TEST_F(BlkLook, LookAndDirections) {
  zcoord_tag hit{};
  EXPECT_EQ(DoLook(&doc, ":BLKFRAME", 9, "239", {50, 25}, 180, hit), 1);
  EXPECT_NEAR(hit.x, 0, 1e-3);
  // Looking straight up from x = 500 passes to the right of the design and the sheet edge, so
  // nothing is hit.
  EXPECT_EQ(DoLook(&doc, ":BLKFRAME", 9, "207", {500, 25}, 90, hit), 0);
  EXPECT_EQ(DoLook(nullptr, ":BLKFRAME", 9, "239", {50, 25}, 180, hit), 0);

  zitem* l = line(0, 0, 0, 0, 10);
  float a = 0;
  ASSERT_TRUE(ItemStartAngle(l, a));
  // These helpers answer in radians, whereas DoLook takes its direction in degrees.
  EXPECT_NEAR(a, 1.5707964f, 1e-5);
  ASSERT_TRUE(ItemEndAngle(l, a));
  EXPECT_NEAR(a, 1.5707964f, 1e-5);
  idelitemlist_impl(&l);
  EXPECT_FALSE(ItemStartAngle(nullptr, a));
  // Along direction 0 only the x distance counts: 4 - 1 = 3, and the 4 in y drops out.
  EXPECT_NEAR(ProjectOnDirection(0, {1, 1}, {4, 5}), 3, 1e-5);
  EXPECT_NEAR(PointAngle({0, 0}, {-1, 0}), 3.1415927f, 1e-5);

  zitem* items = nullptr;
  ASSERT_TRUE(AddVerticalDimension(&doc, 10, 0, 10, 40, &items, 100));
  ASSERT_NE(items, nullptr);
  EXPECT_FLOAT_EQ(asdim(items)->value, 40);
  idelitemlist_impl(&items);
}

}  // namespace
