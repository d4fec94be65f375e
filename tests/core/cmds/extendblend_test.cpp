// Lengthening and shortening items at one end, sliding dimension extension
// lines, and three-item blends.
#include <cmath>

#include "cmdfixture.h"

namespace {

using ExtendBlend = CmdTest;

TEST_F(ExtendBlend, ExtendLineByLengthAndAxis) {
  // Each row draws a line, changes it and lists the expected ends and length; for a refused
  // command these are the values of the line as drawn. Taking 12 from a length of 10 stops at zero
  // and doesn't turn the line round. BYX 5 moves the end along the line until x has grown by 5: at
  // 30 degrees, 8.660254 becomes 13.660254 and the length 13.660254 / cos 30 = 15.7735.
  struct Case {
    const char* draw;
    const char* cmd;
    const char* code;
    float sx, sy, ex, ey, length;
  } cases[] = {
      {"FROM 0,0 TO 10,0", "EXTLINE 1 FROM 10,0 BYLENGTH 2", "      ", 0, 0, 12, 0, 12},
      {"FROM 0,0 TO 10,0", "EXTLINE 1 FROM 10,0 BYLENGTH -12", "      ", 0, 0, 0, 0, 0},
      {"FROM 0,0 TO 10,0", "EXTLINE 1 FROM 0,0 BYLENGTH 3", "      ", -3, 0, 10, 0, 13},
      {"FROM 0,0 TO 10,0", "EXTLINE 1 STARTPT 1 BYLENGTH -1", "      ", 1, 0, 10, 0, 9},
      {"FROM 0,0 TO 10,0", "EXTLINE 1 STARTPT 1 BYLENGTH 1", "UILCON", 0, 0, 10, 0, 10},
      {"FROM 0,0 TO 10,0", "EXTLINE 1 FROM 5,5 BYLENGTH 1", "UIDINV", 0, 0, 10, 0, 10},
      {"FROM 0,0 TO 10,0", "EXTLINE 1 BYLENGTH 1", "UIDMIS", 0, 0, 10, 0, 10},
      {"FROM 0,0 TO 10,0", "EXTLINE 1 FROM 10,0", "UIDMIS", 0, 0, 10, 0, 10},
      {"FROM 0,0 TO 8.660254,5", "EXTLINE 1 FROM 8.660254,5 BYX 5", "      ", 0, 0, 13.660254f, 7.886751f, 15.773503f},
      {"FROM 0,0 TO 10,0", "EXTLINE 1 FROM 10,0 BYLENGTH 2000000", "UILSIZ", 0, 0, 10, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    // Starting afresh for every row makes the drawn line item 1 again, as the commands expect.
    // Ending the pair with SetUp leaves a live fixture for the framework's own TearDown.
    TearDown();
    SetUp();
    ASSERT_EQ(run(c.draw), "      ");
    ASSERT_EQ(run(c.cmd), c.code);
    const zgeomline* g = geom(100);
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(g->startx, c.sx, 1e-3);
    EXPECT_NEAR(g->starty, c.sy, 1e-3);
    EXPECT_NEAR(g->endx, c.ex, 1e-3);
    EXPECT_NEAR(g->endy, c.ey, 1e-3);
    EXPECT_NEAR(g->length, c.length, 1e-3);
  }
}

TEST_F(ExtendBlend, ExtendArcToFullCircle) {
  ASSERT_EQ(run("FROM 10,0 TO 0,10 RADIUS 10"), "      ");
  const zgeomline* g = geom(100);
  ASSERT_NE(g, nullptr);
  ASSERT_GT(g->radius, 0);
  // The added length is a whole circumference, 2 * pi * 10, so the arc would pass a full turn. It
  // is held at one turn, with the end falling on the start at 10,0.
  ASSERT_EQ(run("EXTLINE 1 FROM 0,10 BYLENGTH 62.831853"), "      ");
  // The geometry is looked up again after the command, so the checks don't rely on a pointer
  // fetched before the edit.
  g = geom(100);
  EXPECT_NEAR(std::fabs(g->sweep), 6.2831853, 1e-4);
  EXPECT_NEAR(g->length, 62.831853, 1e-3);
  EXPECT_NEAR(g->startx, 10, 1e-3);
  EXPECT_NEAR(g->endx, 10, 1e-3);
}

TEST_F(ExtendBlend, MoveExtensionLines) {
  ASSERT_EQ(run("DISTANCE (0,0) (30,0) AT 0"), "      ");
  zitem* i = item(100);
  ASSERT_NE(i, nullptr);
  ASSERT_EQ(i->type, ITEM_DIM1);
  // Give both extension lines a known run: free ends 10 below the points.
  zdimitem* d = asdim(i);
  d->pts.g = {0, -10};
  d->pts.h = {30, -10};
  // The given point only says how far to go: the free end slides along its own upright line, so y
  // becomes -20 while x stays 0 and not 5. STARTPT picks the end held in g and ENDPT the one in h,
  // and the other is left alone.
  ASSERT_EQ(run("MOVEEXT EXTEND 5,-20 STARTPT 1"), "      ");
  d = asdim(item(100));
  EXPECT_NEAR(d->pts.g.x, 0, 1e-4);
  EXPECT_NEAR(d->pts.g.y, -20, 1e-4);
  EXPECT_NEAR(d->pts.h.y, -10, 1e-4);
  ASSERT_EQ(run("MOVEEXT EXTEND 7,-4 ENDPT 1"), "      ");
  d = asdim(item(100));
  EXPECT_NEAR(d->pts.h.x, 30, 1e-4);
  EXPECT_NEAR(d->pts.h.y, -4, 1e-4);
  // Both the point and the choice of an end are required, and leaving out either one is refused.
  EXPECT_EQ(run("MOVEEXT EXTEND 7,-4"), "UIDMIS");
  EXPECT_EQ(run("MOVEEXT STARTPT 1"), "UIDMIS");
}

TEST_F(ExtendBlend, BlendOfAU) {
  ASSERT_EQ(run("FROM 0,20 TO 0,0"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("FROM 10,0 TO 10,20"), "      ");
  // The sides are 10 apart, so the arc touching all three lines has radius 5 and its centre at
  // 5,5. The middle line turns into that arc, and the outer lines are cut back from y 0 to the
  // touching points at y 5 while their far ends stay.
  ASSERT_EQ(run("BLEND3 1 2 3"), "      ");
  const zgeomline* a = geom(100);
  const zgeomline* m = geom(200);
  const zgeomline* b = geom(300);
  EXPECT_NEAR(m->radius, 5, 0.02);
  EXPECT_NEAR(m->centrex, 5, 0.02);
  EXPECT_NEAR(m->centrey, 5, 0.02);
  EXPECT_NEAR(a->starty, 20, 1e-4);
  EXPECT_NEAR(a->endy, 5, 0.02);
  EXPECT_NEAR(b->starty, 5, 0.02);
  EXPECT_NEAR(b->endy, 20, 1e-4);
  EXPECT_NEAR(m->startx, 0, 0.02);
  EXPECT_NEAR(m->endx, 10, 0.02);
  // The arc runs round through the bottom.
  EXPECT_GT(m->sweep, 0);
}

// A long outer arc is solved over its part nearest the corner and keeps its
// far end.
TEST_F(ExtendBlend, BlendWithALongOuterArc) {
  ASSERT_EQ(run("FROM -15,8.660254 TOX 0 CENTER -10,0"), "      ");
  // Makes sure the long way was drawn: from 120 degrees to 0 on a radius of 10 is 20.943951. With
  // a shorter arc the test would no longer cover its case.
  ASSERT_NEAR(geom(100)->length, 20.943951, 1e-3);
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("FROM 10,0 TO 10,20"), "      ");
  ASSERT_EQ(run("BLEND3 1 2 3"), "      ");
  const zgeomline* a = geom(100);
  const zgeomline* m = geom(200);
  EXPECT_NEAR(a->startx, -15, 1e-3);
  EXPECT_NEAR(a->starty, 8.660254, 1e-3);
  EXPECT_NEAR(a->centrex, -10, 1e-3);
  EXPECT_NEAR(std::fabs(a->radius), 10, 1e-3);
  // The blend touches the bottom line, the right line and the arc's circle.
  const float r = m->radius;
  EXPECT_NEAR(m->centrey, r, 0.02);
  EXPECT_NEAR(10 - m->centrex, r, 0.02);
  // The two circles touch from outside, so their centres, the arc's being at -10,0, lie the sum of
  // the radii apart.
  EXPECT_NEAR(std::hypot(m->centrex + 10, m->centrey), 10 + r, 0.02);
  EXPECT_NEAR(a->endx, m->startx, 1e-3);
  EXPECT_NEAR(a->endy, m->starty, 1e-3);
}

TEST_F(ExtendBlend, BlendFailures) {
  ASSERT_EQ(run("FROM 0,10 TO 0,0"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 0.001,0"), "      ");
  ASSERT_EQ(run("FROM 0.001,0 TO 0.001,10"), "      ");
  // The sides are only 0.001 apart, which would leave an arc of radius 0.0005. The three lines
  // stay in the design, so the ones drawn next are items 4 to 6.
  EXPECT_EQ(run("BLEND3 1 2 3"), "UILCON");
  // A Z: outer lines parallel in the same sense keep the middle's length.
  ASSERT_EQ(run("FROM 0,10 TO 0,0"), "      ");   // 400
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");   // 500
  ASSERT_EQ(run("FROM 10,0 TO 10,-10"), "      ");  // 600
  EXPECT_EQ(run("BLEND3 4 5 6"), "UILCON");
  // The middle line still has its full length, so the refused blend didn't cut it.
  EXPECT_NEAR(geom(500)->length, 10, 1e-4);
  ASSERT_EQ(run("TEXT 'A' POSITION 1,1"), "      ");
  // Item 7 is the text just placed, which has no line or arc geometry to blend.
  EXPECT_EQ(run("BLEND3 4 5 7"), "UILDAT");
}

}  // namespace

namespace {

using ExtendGeometry = CmdTest;

TEST_F(ExtendGeometry, ArcTouchingThreeOrTwoItems) {
  ASSERT_EQ(run("FROM 0,20 TO 0,0"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("FROM 10,0 TO 10,20"), "      ");
  // The solution touching all three inside the U: from the first line round
  // through the bottom to the third.
  int made = 0;
  // The test doesn't fix which number selects the wanted solution, so it tries them in turn until
  // one fits. Numbers that give no arc are skipped, and arcs that don't fit stay in the design.
  for (int n = 0; n < 8 && made == 0; ++n) {
    // The working number before the command is the one the new item will get. It is read on every
    // pass because each arc made moves it on.
    const int before = view_.curitem;
    if (run("EXTGEOM THROUGH " + std::to_string(n) + " 1 2 3") != "      ") continue;
    const zgeomline* g = geom(before);
    ASSERT_NE(g, nullptr);
    // The lines count beyond their ends, so a circle below the bottom line, centred at y -5, can
    // touch them as well. Only the one inside the U is checked further.
    if (std::fabs(g->centrey - 5) > 1e-3) continue;
    ++made;
    EXPECT_NEAR(g->radius, 5, 1e-3);
    EXPECT_NEAR(g->startx, 0, 1e-3);
    EXPECT_NEAR(g->starty, 5, 1e-3);
    EXPECT_NEAR(g->endx, 10, 1e-3);
    EXPECT_NEAR(g->endy, 5, 1e-3);
    EXPECT_NEAR(g->sweep, 3.1415927, 1e-3);
  }
  // Without this count the test would pass even if no number had given the wanted arc.
  EXPECT_EQ(made, 1);
  const int before = view_.curitem;
  ASSERT_EQ(run("EXTGEOM THROUGH 1 1 2 RADIUS 3"), "      ");
  const zgeomline* g = geom(before);
  ASSERT_NE(g, nullptr);
  EXPECT_NEAR(g->radius, 3, 1e-3);
  // From its touch on the first line to its touch on the second.
  EXPECT_NEAR(g->startx, 0, 1e-3);
  // Circles of radius 3 touching two crossing lines can lie in any of the four corners, so the
  // centre is checked by distance from each line and not by sign.
  EXPECT_NEAR(std::fabs(g->centrex), 3, 1e-3);
  EXPECT_NEAR(g->endy, 0, 1e-3);
  EXPECT_NEAR(std::fabs(g->centrey), 3, 1e-3);
  // Two items alone don't determine an arc, so this form needs a RADIUS; a RADIUS without THROUGH
  // is refused as incomplete.
  EXPECT_EQ(run("EXTGEOM THROUGH 1 1 2"), "UILCON");
  EXPECT_EQ(run("EXTGEOM RADIUS 3"), "UIDMIS");
}

}  // namespace
