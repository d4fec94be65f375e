// Ranges of a contour moved by hand: growing the range, the moved lines
// while dragging, the move applied and undone, and a line's offset from the
// die.
#include <cmath>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

class BlkAdjust : public BlkTest {
 protected:
  // A 100 x 50 hole of ten lines numbered 1 to 10 counter-clockwise from the
  // bottom left: 1-4 bottom, 5 right, 6-9 top, 10 left.
  zitemtree* contour(const std::string& path) {
    zitemtree* s = make(path);
    const float pts[11][2] = {{0, 0},   {25, 0},  {50, 0},  {75, 0}, {100, 0}, {100, 50},
                              {75, 50}, {50, 50}, {25, 50}, {0, 50}, {0, 0}};
    for (int k = 0; k < 10; ++k)
      additemnode(&doc, line(k + 1, pts[k][0], pts[k][1], pts[k + 1][0], pts[k + 1][1], 228), s, nullptr);
    return s;
  }
};

TEST_F(BlkAdjust, RangeGrowsOnTheNearerSide) {
  zitemtree* s = contour(":BLKLTOOL:LHOLE:N1");
  struct c {
    short b, lo, hi;
  };
  for (const c& k : std::vector<c>{{1, 1, 0}, {4, 0, 4}, {7, 7, 7}, {2, 2, 2}}) {
    short lo = 0, hi = 0;
    ASSERT_EQ(RangeAdd(s, 2, k.b, lo, hi), 1);
    EXPECT_EQ(lo, k.lo) << k.b;
    EXPECT_EQ(hi, k.hi) << k.b;
  }
  CIAdjustContourParams adjust;
  char path[kBlkPathSize] = ":BLKLTOOL:LHOLE:N1";
  char missing[kBlkPathSize] = ":BLKLTOOL:LHOLE:N9";
  short lo = 0, hi = 0;
  EXPECT_EQ(adjust.AddToRange(&doc, path, 2, 4, lo, hi), 1);
  EXPECT_EQ(hi, 4);
  EXPECT_EQ(adjust.AddToRange(&doc, missing, 2, 4, lo, hi), 0);
  char buf[kBlkPathSize];
  adjust.AdjustContourPath(buf, 3);
  EXPECT_STREQ(buf, ":BLKLTOOL:LHOLE:N3");
  CIAdjustContourParams pusher(1);
  pusher.AdjustContourPath(buf, 3);
  EXPECT_STREQ(buf, ":BLKPUSHER:PUSH:N3");
  pusher.AdjustContourPath(buf, 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(pusher.AdjustRuleType(), 235);
  EXPECT_EQ(adjust.AdjustRuleType(), 228);
}

TEST_F(BlkAdjust, AWrappingRangeMovesAcrossTheEnd) {
  contour(":BLKLTOOL:LHOLE:N1");
  CIAdjustContourParams adjust;
  char path[kBlkPathSize] = ":BLKLTOOL:LHOLE:N1";
  // Items 8, 9, 10, 1 and 2 moved 5 to the left, with two joining lines.
  zitem* moved = adjust.GetDragLines(&doc, 180, 5, 8, 2, path, 228);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(countlist(moved), 7);
  int onleft = 0;
  for (const zitem* i = moved; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    EXPECT_EQ(asline(i)->typecode, 228);
    if (std::fabs(g.startx + 5) < 1e-3f && std::fabs(g.endx + 5) < 1e-3f) ++onleft;
  }
  EXPECT_EQ(onleft, 1);
  idelitemlist_impl(&moved);
  char missing[kBlkPathSize] = ":BLKLTOOL:LHOLE:N9";
  EXPECT_EQ(adjust.GetDragLines(&doc, 180, 5, 8, 2, missing, 228), nullptr);

  // Applied: the left side of the hole lies 5 further out, and undo takes
  // it back.
  BeginUndo(&doc, &view);
  ASSERT_EQ(adjust.AdjustOffsetAtLine(&doc, &view, &hints, 180, 5, 10, 10, path, 0), 1);
  EndUndo(&doc, &view);
  ASSERT_NE(sec(":BLKLTOOL:LHOLE:N1"), nullptr);
  EXPECT_NEAR(sec(":BLKLTOOL:LHOLE:N1")->extent.xmin, -5, 1e-3);
  EXPECT_NEAR(sec(":BLKLTOOL:LHOLE:N1")->extent.xmax, 100, 1e-3);
  undosteps(&doc, false);
  ASSERT_NE(sec(":BLKLTOOL:LHOLE:N1"), nullptr);
  EXPECT_NEAR(sec(":BLKLTOOL:LHOLE:N1")->extent.xmin, 0, 1e-3);
  EXPECT_EQ(adjust.AdjustOffsetAtLine(&doc, nullptr, &hints, 180, 5, 10, 10, path, 0), 0);
  EXPECT_EQ(adjust.AdjustOffsetAtLine(&doc, &view, &hints, 180, 5, 10, 10, missing, 0), 0);
}

TEST_F(BlkAdjust, OffsetOfALineFromTheDie) {
  rect(":L1:D1", 0, 0, 100, 50);
  rect(":BLKLTOOL:LHOLE:N1", 10, 10, 90, 40, 228);
  char path[kBlkPathSize] = ":BLKLTOOL:LHOLE:N1";
  zcoord_tag mid{}, cp{};
  float angle = 0, offset = 9;
  // The bottom line's midpoint lies inside the die's outline.
  ASSERT_EQ(CalcOffsetForLine(&doc, path, 0, 1, 0, mid, cp, angle, offset), 1);
  EXPECT_NEAR(offset, 0, 1e-3);
  EXPECT_NEAR(mid.x, 50, 1e-3);
  EXPECT_NEAR(mid.y, 10, 1e-3);
  EXPECT_NEAR(cp.x, mid.x, 1e-3);
  EXPECT_NEAR(cp.y, mid.y, 1e-3);
  EXPECT_NEAR(angle, -90, 1e-3);
  EXPECT_EQ(CalcOffsetForLine(&doc, path, 0, 77, 0, mid, cp, angle, offset), 0);
  EXPECT_EQ(offset, 0);
  // Against the blank-hole contour of the one design the line lies inside too.
  EXPECT_EQ(CalcOffsetForLine(&doc, path, 1, 1, 0, mid, cp, angle, offset), 1);
  EXPECT_NEAR(offset, 0, 1e-3);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

class BlkAdjustDesign : public BlkTest {};

TEST_F(BlkAdjustDesign, OffsetFromTheContourOfOneDesign) {
  rect(":L1:D1", 0, 0, 100, 50);
  // A pusher line 10 inside the design's left side, and one outside it.
  zitemtree* s = make(":BLKPUSHER:PUSH:N1");
  additemnode(&doc, line(1, 10, 40, 10, 10, 235), s, nullptr);
  additemnode(&doc, line(2, -10, 40, -10, 10, 235), s, nullptr);
  char path[kBlkPathSize] = ":BLKPUSHER:PUSH:N1";
  zcoord_tag mid{}, cp{};
  float angle = 0, offset = -1;
  EXPECT_EQ(CalcOffsetForLine(&doc, path, 1, 1, 1, mid, cp, angle, offset), 1);
  EXPECT_FLOAT_EQ(offset, 0);
  EXPECT_NEAR(cp.x, 10, 1e-3);
  EXPECT_NEAR(mid.y, 25, 1e-3);
  EXPECT_EQ(CalcOffsetForLine(&doc, path, 1, 2, 1, mid, cp, angle, offset), 1);
  EXPECT_NEAR(std::fabs(offset), 10, 1e-2);
  // A design that does not exist gives nothing.
  EXPECT_EQ(CalcOffsetForLine(&doc, path, 5, 1, 1, mid, cp, angle, offset), 0);
  EXPECT_FLOAT_EQ(offset, 0);
  EXPECT_TRUE(msgok());
}

}  // namespace
