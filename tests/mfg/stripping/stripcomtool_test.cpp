// The component placement tool: no insert under the cursor, placement turned
// to a tilted insert and rounded to quarter turns in mode 4, and moving a
// reference that is no component.
#include <cmath>
#include <string>

#include "core/geom/itemends.h"
#include "core/model/itemextent.h"
#include "mfg/stripping/stripcomtool.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

class StripComToolTest : public StripTest {
 protected:
  // A pin: footprint (190) and a reference line (203) along its bottom.
  static zitem* pinitems() {
    zitem* head = line(1, 0, 0, 4, 0, 190);
    zitem* t = head;
    t = t->next = line(2, 4, 0, 4, 2, 190);
    t = t->next = line(3, 4, 2, 0, 2, 190);
    t = t->next = line(4, 0, 2, 0, 0, 190);
    t->next = line(5, 0, 0, 4, 0, 203);
    return head;
  }
  // A square insert of side 20 turned by the angle (degrees) about (50, 50).
  void insert(float degrees, int number = 100, float dx = 0) {
    const std::string name = "H" + std::to_string(number / 100);
    zitemtree* hole = addsection(make(":FSTRIP:STRIPIN"), name.c_str(), number, 950);
    const float a = degrees * 3.14159265f / 180, c = std::cos(a), s = std::sin(a);
    const float pts[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      additemnode(&doc,
                  line(100 * (i + 1), 50 + dx + c * pts[i][0] - s * pts[i][1], 50 + s * pts[i][0] + c * pts[i][1],
                       50 + dx + c * pts[j][0] - s * pts[j][1], 50 + s * pts[j][0] + c * pts[j][1]),
                  hole, nullptr);
    }
    updateancestors(hole);
  }
};

TEST_F(StripComToolTest, OutsideEveryInsertFollowsTheCursor) {
  insert(0);
  // With its reference line the origin is the line's middle; with its
  // footprint alone, the marks made from the footprint's lower half give
  // the footprint's centre.
  for (const bool withreference : {true, false}) {
    zitem* items = pinitems();
    if (!withreference) idelitemlist_impl(&items->next->next->next->next);
    CIStripCom tool;
    ASSERT_EQ(tool.PrepareAdd(&doc, items, nullptr, 1), 1);
    idelitemlist_impl(&items);
    zcoord_tag cursor{200, 200};
    zitem* placed = nullptr;
    zitem* candidates = nullptr;
    EXPECT_EQ(tool.GetDragLines(&cursor, 1, 1, &placed, &candidates), 5);
    zsize_tag e{};
    itemlistextent(placed, &e);
    EXPECT_NEAR(0.5f * (e.xmin + e.xmax), 200, 1e-4) << withreference;
    EXPECT_NEAR(withreference ? e.ymin : 0.5f * (e.ymin + e.ymax), 200, 1e-4) << withreference;
    idelitemlist_impl(&placed);
    idelitemlist_impl(&candidates);
    EXPECT_TRUE(msgok());
  }
}

TEST_F(StripComToolTest, OverlappingInsertsUnderTheCursorGuideNothing) {
  insert(0);
  insert(0, 200, 15);
  zitem* items = pinitems();
  CIStripCom tool;
  ASSERT_EQ(tool.PrepareAdd(&doc, items, nullptr, 1), 1);
  idelitemlist_impl(&items);
  struct Case {
    zcoord_tag at;
    int result;
  };
  // In both inserts; in the first alone; in neither.
  for (const Case& c : {Case{{57, 50}, 6}, Case{{45, 41}, -1}, Case{{200, 200}, 5}}) {
    zitem* placed = nullptr;
    zcoord_tag at = c.at;
    const int r = tool.GetDragLines(&at, 1, 1, &placed, nullptr);
    if (c.result > 0) EXPECT_EQ(r, c.result) << at.x;
    else EXPECT_LT(r, 5) << at.x;
    idelitemlist_impl(&placed);
  }
  EXPECT_TRUE(msgok());
}

TEST_F(StripComToolTest, ModeFourTurnsByQuarterTurns) {
  insert(30);
  zitem* items = pinitems();
  CIStripCom tool;
  ASSERT_EQ(tool.PrepareAdd(&doc, items, nullptr, 1), 1);
  idelitemlist_impl(&items);
  // The cursors lie within twice the radius of the insert's sides.
  for (zcoord_tag cursor : {zcoord_tag{50, 45}, zcoord_tag{55, 52}, zcoord_tag{44, 56}}) {
    zcoord_tag at{};
    double angle = 0;
    const int result = tool.GetPosition(&cursor, 4, 3, &at, &angle);
    // Placed in the guide, on a candidate segment near a corner, or placed
    // with the footprint leaving it.
    EXPECT_TRUE(result >= 1 && result <= 3) << result;
    EXPECT_NEAR(std::remainder(angle, 90.0), 0.0, 1e-3) << angle;
    const int free = tool.GetPosition(&cursor, 1, 3, &at, &angle);
    EXPECT_TRUE(free >= 1 && free <= 3) << free;
  }
  // Farther from every side than twice the radius, the component follows
  // the cursor.
  zcoord_tag middle{50, 50}, at{};
  double angle = 0;
  EXPECT_EQ(tool.GetPosition(&middle, 1, 1, &at, &angle), 4);
  EXPECT_NEAR(at.x, 50, 1e-4);
  EXPECT_NEAR(at.y, 50, 1e-4);
}

TEST_F(StripComToolTest, MovingSomethingThatIsNoComponent) {
  zitemtree* m = make(":MSTRIP");
  zitemtree* plain = addsection(m, "X1", 1, 12);
  additemnode(&doc, line(1, 0, 0, 4, 0, 203), plain, nullptr);
  updateancestors(plain);
  CIStripCom tool;
  EXPECT_EQ(tool.SetMove(&doc, "(:MSTRIP:X1,0.01)", 1), 0);
  EXPECT_EQ(tool.SetMove(&doc, "(:MSTRIP,0.05)", 1), 0);
  zitemtree* pin = addsection(m, "PIN2", 2, 701);
  additemnode(&doc, line(1, 0, 0, 4, 0, 203), pin, nullptr);
  updateancestors(pin);
  EXPECT_EQ(tool.SetMove(&doc, "(:MSTRIP:PIN2,0.01)", 1), 1);
  EXPECT_EQ(tool.kind, 1);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

TEST_F(StripComToolTest, SnapsOntoACandidateInANarrowSlot) {
  // A slot a little wider than an upright pin of 2 by 4.
  zitemtree* hole = addsection(make(":FSTRIP:STRIPIN"), "H1", 100, 950);
  box(hole, 10, 0, 12.2f, 20);
  updateancestors(hole);
  zitem* items = line(1, 0, 0, 2, 0, 190);
  zitem* t = items;
  t = t->next = line(2, 2, 0, 2, 4, 190);
  t = t->next = line(3, 2, 4, 0, 4, 190);
  t = t->next = line(4, 0, 4, 0, 0, 190);
  t->next = line(5, 0, 0, 2, 0, 203);
  CIStripCom tool;
  ASSERT_EQ(tool.PrepareAdd(&doc, items, nullptr, 1), 1);
  idelitemlist_impl(&items);
  zcoord_tag cursor{11.1f, 1.2f};
  zitem* placed = nullptr;
  zitem* candidates = nullptr;
  EXPECT_EQ(tool.GetDragLines(&cursor, 1, 1, &placed, &candidates), 2);
  EXPECT_EQ(tool.candidatecount, 2);
  int lines = 0;
  for (const zitem* i = candidates; i != nullptr; i = i->next) ++lines;
  EXPECT_EQ(lines, 2);
  zsize_tag e{};
  itemlistextent(placed, &e);
  EXPECT_NEAR(e.xmin, 10.1f, 1e-2) << "centred in the slot";
  EXPECT_NEAR(e.xmax, 12.1f, 1e-2);
  EXPECT_NEAR(e.ymin, 0, 1e-2) << "its end in the slot's end";
  EXPECT_NEAR(e.ymax, 4, 1e-2);
  idelitemlist_impl(&placed);
  idelitemlist_impl(&candidates);
  // Away from both ends the pin follows the guide instead.
  cursor = zcoord_tag{11.1f, 10};
  EXPECT_NE(tool.GetDragLines(&cursor, 1, 0.5f, &placed, nullptr), 2);
  idelitemlist_impl(&placed);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

TEST_F(StripComToolTest, AMovedComponentIsMeasuredLevelAndSlidesAlongItsLineInModeTwo) {
  insert(0);
  // A pin standing upright: its reference line runs up x = 50, its second
  // reference line 3 to the right, which is below it once it is level.
  zitemtree* pin = addsection(make(":MSTRIP"), "PIN3", 3, 701);
  additemnode(&doc, line(1, 50, 45, 50, 49, 203), pin, nullptr);
  additemnode(&doc, line(2, 53, 45, 53, 49, 204), pin, nullptr);
  updateancestors(pin);
  CIStripCom tool;
  ASSERT_EQ(tool.SetMove(&doc, "(:MSTRIP:PIN3,0.01)", 2), 1);
  EXPECT_NEAR(tool.depth, 3, 1e-4);
  struct Case {
    zcoord_tag cursor;
    float y;
  };
  // Across the line the cursor is not followed; along it, it is.
  for (const Case& c : {Case{{57, 52}, 52}, Case{{43, 40}, 40}, Case{{50, 45}, 45}}) {
    zcoord_tag cursor = c.cursor, at{};
    double angle = 0;
    EXPECT_EQ(tool.GetPosition(&cursor, 2, 1, &at, &angle), 4);
    EXPECT_NEAR(at.x, 50, 1e-4) << c.cursor.x;
    EXPECT_NEAR(at.y, c.y, 1e-4) << c.cursor.x;
    EXPECT_NEAR(angle, 90, 1e-3);
  }
  // A new component's depth is taken as drawn.
  zitem* items = line(1, 0, 0, 4, 0, 203);
  items->next = line(2, 0, -2.5f, 4, -2.5f, 204);
  ASSERT_EQ(tool.PrepareAdd(&doc, items, nullptr, 1), 1);
  idelitemlist_impl(&items);
  EXPECT_NEAR(tool.depth, 2.5f, 1e-4);
  for (const zitem* i = tool.componentitems; i != nullptr; i = i->next)
    EXPECT_NE(static_cast<const zitemhdr*>(i)->typecode, 204) << "the second reference line is dropped";
  EXPECT_NE(tool.componentitems, nullptr);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

TEST_F(StripComToolTest, ANewComponentKeepsItsLiftAboveTheInsertItWasDrawnIn) {
  // A footprint 1 above the insert's floor, its second reference line 0.5
  // below its reference line.
  struct Case {
    int16_t rule;
    float dx;
    int kind;
    bool across;
    float offset;
  } cases[] = {
      {1, 0, 0, false, 1.0f},     // the clearance to the floor
      {94, 100, 0, false, 0.5f},  // a type-94 floor takes the depth
      {1, 200, 1, false, 0.0f},   // pins are set down
      {1, 300, 0, true, 0.0f},    // drawn across the floor
  };
  for (const Case& c : cases) {
    zitemtree* hole =
        addsection(make(":FSTRIP:STRIPIN"), ("H" + std::to_string(c.rule) + std::to_string(int(c.dx))).c_str(),
                   static_cast<int>(1000 + c.dx), 950);
    box(hole, 40 + c.dx, 40, 60 + c.dx, 60, c.rule);
    updateancestors(hole);
    const float x = 45 + c.dx;
    zitem* items = line(1, x, 41, x + 4, 41, 190);
    zitem* t = items;
    t = t->next = line(2, x + 4, 41, x + 4, 43, 190);
    t = t->next = line(3, x + 4, 43, x, 43, 190);
    t = t->next = line(4, x, 43, x, 41, 190);
    t = t->next = c.across ? line(5, x, 41, x + 4, 42, 203) : line(5, x, 41, x + 4, 41, 203);
    t->next = line(6, x, 40.5f, x + 4, 40.5f, 204);
    CIStripCom tool;
    ASSERT_EQ(tool.PrepareAdd(&doc, items, nullptr, c.kind), 1);
    idelitemlist_impl(&items);
    EXPECT_NEAR(tool.fitoffset, c.offset, 1e-3) << c.rule << " " << c.dx;
  }
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

TEST_F(StripComToolTest, TheFootprintIsWalkedInOrderWithoutSlivers) {
  // Drawn out of order, one side reversed, with a sliver at a corner.
  zitem* items = line(1, 4, 2, 0, 2, 190);
  zitem* t = items;
  t = t->next = line(2, 0, 0, 4, 0, 190);
  t = t->next = line(3, 4, 0, 4.001f, 0, 190);
  t = t->next = line(4, 0, 0, 0, 2, 190);
  t = t->next = line(5, 4, 0, 4, 2, 190);
  t->next = line(6, 0, 0, 4, 0, 203);
  CIStripCom tool;
  ASSERT_EQ(tool.PrepareAdd(&doc, items, nullptr, 1), 1);
  idelitemlist_impl(&items);
  int n = 0;
  for (const zitem* i = tool.footprint; i != nullptr; i = i->next) {
    ++n;
    EXPECT_GE(itemlength(i), 0.005f);
    if (i->next == nullptr) break;
    zcoord_tag e{}, s{};
    itemendpt(i, &e);
    itemstartpt(i->next, &s);
    EXPECT_NEAR(std::hypot(e.x - s.x, e.y - s.y), 0, 1e-4) << n;
  }
  EXPECT_EQ(n, 4);
}

}  // namespace
