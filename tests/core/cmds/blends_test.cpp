// Blends, plain corners and chamfers by command: the new item, where both
// items end, its number, and the statements that must change nothing.
#include <cmath>

#include "cmdfixture.h"
#include "core/cmds/blends.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"

namespace {

class Blends : public CmdTest {
 protected:
  void corner(float gap = 0) {
    ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
    ASSERT_EQ(run("FROM 10," + std::to_string(gap) + " TO 10,10"), "      ");
  }
};

TEST_F(Blends, BlendOfTwoMeetingLines) {
  corner();
  asline(item(100))->pointage = 3;
  asline(item(100))->typecode = 7;
  ASSERT_EQ(run("BLEND 5 1 2"), "      ");
  EXPECT_NEAR(geom(100)->endx, 5, 1e-3);
  EXPECT_NEAR(geom(200)->starty, 5, 1e-3);
  const zgeomline* arc = geom(101);
  ASSERT_NE(arc, nullptr);
  EXPECT_NEAR(arc->radius, 5, 1e-3);
  EXPECT_NEAR(arc->centrex, 5, 1e-3);
  EXPECT_NEAR(arc->centrey, 5, 1e-3);
  EXPECT_GT(arc->sweep, 0);
  EXPECT_EQ(asline(item(101))->typecode, 7);
  EXPECT_EQ(asline(item(101))->pointage, 3);
}

TEST_F(Blends, BlendNumbersNextToTheFirstItem) {
  // The corner at the first item's start takes the number below it.
  ASSERT_EQ(run("FROM 10,0 TO 0,0 ITEMREF 12"), "      ");
  ASSERT_EQ(run("FROM 10,0 TO 10,10 ITEMREF 13"), "      ");
  ASSERT_EQ(run("BLEND 2 12 13"), "      ");
  EXPECT_NE(geom(1199), nullptr);
  // At its end with 1201 taken: one above the highest number.
  TearDown();
  SetUp();
  ASSERT_EQ(run("FROM 0,0 TO 10,0 ITEMREF 12"), "      ");
  ASSERT_EQ(run("FROM 10,0 TO 10,10 ITEMREF 14"), "      ");
  ASSERT_EQ(run("FROM 50,50 TO 60,60 ITEMREF 12.01"), "      ");
  ASSERT_EQ(run("BLEND 2 12 14"), "      ");
  EXPECT_NE(geom(1401), nullptr);
}

// A blend that takes the view's current number where no room is left after
// it: numbering goes on after the section's last item.
TEST_F(Blends, CurrentNumberTakenByTheBlendMovesPastTheLastItem) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0 ITEM 1"), "      ");
  ASSERT_EQ(run("FROM 10,0 TO 10,10 ITEM 1.02"), "      ");
  ASSERT_EQ(run("ITEM 1.01"), "      ");
  ASSERT_EQ(run("BLEND 2 1 1.02"), "      ");
  EXPECT_NE(geom(101), nullptr);
  EXPECT_EQ(view_.numberingon, 1);
  EXPECT_EQ(view_.curitem, 200);
}

TEST_F(Blends, PlainCornersGapsAndFailures) {
  struct Case {
    float gap;
    const char* text;
    const char* code;
    float end1x, start2y;  // item 100's end x, item 200's start y
    bool newitem;
  } cases[] = {
      {0, "BLEND 0 1 2", "      ", 10, 0, false},
      {2, "BLEND 0 1 2", "UILBLN", 10, 2, false},
      {2, "REBLEND 0 1 2", "      ", 10, 0, false},  // extended to the corner
      {2, "BLEND 3 1 2", "      ", 7, 3, true},
      {0, "BLEND -1 1 2", "UIDINV", 10, 0, false},
      {0, "BLEND 1 1 9", "UILNEX", 10, 0, false},
      {0, "CHAMFER 1 2 BY 5 0 AT 0", "      ", 10, 0, false},
      {0, "CHAMFER 1 2 BY 3 4", "      ", 7, 4, true},
      {0, "CHAMFER 1 2 BY 30 4", "UILCON", 10, 0, false},
      {0, "CHAMFER 1 2", "UIDMIS", 10, 0, false},
      {0, "BETWEEN 1 2", "UIDMIS", 10, 0, false},
      {0, "BETWEEN 1 2 BLEND 2", "      ", 8, 2, true},
      {0, "BETWEEN 1 2 THROUGH 500,-500", "UILCON", 10, 0, false},
      {0, "BETWEEN 1 2 THROUGH 10,0", "UILCON", 10, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    corner(c.gap);
    EXPECT_EQ(run(c.text), c.code);
    EXPECT_NEAR(geom(100)->endx, c.end1x, 1e-3);
    EXPECT_NEAR(geom(200)->starty, c.start2y, 1e-3);
    EXPECT_EQ(geom(101) != nullptr, c.newitem);
  }
}

// A line and an arc apart, whose circle crosses the line's extension at
// 12 and the line itself at 5: the corner is where extending both meets,
// not the crossing nearer the line's start.
TEST_F(Blends, ExtendedCornerOfALineAndAnArc) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("FROM 20,20 TO 30,30"), "      ");
  zgeomline& arc = asline(item(200))->geom;
  arc.radius = 3.5f;
  arc.centrex = 8.5f;
  arc.centrey = 0.0f;
  arc.startx = 8.5f + 3.5f * std::cos(0.5235988f);
  arc.starty = 1.75f;
  arc.endx = 8.5f - 3.5f * std::cos(0.5235988f);
  arc.endy = 1.75f;
  arc.sweep = 2.0943951f;
  arc.length = 3.5f * 2.0943951f;
  ASSERT_EQ(run("REBLEND 0 1 2"), "      ");
  EXPECT_NEAR(geom(100)->endx, 12, 1e-3);
  EXPECT_NEAR(geom(100)->endy, 0, 1e-3);
  EXPECT_NEAR(geom(200)->startx, 12, 1e-3);
  EXPECT_NEAR(geom(200)->starty, 0, 1e-3);
}

TEST_F(Blends, BetweenThroughAPointPassesThroughIt) {
  corner();
  ASSERT_EQ(run("BETWEEN 1 2 THROUGH 8,2"), "      ");
  const zgeomline* arc = geom(101);
  ASSERT_NE(arc, nullptr);
  const float d = std::hypot(8 - arc->centrex, 2 - arc->centrey);
  EXPECT_NEAR(d, arc->radius, 0.01);
}

TEST_F(Blends, CornersOfAClosedChain) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const float pts[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  for (int i = 0; i < 4; ++i) appenditemtail(newlinexy(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1]), &head, &tail);
  blendcorners(1, &head);
  int count = 0;
  for (zitem* i = head; i != nullptr; i = i->next) ++count;
  EXPECT_EQ(count, 8);
  EXPECT_NEAR(asline(head)->geom.startx, 1, 1e-3);
  idelitemlist_impl(&head);
}

TEST_F(Blends, ReblendReferenceNamesTheExistingBlendOrTheNextNumber) {
  corner();
  char out[4096] = "";
  EXPECT_EQ(igetreblendiref_impl(&doc_, &view_, "(,1.00)", "(,2.00)", 1, out), 1);
  EXPECT_STREQ(out, "(,1.01)");
  ASSERT_EQ(run("REBLEND 3 1 2 ITEMREF 1.5"), "      ");
  EXPECT_EQ(igetreblendiref_impl(&doc_, &view_, "(,1.00)", "(,2.00)", 1, out), 1);
  EXPECT_STREQ(out, "(,1.50)");
  EXPECT_EQ(igetreblendiref_impl(&doc_, &view_, "(,1.00)", "(,9.00)", 1, out), 0);
}

TEST_F(Blends, ReblendReplacesTheBlendBetweenTheItems) {
  corner();
  ASSERT_EQ(run("BLEND 3 1 2"), "      ");
  ASSERT_NE(geom(101), nullptr);
  ASSERT_EQ(run("REBLEND 2 1 2"), "      ");
  const zgeomline* arc = geom(101);
  ASSERT_NE(arc, nullptr);
  EXPECT_NEAR(arc->radius, 2, 1e-3);
  EXPECT_NEAR(geom(100)->endx, 8, 1e-3);
  EXPECT_NEAR(geom(200)->starty, 2, 1e-3);
  EXPECT_EQ(geom(201), nullptr);
}

}  // namespace
