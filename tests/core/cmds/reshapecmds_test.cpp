// Rectangles, ellipses, arc and Bezier reshaping, follow-arc and parallel,
// straighten and merge, angle offsets, alignment and line adjustment, run as
// command lines over small designs: the items made or changed, their
// numbers, and the statements that must change nothing.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cmdfixture.h"
#include "core/cmds/itemedit.h"
#include "core/cmds/reshapes.h"
#include "core/mfg/rubbercongruent.h"
#include "core/mfg/rubberedits.h"
#include "core/model/itemlist.h"
#include "core/model/sectioncopy.h"
#include "tests/core/model/designtree.h"

namespace {

constexpr float kPi = 3.14159265f;

// Numbers in the checks are a hundred times those in the statements: ITEM 5 is item(500), and ITEM
// 5.99 is item(599). A verb that makes several items puts them in a section of its own, which
// takes one number in the top section and numbers its members from 100 again. So member(100, 200)
// is the second item of the first group.
class Reshapes : public CmdTest {
 protected:
  // Replaces the design in the middle of a test, so that the next item made gets number 100 again.
  // The pair runs teardown first, so the calls the test framework makes around the whole test
  // still balance.
  void fresh() {
    TearDown();
    SetUp();
  }
  // Item n of the group section numbered group.
  zitem* member(int group, int n) {
    // A number may be free or may belong to something other than a section. Both give null, so a
    // test can ask for a member of a group that was never made.
    zitemtree* section = node(group);
    if (section == nullptr || section->kind != TREE_SECTION) return nullptr;
    return item(n, section);
  }
  // Null also covers a member that exists but is not a line, such as a Bezier. Arcs pass, since
  // they are line items with a radius that is not negative.
  const zgeomline* membergeom(int group, int n) {
    zitem* i = member(group, n);
    return i != nullptr && i->type == ITEM_LINE ? &asline(i)->geom : nullptr;
  }
  std::string groupname(int group) {
    zitemtree* section = node(group);
    if (section == nullptr || section->header == nullptr) return "";
    // The name is read as a field of exactly ten characters, without counting on a terminator, and
    // cut at the first blank. With no blank in it, find gives npos and all ten characters are
    // kept.
    std::string name(section->header->name, 10);
    return name.substr(0, name.find(' '));
  }
  int membercount(int group) {
    int count = 0;
    // Probes the numbers one by one, so gaps and in-between numbers such as 101 are counted
    // correctly. A group that does not exist counts as 0, the same as an empty one.
    for (int n = 1; n <= 30000; ++n)
      if (member(group, n) != nullptr) ++count;
    return count;
  }
  // A text item at number n of the top section.
  void addtext(int n) {
    // The item is placed directly, not by a statement, to give the verbs something that is neither
    // line nor Bezier. The assertion returns from this helper only; the calling test goes on.
    zitem* text = nullptr;
    allocitem(&text, ITEM_TEXT);
    ASSERT_TRUE(placeitemat(&doc_, &view_.workenv, n, text));
  }
  // Compares the two ends and their order, not the shape between them, so it serves arcs as well
  // as straight lines. On null it leaves only this helper, so a test that reads the geometry
  // itself afterwards needs its own check first.
  static void expectline(const zgeomline* g, float sx, float sy, float ex, float ey) {
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(g->startx, sx, 1e-3);
    EXPECT_NEAR(g->starty, sy, 1e-3);
    EXPECT_NEAR(g->endx, ex, 1e-3);
    EXPECT_NEAR(g->endy, ey, 1e-3);
  }
};

// With CENTER the FROM point is the middle: 5,5 to 10,10 gives half sizes of 5, so the opposite
// corner is 5 - 5 = 0 on both axes. The sides run counterclockwise from the first corner, each
// starting where the one before ended, and the current point is left on the second corner.
TEST_F(Reshapes, RectangleCornersCentreAndBy) {
  struct Case {
    const char* text;
    float x1, y1, x2, y2;
  } cases[] = {
      {"RECT FROM 0,0 TO 10,5", 0, 0, 10, 5},
      {"RECT FROM 0,0 BY 10,5", 0, 0, 10, 5},
      {"RECT FROM 5,5 TO 10,10 CENTER", 0, 0, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fresh();
    ASSERT_EQ(run(c.text), "      ");
    EXPECT_EQ(groupname(100), "R1");
    EXPECT_EQ(membercount(100), 4);
    expectline(membergeom(100, 100), c.x1, c.y1, c.x2, c.y1);
    expectline(membergeom(100, 200), c.x2, c.y1, c.x2, c.y2);
    expectline(membergeom(100, 300), c.x2, c.y2, c.x1, c.y2);
    expectline(membergeom(100, 400), c.x1, c.y2, c.x1, c.y1);
    EXPECT_NEAR(view_.lastpoint.x, c.x2, 1e-4);
    EXPECT_NEAR(view_.lastpoint.y, c.y2, 1e-4);
  }
}

// Each corner arc takes the number after its side: side 100, arc 101, up to side 400, arc 401.
// Radius 1 shortens the bottom side from 0..10 to 1..9 and puts the first arc's centre at 9,1. In
// the second rectangle the sides 1 high cannot give up 2 at an end, so only the four sides are
// made.
TEST_F(Reshapes, RectangleBlendedCorners) {
  ASSERT_EQ(run("RECT FROM 0,0 TO 10,5 BLEND 1"), "      ");
  EXPECT_EQ(membercount(100), 8);
  expectline(membergeom(100, 100), 1, 0, 9, 0);
  const zgeomline* arc = membergeom(100, 101);
  ASSERT_NE(arc, nullptr);
  EXPECT_NEAR(arc->radius, 1, 1e-4);
  EXPECT_NEAR(arc->centrex, 9, 1e-4);
  EXPECT_NEAR(arc->centrey, 1, 1e-4);
  ASSERT_NE(membergeom(100, 401), nullptr);
  EXPECT_NEAR(membergeom(100, 401)->centrex, 1, 1e-4);
  // A side too short for the radius keeps its corners sharp.
  fresh();
  ASSERT_EQ(run("RECT FROM 0,0 TO 10,1 BLEND 2"), "      ");
  EXPECT_EQ(membercount(100), 4);
}

// The given line serves as the fourth side, so the group holds three, running from the line's end
// back to its start. A positive offset lies to the right of the line's direction: for a line going
// in +x at y 5, OFFSET 5 puts the far side at y 0. The new sides take over the type and pointage
// of the line.
TEST_F(Reshapes, RectangleOnALine) {
  ASSERT_EQ(run("FROM 10,5 TO 20,5 TYPE 7 POINTAGE 3"), "      ");
  ASSERT_EQ(run("RECT 1 OFFSET 5"), "      ");
  expectline(geom(100), 10, 5, 20, 5);
  EXPECT_EQ(membercount(200), 3);
  expectline(membergeom(200, 100), 20, 5, 20, 0);
  expectline(membergeom(200, 200), 20, 0, 10, 0);
  expectline(membergeom(200, 300), 10, 0, 10, 5);
  EXPECT_EQ(asline(member(200, 200))->typecode, 7);
  EXPECT_EQ(asline(member(200, 300))->pointage, 3);
  // Only the distance of the point from the line counts, not its place along it: 0,8 is 3 above y
  // 5, so the far side is at y 8 and still spans 20 to 10. The group is number 300 because the
  // first rectangle took 200.
  ASSERT_EQ(run("RECT 1 THROUGH 0,8"), "      ");
  expectline(membergeom(300, 200), 20, 8, 10, 8);

  // A line whose ends coincide has no direction to offset across. Its ends must come back as they
  // were, whatever point is asked for.
  zgeomline point{};
  point.startx = point.endx = 3;
  point.starty = point.endy = 4;
  zcoord_tag s2{}, e2{};
  parallelthrough(&point, 9, 9, &s2, &e2);
  EXPECT_FLOAT_EQ(s2.x, 3);
  EXPECT_FLOAT_EQ(e2.y, 4);
}

TEST_F(Reshapes, RectangleFailuresAddNothing) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0 RADIUS 10"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 0.001,0"), "      ");
  addtext(300);
  const zcoord_tag before = view_.lastpoint;
  struct Case {
    const char* text;
    const char* code;
  } cases[] = {
      {"RECT FROM 0,0", "UIDMIS"},        {"RECT 1 OFFSET 5", "UILARC"},
      {"RECT 2 OFFSET 5", "UILZER"},      {"RECT 3 OFFSET 5", "UIDLIN"},
      {"RECT 2", "UIDMIS"},               {"RECT 9 OFFSET 5", "UILNEX"},
      {"RECT FROM 0,0 TO 2000000,0", "UILSIZ"},
      {"RECT 1 OFFSET 5 BLEND 2000000", "UILSIZ"},
  };
  // The cases share one design on purpose: none of them may add to it or move the current point,
  // so no case can disturb the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(run(c.text), c.code);
    EXPECT_EQ(node(400), nullptr);
    EXPECT_FLOAT_EQ(view_.lastpoint.x, before.x);
  }
}

// Equal semi-axes give a single full circle instead of a chain. A semi-axis of 0.001 or a step
// below one succeeds without making any arc, and the count of 0 holds whether or not a group
// exists. Unlike RECT, the verb leaves the current point where it was, here 7,7.
TEST_F(Reshapes, EllipseArcs) {
  struct Case {
    const char* text;
    int arcs;
  } cases[] = {
      // The kernel's step counts the larger semi-axis: 8 arcs for 20 by 10.
      {"ELL FROM 0,0 TO 20,10", 8},
      {"ELL FROM 0,0 BY 40,20", 8},
      {"ELL FROM 0,0 TO 10,10", 1},
      {"ELL FROM 0,0 TO 20,10 STEP 3", 3},
      {"ELL FROM 0,0 TO 20,0.001", 0},
      {"ELL FROM 0,0 TO 20,10 STEP 0.2", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fresh();
    view_.lastpoint = {7, 7};
    ASSERT_EQ(run(c.text), "      ");
    EXPECT_EQ(membercount(100), c.arcs);
    if (c.arcs > 0) {
      EXPECT_EQ(groupname(100), "EL1");
    }
    EXPECT_FLOAT_EQ(view_.lastpoint.x, 7);
  }
  fresh();
  // The chain starts at the top, 0,10, and goes counterclockwise. Eight arcs share the turn in
  // steps of 45 degrees, so the first ends at -20 * sin 45 = -14.142 and 10 * cos 45 = 7.071.
  ASSERT_EQ(run("ELL FROM 0,0 TO 20,10 STEP 8"), "      ");
  const zgeomline* first = membergeom(100, 100);
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->startx, 0, 1e-3);
  EXPECT_NEAR(first->starty, 10, 1e-3);
  EXPECT_NEAR(first->endx, -14.142, 1e-3);
  EXPECT_NEAR(first->endy, 7.071, 1e-3);
  EXPECT_GT(first->sweep, 0);
  // The chain closes exactly.
  EXPECT_FLOAT_EQ(membergeom(100, 800)->endx, first->startx);
  EXPECT_FLOAT_EQ(membergeom(100, 800)->endy, first->starty);
  fresh();
  ASSERT_EQ(run("ELL FROM 0,0 TO 10,10"), "      ");
  EXPECT_NEAR(membergeom(100, 100)->radius, 10, 1e-3);
  EXPECT_NEAR(std::fabs(membergeom(100, 100)->sweep), 2 * kPi, 1e-4);
}

TEST_F(Reshapes, EllipseFailures) {
  EXPECT_EQ(run("ELL FROM 0,0"), "UIDMIS");
  // A step count beyond any section's numbering is refused before anything is made.
  EXPECT_EQ(run("ELL FROM 0,0 TO 20,10 STEP 1000000000"), "UIDVAL");
  EXPECT_EQ(run("ELL FROM 0,0 TO 20,10 STEP 30000"), "UIDVAL");
  EXPECT_EQ(run("ELL FROM 0,0 TO 2000000,10"), "UILSIZ");
  // Both semi-axes are below the size that 2000000 exceeds, and no STEP is given, yet the
  // statement ends with the same code as the oversized step counts above. A count derived from the
  // axes has to be held to a limit too.
  EXPECT_EQ(run("ELL FROM 0,0 TO 900000,0.01"), "UIDVAL");
  EXPECT_EQ(node(100), nullptr);
}

// The chord is 10, so half of it is 5. Radius 5 gives a half circle about 5,0, and radius 4 cannot
// reach both ends. For radius 10 the centre lies sqrt(100 - 25) = 8.660 from the chord. LONG takes
// the 300 degree arc, and a negative radius turns the other way, with a sweep of -60 degrees. A
// THROUGH point on the chord itself leaves the line straight.
TEST_F(Reshapes, AdjustArcOnALine) {
  struct Case {
    const char* text;
    const char* code;
    bool straight;
    float cx, cy, radius, sweep;
  } cases[] = {
      {"ADJUSTARC 1 RADIUS 5", "      ", false, 5, 0, 5, kPi},
      {"ADJUSTARC 1 RADIUS 4", "UILCON", true, 0, 0, 0, 0},
      {"ADJUSTARC 1 RADIUS 10 LONG", "      ", false, 5, -8.660254f, 10, 5 * kPi / 3},
      {"ADJUSTARC 1 RADIUS -10", "      ", false, 5, -8.660254f, 10, -kPi / 3},
      {"ADJUSTARC 1 THROUGH 5,5", "      ", false, 5, 0, 5, -kPi},
      {"ADJUSTARC 1 THROUGH 5,0", "      ", true, 0, 0, 0, 0},
      {"ADJUSTARC 1", "UIDMIS", true, 0, 0, 0, 0},
      {"ADJUSTARC 1 RADIUS 2000000", "UILSIZ", true, 0, 0, 0, 0},
      {"ADJUSTARC 5 RADIUS 5", "UILNEX", true, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fresh();
    ASSERT_EQ(run("FROM 0,0 TO 10,0 TYPE 6"), "      ");
    EXPECT_EQ(run(c.text), c.code);
    const zgeomline* g = geom(100);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(asline(item(100))->typecode, 6);
    EXPECT_NEAR(g->startx, 0, 1e-4);
    EXPECT_NEAR(g->endx, 10, 1e-4);
    // A negative radius is the mark of a straight line, which is why the radius given in a
    // statement must not be stored with its sign. Failed statements are checked here as well: the
    // line has to be straight and 10 long still.
    if (c.straight) {
      EXPECT_LT(g->radius, 0);
      EXPECT_NEAR(g->length, 10, 1e-4);
      continue;
    }
    EXPECT_NEAR(g->centrex, c.cx, 1e-3);
    EXPECT_NEAR(g->centrey, c.cy, 1e-3);
    EXPECT_NEAR(g->radius, c.radius, 1e-3);
    EXPECT_NEAR(g->sweep, c.sweep, 1e-3);
    // Length is a stored field, not computed on reading, so each reshaping has to bring it into
    // line with the new radius and sweep.
    EXPECT_NEAR(g->length, std::fabs(c.sweep) * c.radius, 1e-2);
  }
}

// A full circle has its start and end in one point, so there is no chord to limit the radius. The
// centre stays and the radius changes: RADIUS 20 moves the start from 5,-5 out to 5,-20. With
// THROUGH the radius is the distance from centre to point, 3 for 5,3, and the circle then starts
// at that point.
TEST_F(Reshapes, AdjustArcOnCirclesBeziersAndOthers) {
  struct Case {
    const char* text;
    const char* code;
    float radius, startx, starty;
  } cases[] = {
      {"ADJUSTARC 1 RADIUS 20", "      ", 20, 5, -20},
      // A negative radius sizes the circle; it never marks the item straight.
      {"ADJUSTARC 1 RADIUS -20", "      ", 20, 5, -20},
      {"ADJUSTARC 1 RADIUS 0.001", "UILCON", 5, 5, -5},
      {"ADJUSTARC 1 THROUGH 5,3", "      ", 3, 5, 3},
      {"ADJUSTARC 1", "UIDMIS", 5, 5, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fresh();
    ASSERT_EQ(run("CENTER 5,0 RADIUS 5"), "      ");
    ASSERT_NE(geom(100), nullptr);
    EXPECT_EQ(run(c.text), c.code);
    const zgeomline* g = geom(100);
    EXPECT_NEAR(g->radius, c.radius, 1e-3);
    EXPECT_NEAR(g->centrex, 5, 1e-4);
    EXPECT_NEAR(g->startx, c.startx, 1e-3);
    EXPECT_NEAR(g->starty, c.starty, 1e-3);
    EXPECT_FLOAT_EQ(g->startx, g->endx);
    EXPECT_NEAR(g->length, 2 * kPi * c.radius, 1e-2);
  }
  fresh();
  ASSERT_EQ(run("FROM 0,0 TO 6,0"), "      ");
  ASSERT_EQ(run("ADJUSTBEZ 1 CONTROL1 2,3"), "      ");
  ASSERT_EQ(item(100)->type, ITEM_BEZIER);
  // The arc is built on the Bezier's end points: the chord from 0,0 to 6,0 has a half length of 3,
  // so radius 5 can span it. The controls do not count any more.
  ASSERT_EQ(run("ADJUSTARC 1 RADIUS 5"), "      ");
  ASSERT_NE(geom(100), nullptr);
  EXPECT_NEAR(geom(100)->radius, 5, 1e-4);
  EXPECT_NEAR(geom(100)->endx, 6, 1e-4);
  addtext(200);
  EXPECT_EQ(run("ADJUSTARC 2 RADIUS 5"), "UILDAT");
  EXPECT_EQ(run("ADJUSTBEZ 2 CONTROL1 1,1"), "UILDAT");
  EXPECT_EQ(item(200)->type, ITEM_TEXT);
}

// The control that is not named gets a place on the line, here at 6.5 of 10. A later statement
// sets only the control it names: after CONTROL2 the first control is still at 5,5. Type and
// pointage go over from the line to the Bezier.
TEST_F(Reshapes, AdjustBezierControls) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0 TYPE 4 POINTAGE 3"), "      ");
  ASSERT_EQ(run("ADJUSTBEZ 1 CONTROL1 5,5"), "      ");
  ASSERT_EQ(item(100)->type, ITEM_BEZIER);
  const zbezieritem* b = asbezier(item(100));
  EXPECT_EQ(b->typecode, 4);
  EXPECT_EQ(b->pointage, 3);
  EXPECT_FLOAT_EQ(b->p[1].x, 5);
  EXPECT_FLOAT_EQ(b->p[1].y, 5);
  EXPECT_NEAR(b->p[2].x, 6.5, 1e-5);
  EXPECT_NEAR(b->p[2].y, 0, 1e-5);
  ASSERT_EQ(run("ADJUSTBEZ 1 CONTROL2 8,-2"), "      ");
  EXPECT_FLOAT_EQ(asbezier(item(100))->p[2].x, 8);
  EXPECT_FLOAT_EQ(asbezier(item(100))->p[1].y, 5);
  EXPECT_EQ(run("ADJUSTBEZ 1"), "UIDMIS");
  // An arc's controls follow the arc.
  ASSERT_EQ(run("FROM 10,0 TO 0,10 CENTER 0,0 ITEM 5"), "UILDEF");
  // With a centre and a start the circle is fixed, so a full end point would say too much and the
  // statement above is refused. TOY gives only the y of the end. A quarter circle of radius 10 is
  // matched by controls 10 * 0.552 = 5.52 along the end tangents, which puts the first one at
  // 10,5.52.
  ASSERT_EQ(run("FROM 10,0 TOY 10 CENTER 0,0 ITEM 5"), "      ");
  ASSERT_EQ(run("ADJUSTBEZ 5 CONTROL2 0,10"), "      ");
  const zbezieritem* a = asbezier(item(500));
  EXPECT_NEAR(a->p[1].x, 10, 0.05);
  EXPECT_NEAR(a->p[1].y, 5.52, 0.05);
  EXPECT_FLOAT_EQ(a->p[3].y, 10);
}

// A positive offset goes to the right of the direction of travel: down for a line in +x, outward
// for a counterclockwise arc, so radius 10 becomes 15. With THROUGH only the distance counts: 3,4
// gives y 4 over the same x range, and 0,4 gives radius 4. OFFSET -10 shrinks the arc to radius 0,
// which is still accepted.
TEST_F(Reshapes, ParallelCopies) {
  struct Case {
    const char* setup;
    const char* text;
    const char* code;
    float sx, sy, ex, ey, radius;
  } cases[] = {
      {"FROM 0,0 TO 10,0", "PARALLEL 1 OFFSET 5", "      ", 0, -5, 10, -5, -1},
      {"FROM 0,0 TO 10,0", "PARALLEL 1 OFFSET -5", "      ", 0, 5, 10, 5, -1},
      {"FROM 0,0 TO 10,0", "PARALLEL 1 THROUGH 3,4", "      ", 0, 4, 10, 4, -1},
      {"FROM 10,0 TOY 10 CENTER 0,0", "PARALLEL 1 OFFSET 5", "      ", 15, 0, 0, 15, 15},
      {"FROM 10,0 TOY 10 CENTER 0,0", "PARALLEL 1 THROUGH 0,4", "      ", 4, 0, 0, 4, 4},
      {"FROM 10,0 TOY 10 CENTER 0,0", "PARALLEL 1 OFFSET -10", "      ", 0, 0, 0, 0, 0},
      // A radius below zero would mark the copy straight.
      {"FROM 10,0 TOY 10 CENTER 0,0", "PARALLEL 1 OFFSET -11", "UILCON", 0, 0, 0, 0, 0},
      {"FROM 0,0 TO 10,0", "PARALLEL 1", "UIDMIS", 0, 0, 0, 0, 0},
      {"FROM 0,0 TO 0.001,0", "PARALLEL 1 OFFSET 5", "UILZER", 0, 0, 0, 0, 0},
      {"FROM 0,0 TO 10,0", "PARALLEL 3 OFFSET 5", "UILNEX", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fresh();
    ASSERT_EQ(run(c.setup), "      ");
    // Taken by value before the statement runs, since the check needs the source line as it was
    // and a pointer would show any change made to it.
    const zgeomline old = *geom(100);
    EXPECT_EQ(run(c.text), c.code);
    EXPECT_FLOAT_EQ(geom(100)->endx, old.endx);
    if (c.code[0] != ' ') {
      EXPECT_EQ(item(200), nullptr);
      continue;
    }
    const zgeomline* g = geom(200);
    expectline(g, c.sx, c.sy, c.ex, c.ey);
    if (c.radius < 0) {
      EXPECT_LT(g->radius, 0);
      EXPECT_NEAR(g->length, 10, 1e-4);
    } else {
      EXPECT_NEAR(g->radius, c.radius, 1e-4);
      // The copy keeps the sweep of its source, so its length goes with the radius alone: a
      // quarter turn at radius 15 is 15 * pi / 2.
      EXPECT_FLOAT_EQ(g->sweep, old.sweep);
      EXPECT_NEAR(g->length, c.radius * kPi / 2, 1e-3);
    }
  }
  fresh();
  addtext(100);
  EXPECT_EQ(run("PARALLEL 1 OFFSET 5"), "UIDLIN");
}

// The whole circle of the item can be followed, not just its 60 degree piece: 10,0 to 0,10 goes 90
// degrees. From the arc's end back to its start the way is the remaining 300 degrees, or -60 with
// NEGATE. Equal points give a straight piece of length 0, not a full circle. A start off the
// circle, such as 3,3, is refused.
TEST_F(Reshapes, FollowArcPieces) {
  // A counterclockwise 60 degree arc from (10,0) about the origin.
  const float ex = 5, ey = 8.660254f;
  struct Case {
    const char* text;
    const char* code;
    float sweep;  // 0: straight
  } cases[] = {
      {"FOLLOWARC 1 FROM 5,8.660254 TO 10,0", "      ", 5 * kPi / 3},
      {"FOLLOWARC 1 FROM 5,8.660254 TO 10,0 NEGATE", "      ", -kPi / 3},
      {"FOLLOWARC 1 FROM 10,0 TO 0,10", "      ", kPi / 2},
      {"FOLLOWARC 1 FROM 10,0 TO 10,0", "      ", 0},
      {"FOLLOWARC 1 FROM 3,3 TO 10,0", "UILCON", 0},
      {"FOLLOWARC 1 FROM 10,0", "UIDMIS", 0},
      {"FOLLOWARC FROM 10,0 TO 0,10", "UIDMIS", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fresh();
    // Only the y of the end is given, and its x follows from the circle. The two assertions below
    // make sure that it is 5, since the cases start from that point.
    ASSERT_EQ(run("FROM 10,0 TOY 8.660254 CENTER 0,0 TYPE 5"), "      ");
    ASSERT_NEAR(geom(100)->endx, ex, 1e-3);
    ASSERT_NEAR(geom(100)->endy, ey, 1e-3);
    const zcoord_tag before = view_.lastpoint;
    EXPECT_EQ(run(c.text), c.code);
    if (c.code[0] != ' ') {
      EXPECT_EQ(item(200), nullptr);
      EXPECT_FLOAT_EQ(view_.lastpoint.x, before.x);
      continue;
    }
    const zgeomline* g = geom(200);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(asline(item(200))->typecode, 5);
    EXPECT_FLOAT_EQ(view_.lastpoint.x, g->endx);
    EXPECT_FLOAT_EQ(view_.lastpoint.y, g->endy);
    if (c.sweep == 0) {
      EXPECT_LT(g->radius, 0);
      EXPECT_NEAR(g->length, 0, 1e-5);
    } else {
      EXPECT_NEAR(g->sweep, c.sweep, 1e-3);
      EXPECT_NEAR(g->radius, 10, 1e-3);
      EXPECT_NEAR(g->length, 10 * std::fabs(c.sweep), 1e-2);
    }
  }
  // Along a straight line, from the current point.
  fresh();
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  // The statement has no FROM, so the piece starts at the current point. The new line lies within
  // 0..10 and keeps to the part from 2 to 7.
  view_.lastpoint = {2, 0};
  ASSERT_EQ(run("FOLLOWARC 1 TO 7,0"), "      ");
  expectline(geom(200), 2, 0, 7, 0);
  addtext(300);
  EXPECT_EQ(run("FOLLOWARC 3 FROM 0,0 TO 1,0"), "UILDAT");
}

// Construction items and lines share one numbering: the circle has 100, so the new arc is 200.
// 10,0 and 5,5 are a quarter turn apart about 5,0. The sign of the sweep is left open, and the
// construction circle must survive as it was.
TEST_F(Reshapes, FollowArcOnAConstructionCircle) {
  ASSERT_EQ(run("CONSTRUCT CENTER 5,0 RADIUS 5"), "      ");
  ASSERT_NE(con(100), nullptr);
  ASSERT_EQ(run("FOLLOWARC 1 FROM 10,0 TO 5,5 TYPE 8"), "      ");
  const zgeomline* g = geom(200);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(asline(item(200))->typecode, 8);
  EXPECT_NEAR(g->radius, 5, 1e-3);
  EXPECT_NEAR(g->centrex, 5, 1e-3);
  EXPECT_NEAR(std::fabs(g->sweep), kPi / 2, 1e-3);
  EXPECT_EQ(con(100)->kind, 1);
}

// Straightening keeps the end points and drops the curve. A quarter arc of radius 10 becomes its
// chord, 10 * sqrt 2 = 14.142 long, and a Bezier turns back into a line item, so its item type
// changes as well.
TEST_F(Reshapes, StraightenAndMerge) {
  ASSERT_EQ(run("FROM 10,0 TOY 10 CENTER 0,0"), "      ");
  ASSERT_EQ(run("STRAIGHT 1"), "      ");
  EXPECT_LT(geom(100)->radius, 0);
  EXPECT_NEAR(geom(100)->length, 14.142, 1e-3);
  expectline(geom(100), 10, 0, 0, 10);
  addtext(200);
  EXPECT_EQ(run("STRAIGHT 2"), "UILDAT");
  ASSERT_EQ(run("FROM 0,0 TO 6,0 ITEM 3"), "      ");
  ASSERT_EQ(run("ADJUSTBEZ 3 CONTROL1 2,4"), "      ");
  ASSERT_EQ(run("STRAIGHT 3"), "      ");
  ASSERT_EQ(item(300)->type, ITEM_LINE);
  EXPECT_NEAR(geom(300)->length, 6, 1e-4);

  // Each source line has its own type and pointage, so the result shows where they came from.
  // MERGELINE 2 3 ITEMREF 1 yields type 4 and pointage 3, those of item 2 and not of item 1.
  // MERGEARC and MERGEBEZ below yield the type of the item that ITEMREF names.
  fresh();
  ASSERT_EQ(run("FROM 0,0 TO 10,0 TYPE 3 POINTAGE 2"), "      ");
  ASSERT_EQ(run("FROM 0,5 TO 30,5 TYPE 4 POINTAGE 3"), "      ");
  ASSERT_EQ(run("FROM 0,9 TO 20,9 TYPE 5 POINTAGE 4"), "      ");
  ASSERT_EQ(run("MERGELINE 2 3 ITEMREF 1 FROM 0,20 TO 5,20 ITEM 7"), "      ");
  EXPECT_EQ(asline(item(700))->typecode, 4);
  EXPECT_EQ(asline(item(700))->pointage, 3);
  expectline(geom(700), 0, 20, 5, 20);
  EXPECT_EQ(run("MERGELINE 2 9 ITEMREF 1 FROM 0,20 TO 5,20 ITEM 8"), "UILNEX");
  EXPECT_EQ(run("MERGELINE 2 3 ITEMREF 1 FROM 0,20 ITEM 8"), "UIDMIS");
  EXPECT_EQ(item(800), nullptr);

  // The ends are 10 apart, so a radius below 5 cannot span them. Number 8 stays free through all
  // the failures, which lets the successful MERGEARC use it afterwards.
  EXPECT_EQ(run("MERGEARC 1 ITEMREF 1 FROM 0,5 TO 10,5 RADIUS 4 ITEM 8"), "UILCON");
  EXPECT_EQ(run("MERGEARC 1 ITEMREF 1 FROM 0,5 TO 10,5 ITEM 8"), "UIDMIS");
  EXPECT_EQ(item(800), nullptr);
  ASSERT_EQ(run("MERGEARC 1 ITEMREF 2 FROM 0,5 TO 10,5 RADIUS 5 ITEM 8"), "      ");
  EXPECT_NEAR(geom(800)->radius, 5, 1e-4);
  EXPECT_EQ(asline(item(800))->typecode, 4);

  ASSERT_EQ(run("MERGEBEZ 1 ITEMREF 3 FROM 0,5 TO 10,5 CONTROL1 3,8 CONTROL2 7,8 ITEM 9"), "      ");
  ASSERT_EQ(item(900)->type, ITEM_BEZIER);
  EXPECT_EQ(asbezier(item(900))->typecode, 5);
  EXPECT_FLOAT_EQ(asbezier(item(900))->p[2].x, 7);
  EXPECT_FLOAT_EQ(asbezier(item(900))->p[3].x, 10);
  EXPECT_EQ(run("MERGEBEZ 1 ITEMREF 3 FROM 0,5 TO 10,5 CONTROL1 3,8 ITEM 10"), "UIDMIS");
  EXPECT_EQ(item(1000), nullptr);
}

TEST_F(Reshapes, MergeLineTakesTheItemNumberOfItsCommand) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0 TYPE 3"), "      ");
  ASSERT_EQ(run("FROM 0,5 TO 30,5 TYPE 4"), "      ");
  ASSERT_EQ(run("FROM 0,9 TO 20,9 ITEM 3"), "      ");
  // A number in use fails before anything is made.
  view_.curitem = 900;
  EXPECT_EQ(run("MERGELINE 2 3 ITEMREF 1 FROM 0,20 TO 5,20 ITEM 2"), "UILEXT");
  EXPECT_EQ(view_.curitem, 900);
  // ITEm is the current number of the command: the view goes on from it.
  ASSERT_EQ(run("MERGELINE 2 3 ITEMREF 1 FROM 0,20 TO 5,20 ITEM 5"), "      ");
  EXPECT_EQ(asline(item(500))->typecode, 4);
  EXPECT_EQ(view_.curitem, 600);
  // The last free number before 600 with a step of 0.01: no number is left
  // after it, and the view's numbering comes back as it was before.
  ASSERT_EQ(run("FROM 0,50 TO 1,50 ITEM 6"), "      ");
  view_.curitem = 900;
  view_.itemstep = 100;
  // (numbering off is a warning, not a failure)
  EXPECT_EQ(run("MERGELINE 2 3 ITEMREF 1 FROM 0,30 TO 5,30 ITEM 5.99 0.01"), "      ");
  ASSERT_NE(item(599), nullptr);
  EXPECT_EQ(view_.numberingon, 1);
  EXPECT_EQ(view_.curitem, 900);
  EXPECT_EQ(view_.itemstep, 100);
  // The line is in the command's undo step all the same.
  ASSERT_EQ(run("UNDO"), "      ");
  EXPECT_EQ(item(599), nullptr);
  ASSERT_NE(item(500), nullptr);
  // Without ITEm the view must have a current number.
  view_.numberingon = 0;
  view_.curitem = 0;
  EXPECT_EQ(run("MERGELINE 2 3 ITEMREF 1 FROM 0,40 TO 5,40"), "UILCUR");
}

// The line along y 0 and the line along x 10 cross at 10,0. The first is cut back from 12 to 10
// and the third starts at y 0 instead of -2. The connector between them is neither moved nor
// deleted.
TEST_F(Reshapes, MergeSectionCorners) {
  // Crossing lines joined through a short connector: both end at the crossing.
  ASSERT_EQ(run("FROM 0,0 TO 12,0"), "      ");
  ASSERT_EQ(run("TO 10,-2"), "      ");
  ASSERT_EQ(run("TO 10,10"), "      ");
  ASSERT_EQ(run("MERGESECT 1 2 3 FROM 0,0"), "      ");
  expectline(geom(100), 0, 0, 10, 0);
  expectline(geom(300), 10, 0, 10, 10);
  expectline(geom(200), 12, 0, 10, -2);
  // Each number is held once, and the join is one undo step.
  int count = 0;
  for (int n = 1; n <= 30000; ++n)
    if (item(n) != nullptr) ++count;
  EXPECT_EQ(count, 3);
  ASSERT_EQ(run("UNDO"), "      ");
  expectline(geom(100), 0, 0, 12, 0);
  expectline(geom(300), 10, -2, 10, 10);

  // Two lines on one straight have no single crossing. The first takes over the whole stretch from
  // 0 to 20, and the second stays in the design with length 0.
  fresh();
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("TO 20,0"), "      ");
  ASSERT_EQ(run("MERGESECT 1 2 FROM 0,0"), "      ");
  expectline(geom(100), 0, 0, 20, 0);
  EXPECT_NEAR(geom(200)->length, 0, 1e-5);
  EXPECT_EQ(run("MERGESECT 1 2"), "UIDMIS");
  EXPECT_EQ(run("MERGESECT 1 2 FROM 50,50"), "UFKEND");
  fresh();
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("FROM 10,0 TO 10,10 RADIUS 5"), "      ");
  ASSERT_EQ(run("FROM 10,10 TO 20,20"), "      ");
  ASSERT_EQ(run("FROM 30,0 TO 30,10"), "      ");
  // A reference off the chain takes no part: the chain's ends are joined
  // and the stray line stays as it was.
  ASSERT_EQ(run("MERGESECT 1 2 4 FROM 0,0"), "      ");
  expectline(geom(100), 0, 0, 10, 0);
  expectline(geom(400), 30, 0, 30, 10);
  // Parallel ends do not meet.
  fresh();
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("TO 10,5"), "      ");
  ASSERT_EQ(run("TO 0,5"), "      ");
  EXPECT_EQ(run("MERGESECT 1 2 3 FROM 0,0"), "UILCON");
  expectline(geom(100), 0, 0, 10, 0);
}

// Type 1 takes the distance along x and type 2 along y; the other part is distance * tan(angle),
// so 30 degrees over 10 gives 5.7735. At 90 degrees the tangent has no bound and the result is
// held to 10000. A negative second number is an offset instead of an angle: -5 with 10 adds 10,5
// to the EXTEND point 20,20.
TEST_F(Reshapes, AngleOffsetLines) {
  struct Case {
    const char* text;
    float ex, ey;
  } cases[] = {
      {"ANGLEOFF 1 45 10", 10, 10},
      {"ANGLEOFF 2 30 10", 5.773503f, 10},
      {"ANGLEOFF 1 90 10", 10, 10000},
      {"ANGLEOFF 1 -5 10 EXTEND 20,20", 30, 25},
      {"ANGLEOFF 9 45 10", -10, -10},
      {"ANGLEOFF 5 45 10", -10, -10},
      {"ANGLEOFF 3 45 10", -10, 10},
      {"ANGLEOFF 8 45 -10", 10, -10},
  };
  // The start is 0,0 in each case, also with EXTEND, which moves the far end only. The current
  // point follows to the end of the new line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fresh();
    ASSERT_EQ(run(c.text), "      ");
    expectline(geom(100), 0, 0, c.ex, c.ey);
    EXPECT_NEAR(view_.lastpoint.x, c.ex, 1e-3);
    EXPECT_NEAR(view_.lastpoint.y, c.ey, 1e-3);
  }
  fresh();
  EXPECT_EQ(run("ANGLEOFF 1 45"), "UIDMIS");
  EXPECT_EQ(run("ANGLEOFF 1 45 2000000"), "UILSIZ");
  EXPECT_EQ(run("ANGLEOFF 1 800 10"), "UIDVAL");
  EXPECT_EQ(run("ANGLEOFF 1.5 45 10"), "UIDINT");
  EXPECT_EQ(item(100), nullptr);
}

// Starting in direction 0 with radius 5, the arc has its centre at 0,5. A turn of 45 degrees ends
// at 5 * sin 45 = 3.5355 and 5 - 5 * cos 45 = 1.4645. The line goes on at 45 degrees to x 10, so
// it rises by 6.4645 to 7.9289.
TEST_F(Reshapes, AngleOffsetWithArc) {
  ASSERT_EQ(run("ANGLEOFFC 1 45 10 AT 0 RADIUS 5"), "      ");
  EXPECT_EQ(groupname(100), "AO1");
  const zgeomline* arc = membergeom(100, 100);
  ASSERT_NE(arc, nullptr);
  EXPECT_NEAR(arc->radius, 5, 1e-4);
  EXPECT_NEAR(arc->centrex, 0, 1e-4);
  EXPECT_NEAR(arc->centrey, 5, 1e-4);
  EXPECT_NEAR(arc->sweep, kPi / 4, 1e-4);
  expectline(arc, 0, 0, 3.535534f, 1.464466f);
  expectline(membergeom(100, 200), 3.535534f, 1.464466f, 10, 7.928932f);
  EXPECT_NEAR(view_.lastpoint.y, 7.928932f, 1e-3);
  // Type 2 is type 1 with the axes exchanged: a right turn from going up.
  fresh();
  ASSERT_EQ(run("ANGLEOFFC 2 45 10 AT 90 RADIUS 5"), "      ");
  const zgeomline* arc2 = membergeom(100, 100);
  ASSERT_NE(arc2, nullptr);
  EXPECT_NEAR(arc2->centrex, 5, 1e-4);
  EXPECT_NEAR(arc2->centrey, 0, 1e-4);
  EXPECT_LT(arc2->sweep, 0);
  expectline(membergeom(100, 200), 1.464466f, 3.535534f, 7.928932f, 10);
  // The length form ends on the target point, the arc tangent to the line.
  fresh();
  ASSERT_EQ(run("ANGLEOFFC 1 -5 10 AT 0 RADIUS 5"), "      ");
  const zgeomline* a2 = membergeom(100, 100);
  const zgeomline* l2 = membergeom(100, 200);
  ASSERT_NE(l2, nullptr);
  EXPECT_NEAR(l2->endx, 10, 1e-3);
  EXPECT_NEAR(l2->endy, 5, 1e-3);
  // The scalar product of the arc's radius at the joint with the line's direction. It is 0 when
  // the line leaves at a right angle to the radius, that is, tangent to the arc. It is not
  // normalised, hence the wider tolerance.
  const float radial = (l2->startx - a2->centrex) * (l2->endx - l2->startx) +
                       (l2->starty - a2->centrey) * (l2->endy - l2->starty);
  EXPECT_NEAR(radial, 0, 1e-2);
  fresh();
  EXPECT_EQ(run("ANGLEOFFC 1 45 10 AT 0"), "UIDMIS");
  // The target 0.5,1 is about 4.03 from the arc's centre at 0,5 and so lies inside the circle of
  // radius 5. No tangent passes through such a point.
  EXPECT_EQ(run("ANGLEOFFC 1 -1 0.5 AT 0 RADIUS 5"), "UILCON");
  EXPECT_EQ(node(100), nullptr);
}

// ALIGNVER sets the x of both ends and keeps their y; a text among the items is passed over.
// STARTPT and ENDPT limit the move to one end: item 2 goes from 0,5 to 0,0 at its start, keeps its
// end at 10,0 and remains an arc.
TEST_F(Reshapes, AlignEnds) {
  ASSERT_EQ(run("FROM 10,10 TO 20,30"), "      ");
  ASSERT_EQ(run("FROM 0,5 TO 10,0 RADIUS 20"), "      ");
  addtext(300);
  ASSERT_EQ(run("ALIGNVER 1 3 POSITION 50,0"), "      ");
  expectline(geom(100), 50, 10, 50, 30);
  EXPECT_EQ(item(300)->type, ITEM_TEXT);
  ASSERT_EQ(run("ALIGNHOR POSITION 0,0 STARTPT 2"), "      ");
  expectline(geom(200), 0, 0, 10, 0);
  EXPECT_GE(geom(200)->radius, 0);
  EXPECT_EQ(run("ALIGNHOR 1"), "UIDMIS");
  // The edits above share one open step; the last one gets its own.
  ASSERT_EQ(run("ENDUNDO"), "      ");
  ASSERT_EQ(run("ALIGNHOR POSITION 0,40 ENDPT 1"), "      ");
  expectline(geom(100), 50, 10, 50, 40);
  ASSERT_EQ(run("UNDO"), "      ");
  expectline(geom(100), 50, 10, 50, 30);
}

TEST_F(Reshapes, AdjustHorizontalAndWindow) {
  ASSERT_EQ(run("FROM 0,0 TO 100,3"), "      ");
  ASSERT_EQ(run("TO 150,50"), "      ");
  ASSERT_EQ(run("ADJUST 1 HOR"), "      ");
  expectline(geom(100), 0, 1.5f, 100, 1.5f);
  expectline(geom(200), 100, 1.5f, 150, 50);
  ASSERT_EQ(run("FROM 0,0 TO 3,100 ITEM 5"), "      ");
  ASSERT_EQ(run("ADJUST 5 HOR"), "      ");
  expectline(geom(500), 1.5f, 0, 1.5f, 100);
  ASSERT_EQ(run("FROM 0,0 TO 0.001,0 ITEM 6"), "      ");
  ASSERT_EQ(run("ADJUST 6 HOR"), "      ");
  EXPECT_NEAR(geom(600)->endx, 0.001, 1e-6);
  EXPECT_EQ(run("ADJUST 9 HOR"), "UILNEX");

  fresh();
  ASSERT_EQ(run("FROM 0,0 TO 12,2"), "      ");
  ASSERT_EQ(run("TO 14,4"), "      ");
  ASSERT_EQ(run("TO 30,5"), "      ");
  // A window 10 wide and 50 tall: inner ends go to the x of EXTEND.
  ASSERT_EQ(run("ADJUST WINDOW 10,-10,20,40 EXTEND 15,0"), "      ");
  expectline(geom(100), 0, 0, 15, 2);
  expectline(geom(300), 15, 4, 30, 5);
  // The run inside the window became one line.
  expectline(geom(200), 15, 2, 15, 4);
}

// On one item the keys choose the shape: THROUGH an arc, none a straight line, EXTEND with COORD a
// Bezier. COORD tells which end the control belongs to. 1,0 is near the start, so EXTEND becomes
// p[1]; further below, COORD on the far end makes it p[2].
TEST_F(Reshapes, AdjustRunsOfItems) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0 TYPE 9"), "      ");
  ASSERT_EQ(run("ADJUST 1 THROUGH 5,5"), "      ");
  const zgeomline* g = geom(100);
  ASSERT_NE(g, nullptr);
  EXPECT_NEAR(g->radius, 5, 1e-4);
  EXPECT_EQ(asline(item(100))->typecode, 9);
  ASSERT_EQ(run("ADJUST 1"), "      ");
  EXPECT_LT(geom(100)->radius, 0);
  ASSERT_EQ(run("ADJUST 1 EXTEND 5,5 COORD 1,0"), "      ");
  ASSERT_EQ(item(100)->type, ITEM_BEZIER);
  EXPECT_FLOAT_EQ(asbezier(item(100))->p[1].y, 5);

  // Two points: the connected run between them becomes one line.
  fresh();
  doc_.displayed = 1;
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("TO 10,10"), "      ");
  ASSERT_EQ(run("TO 20,10"), "      ");
  // The four numbers are two points, 5,0 on the first line and 15,10 on the third. The run between
  // them includes both picked items in full, so the result reaches from 0,0 to 20,10. It keeps the
  // first number and the other two become free.
  ASSERT_EQ(run("ADJUST 5 0 15 10"), "      ");
  expectline(geom(100), 0, 0, 20, 10);
  EXPECT_EQ(item(200), nullptr);
  EXPECT_EQ(item(300), nullptr);
  // No item near: a warning, nothing changed.
  EXPECT_EQ(run("ADJUST 100 100 15 10"), "      ");
  expectline(geom(100), 0, 0, 20, 10);
  ASSERT_EQ(run("RECT FROM 50,50 TO 60,60"), "      ");
  // The first point lies on the rectangle, whose lines are in a group section, and the second on a
  // line of the top section. In the next statement both 2,1 and 10,5 lie on the one line from 0,0
  // to 20,10. Neither pair spans a run of items.
  EXPECT_EQ(run("ADJUST 50 55 10 5"), "UIRERR");
  EXPECT_EQ(run("ADJUST 2 1 10 5"), "UIRERR");
  doc_.displayed = 0;
  EXPECT_EQ(run("ADJUST 5 0 15 10"), "UIPNOC");

  // A corner: the path's end items joined, on the first two numbers.
  fresh();
  doc_.displayed = 1;
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("TO 12,2"), "      ");
  ASSERT_EQ(run("TO 12,10"), "      ");
  // The end items lie along y 0 and x 12, so the corner is at 12,0, and the slanted connector
  // goes. The second leg gets number 101, next to the first.
  ASSERT_EQ(run("ADJUST 5 0 12 6 CORNER"), "      ");
  expectline(geom(100), 0, 0, 12, 0);
  expectline(geom(101), 12, 0, 12, 10);
  EXPECT_EQ(item(200), nullptr);
  EXPECT_EQ(item(300), nullptr);
  // A Bezier over a path leaves and reaches it along its end tangents.
  fresh();
  doc_.displayed = 1;
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("TO 10,9"), "      ");
  ASSERT_EQ(run("ADJUST 5 0 10 5 EXTEND 9,2 COORD 10,9"), "      ");
  ASSERT_EQ(item(100)->type, ITEM_BEZIER);
  const zbezieritem* b = asbezier(item(100));
  EXPECT_NEAR(b->p[1].y, 0, 1e-4);
  EXPECT_GT(b->p[1].x, 0);
  EXPECT_FLOAT_EQ(b->p[2].x, 9);
  EXPECT_FLOAT_EQ(b->p[3].y, 9);
  EXPECT_EQ(item(200), nullptr);

  // A closed loop of marker items splits the run; the new shape is cut where
  // the stretched first marker crosses it and the loop follows.
  fresh();
  doc_.displayed = 1;
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("TO 10,-2 TYPE 99"), "      ");
  ASSERT_EQ(run("TO 10,0 TYPE 99"), "      ");
  ASSERT_EQ(run("TO 20,0"), "      ");
  // The arc spans 0,0 to 20,0 through 10,5, so its radius is (10 * 10 + 5 * 5) / (2 * 5) = 12.5.
  // The first marker stands at x 10 and meets it at 10,5, where the arc is cut into items 100 and
  // 400. Equal radii show that both are parts of one arc. The loop's two ends move up to the cut.
  ASSERT_EQ(run("ADJUST 5 0 15 0 THROUGH 10,5"), "      ");
  const zgeomline* a1 = geom(100);
  const zgeomline* a2 = geom(400);
  ASSERT_NE(a1, nullptr);
  ASSERT_NE(a2, nullptr);
  EXPECT_NEAR(a1->startx, 0, 1e-3);
  EXPECT_NEAR(a1->endx, 10, 1e-3);
  EXPECT_NEAR(a1->endy, 5, 1e-3);
  EXPECT_NEAR(a2->startx, 10, 1e-3);
  EXPECT_NEAR(a2->starty, 5, 1e-3);
  EXPECT_NEAR(a2->endx, 20, 1e-3);
  EXPECT_NEAR(a1->radius, a2->radius, 1e-3);
  expectline(geom(200), 10, 5, 10, -2);
  expectline(geom(300), 10, -2, 10, 5);
  ASSERT_EQ(run("UNDO"), "      ");
  expectline(geom(100), 0, 0, 10, 0);
  expectline(geom(200), 10, 0, 10, -2);

  // A Bezier shape is cut where the marker crosses it, not at an even share.
  fresh();
  doc_.displayed = 1;
  ASSERT_EQ(run("FROM 0,0 TO 8,0"), "      ");
  ASSERT_EQ(run("TO 8,-2 TYPE 99"), "      ");
  ASSERT_EQ(run("TO 8,0 TYPE 99"), "      ");
  ASSERT_EQ(run("TO 20,0"), "      ");
  // The marker stands at x 8 of 20, so a cut at the halfway parameter would be seen. The y of the
  // cut is not fixed by a number; the checks ask that head, tail and marker meet in one point.
  ASSERT_EQ(run("ADJUST 4 0 15 0 EXTEND 15,5 COORD 20,0"), "      ");
  ASSERT_EQ(item(100)->type, ITEM_BEZIER);
  ASSERT_EQ(item(400)->type, ITEM_BEZIER);
  const zbezieritem* head = asbezier(item(100));
  const zbezieritem* tail = asbezier(item(400));
  EXPECT_NEAR(head->p[3].x, 8, 1e-2);
  EXPECT_NEAR(tail->p[0].x, head->p[3].x, 1e-4);
  EXPECT_NEAR(tail->p[0].y, head->p[3].y, 1e-4);
  EXPECT_NEAR(tail->p[3].x, 20, 1e-4);
  EXPECT_NEAR(geom(200)->startx, head->p[3].x, 1e-4);
  EXPECT_NEAR(geom(200)->starty, head->p[3].y, 1e-4);

  // A corner across a marker loop: the run after the loop holds the corner.
  fresh();
  doc_.displayed = 1;
  ASSERT_EQ(run("FROM 0,0 TO 5,0"), "      ");
  ASSERT_EQ(run("TO 5,-2 TYPE 99"), "      ");
  ASSERT_EQ(run("TO 5,0 TYPE 99"), "      ");
  ASSERT_EQ(run("TO 10,0"), "      ");
  ASSERT_EQ(run("TO 12,2"), "      ");
  ASSERT_EQ(run("TO 12,10"), "      ");
  // The loop hangs at x 5, before the corner at 12,0. Item 100 keeps its stretch up to the loop,
  // and the run behind it is rebuilt on 400 and 401, while the former items 500 and 600 go.
  ASSERT_EQ(run("ADJUST 2 0 12 6 CORNER"), "      ");
  expectline(geom(100), 0, 0, 5, 0);
  expectline(geom(400), 5, 0, 12, 0);
  expectline(geom(401), 12, 0, 12, 10);
  EXPECT_EQ(item(500), nullptr);
  EXPECT_EQ(item(600), nullptr);
  expectline(geom(200), 5, 0, 5, -2);

  // A loop that crosses the second item: the first run holds the corner.
  fresh();
  doc_.displayed = 1;
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("TO 12,2"), "      ");
  ASSERT_EQ(run("TO 14,2 TYPE 99"), "      ");
  ASSERT_EQ(run("TO 12,2 TYPE 99"), "      ");
  ASSERT_EQ(run("TO 12,10"), "      ");
  // Here the loop hangs at 12,2, which lies beyond the corner on the second leg. That leg is
  // therefore in two parts: 101 from the corner up to the loop, and 500 from the loop to the end.
  ASSERT_EQ(run("ADJUST 5 0 12 6 CORNER"), "      ");
  expectline(geom(100), 0, 0, 12, 0);
  expectline(geom(101), 12, 0, 12, 2);
  expectline(geom(500), 12, 2, 12, 10);
}

// Two congruent rubber pieces of one type and one of another shape.
void rubberpieces(const std::function<std::string(const std::string&)>& run) {
  for (const char* c : {"SECTION RUBBER", "SECTION RT1", "SECTION R1N1", "FROM 0,0 TO 40,0 TYPE 220",
                        "FROM 40,0 TO 40,10 TYPE 220", "FROM 40,10 TO 0,10 TYPE 220", "FROM 0,10 TO 0,0 TYPE 220",
                        "OLD ^", "SECTION R2N1", "FROM 100,0 TO 140,0 TYPE 220", "FROM 140,0 TO 140,10 TYPE 220",
                        "FROM 140,10 TO 100,10 TYPE 220", "FROM 100,10 TO 100,0 TYPE 220", "OLD ^",
                        "SECTION R3N2", "FROM 0,50 TO 30,50 TYPE 220", "FROM 30,50 TO 30,60 TYPE 220",
                        "FROM 30,60 TO 0,60 TYPE 220", "FROM 0,60 TO 0,50 TYPE 220", "OLD :"})
    ASSERT_EQ(run(c), "      ") << c;
}

TEST_F(Reshapes, EditedRubberPieceIsFoundWithItsCongruentPieces) {
  rubberpieces([&](const std::string& t) { return run(t); });
  // The piece is found from the text of the running command, so a direct call needs that text in
  // the shared work area. Its length is kept apart from the characters, and both must be set.
  auto settext = [](const char* text) {
    std::strcpy(gwork->cmdtext, text);
    gwork->cmdtextlen = static_cast<int16_t>(std::strlen(text));
  };
  settext("STRAIGHT (:RUBBER:RT1:R1N1,1)");
  char path[4096] = {};
  zitemtree* piece = congruentrubberfromcommand("STRAIGHT", &doc_, path);
  ASSERT_NE(piece, nullptr);
  EXPECT_STREQ(path, ":RUBBER:RT1:R1N1");
  EXPECT_EQ(congruentrubbercount(), 1);  // R2N1; the piece itself and R3N2 are not in it
  // A text that names no rubber leaves the prepared list as it is.
  settext("STRAIGHT (:S,1)");
  EXPECT_EQ(congruentrubberfromcommand("STRAIGHT", &doc_, nullptr), nullptr);
  EXPECT_EQ(congruentrubbercount(), 1);
  // Mode 0 finds nothing at all.
  settext("STRAIGHT (:RUBBER:RT1:R1N1,1)");
  setrubbercongruent(0);
  EXPECT_EQ(congruentrubberfromcommand("STRAIGHT", &doc_, nullptr), nullptr);
  setrubbercongruent(3);
  // Without a piece there is nothing to lay out again, but the call still empties the prepared
  // list, and it must not raise a message.
  relayoutrubberelement(nullptr, nullptr);
  EXPECT_EQ(congruentrubbercount(), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(Reshapes, EditOfARubberPieceIsCarriedToItsCongruentPiece) {
  rubberpieces([&](const std::string& t) { return run(t); });
  // The first edge bent into an arc shows on both pieces, not on the third.
  ASSERT_EQ(run("ADJUSTARC (:RUBBER:RT1:R1N1,1) RADIUS 30"), "      ");
  // Looks up a section by its path from the root. The code has six characters and no terminator; a
  // blank first character means found, so only that one is read.
  auto section = [&](const char* path) {
    zenviron from{}, found{};
    initenviron(&doc_, doc_.rootsection, &from);
    char code[6];
    lookupsection(static_cast<int>(std::strlen(path)), path, &from, &found, code);
    return code[0] == ' ' ? found.node : nullptr;
  };
  zitemtree* a = section(":RUBBER:RT1:R1N1");
  zitemtree* b = section(":RUBBER:RT1:R2N1");
  zitemtree* c = section(":RUBBER:RT1:R3N2");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  // The edge is 40 long, so radius 30 bulges by 30 - sqrt(900 - 400) = 7.64. The height grows from
  // 10 to about 17.6, well past 10.5. An arc bent into the piece would leave the extent at 10.
  EXPECT_GT(a->extent.ymax - a->extent.ymin, 10.5f);  // the arc bulges
  EXPECT_NEAR(b->extent.ymin, a->extent.ymin, 1e-3);
  EXPECT_NEAR(b->extent.ymax, a->extent.ymax, 1e-3);
  EXPECT_NEAR(b->extent.xmin, a->extent.xmin + 100, 1e-3);
  EXPECT_NEAR(c->extent.ymin, 50, 1e-4);
  EXPECT_NEAR(c->extent.ymax, 60, 1e-4);
}

// The edge's end moves from 40,0 to 40,-5, which lowers the bottom of the extent to -5. The
// statement names R1N1 alone, so the same value on R2N1 can only come from the carried edit. The
// list of congruent pieces is empty again once the command is done.
TEST_F(Reshapes, MovedPointOfARubberPieceMovesOnItsCongruentPiece) {
  rubberpieces([&](const std::string& t) { return run(t); });
  ASSERT_EQ(run("MOVEPOINT (:RUBBER:RT1:R1N1,1) FROM END((:RUBBER:RT1:R1N1,1)) BY 0,-5"), "      ");
  auto section = [&](const char* path) {
    zenviron from{}, found{};
    initenviron(&doc_, doc_.rootsection, &from);
    char code[6];
    lookupsection(static_cast<int>(std::strlen(path)), path, &from, &found, code);
    return code[0] == ' ' ? found.node : nullptr;
  };
  zitemtree* a = section(":RUBBER:RT1:R1N1");
  zitemtree* b = section(":RUBBER:RT1:R2N1");
  zitemtree* c = section(":RUBBER:RT1:R3N2");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(a->extent.ymin, -5, 1e-4);
  EXPECT_NEAR(b->extent.ymin, -5, 1e-4) << "the congruent piece takes the edit";
  EXPECT_NEAR(b->extent.xmin, 100, 1e-4);
  EXPECT_NEAR(c->extent.ymin, 50, 1e-4) << "a piece of another shape keeps its own";
  EXPECT_EQ(congruentrubbercount(), 0);
}

TEST_F(Reshapes, AlignedEdgeOfARubberPieceMovesOnItsCongruentPiece) {
  auto section = [&](const char* path) {
    zenviron from{}, found{};
    initenviron(&doc_, doc_.rootsection, &from);
    char code[6];
    lookupsection(static_cast<int>(std::strlen(path)), path, &from, &found, code);
    return code[0] == ' ' ? found.node : nullptr;
  };
  // Each verb finds the edited piece by its own name in the command text.
  struct tcase {
    const char* command;
    float r1, r2;  // the moved side of each congruent piece
    bool vertical;
  };
  // The edit is carried as a change to the shape, not as a position. Moving the right side from 40
  // to 45 puts the other piece's side at 145, not at 45. Both pieces lie at the same height, so
  // the top side ends at 14 on each.
  const tcase cases[] = {{"ALIGNVER (:RUBBER:RT1:R1N1,2) POSITION 45,0", 45, 145, true},
                         {"ALIGNHOR (:RUBBER:RT1:R1N1,3) POSITION 0,14", 14, 14, false}};
  for (const tcase& c : cases) {
    fresh();
    rubberpieces([&](const std::string& t) { return run(t); });
    ASSERT_EQ(run(c.command), "      ") << c.command;
    zitemtree* a = section(":RUBBER:RT1:R1N1");
    zitemtree* b = section(":RUBBER:RT1:R2N1");
    zitemtree* other = section(":RUBBER:RT1:R3N2");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NEAR(c.vertical ? a->extent.xmax : a->extent.ymax, c.r1, 1e-4) << c.command;
    EXPECT_NEAR(c.vertical ? b->extent.xmax : b->extent.ymax, c.r2, 1e-4) << c.command << ": the congruent piece";
    EXPECT_NEAR(other->extent.xmax, 30, 1e-4) << c.command;
    EXPECT_NEAR(other->extent.ymax, 60, 1e-4) << c.command;
  }
}

TEST_F(Reshapes, RandomStatementsEndWithACodeOrSucceed) {
  const std::vector<std::string> verbs = {"RECT",    "ELL",      "ADJUSTARC", "ADJUSTBEZ", "FOLLOWARC",
                                          "PARALLEL", "STRAIGHT", "MERGEARC",  "MERGEBEZ",  "MERGELINE",
                                          "MERGESECT", "ANGLEOFF", "ANGLEOFFC", "ALIGNHOR",  "ALIGNVER",
                                          "ADJUST"};
  // The head 9 names the text placed at 900 below, and 4 a number with no line behind it at the
  // start of a round. The long number is 1e30, still finite as a float but out of range for an
  // integer.
  const std::vector<std::string> heads = {"", "1", "2", "3", "4", "9", "1 2", "1 2 3", "(:,1)", "(X,1)",
                                          "1 45 10", "2 -5 3", "0 0 10 0", "5 0 15 10",
                                          "1000000000000000000000000000000"};
  const std::vector<std::string> keys = {"",
                                         " FROM 0,0",
                                         " TO 10,5",
                                         " BY -3,4",
                                         " THROUGH 5,5",
                                         " OFFSET 5",
                                         " OFFSET -1000000000000000000000000000000",
                                         " RADIUS 4",
                                         " RADIUS 1000000000000000000000000000000",
                                         " LONG",
                                         " BLEND 1",
                                         " CENTER",
                                         " STEP 5",
                                         " STEP 1000000000000000000000000000000",
                                         " CONTROL1 1,1",
                                         " CONTROL2 2,2",
                                         " ITEMREF 2",
                                         " ITEM 30",
                                         " NEGATE",
                                         " AT 30",
                                         " EXTEND 1000000000000000000000000000000,0",
                                         " POSITION 3,3",
                                         " STARTPT 1",
                                         " ENDPT 2",
                                         " HOR",
                                         " WINDOW -1,-1,11,11",
                                         " CORNER",
                                         " COORD 0,0"};
  std::mt19937 random(7);
  for (int round = 0; round < 6; ++round) {
    fresh();
    // ADJUST by points refuses a design that is not displayed, so without this its random
    // statements would mostly end at that first check.
    doc_.displayed = 1;
    ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
    ASSERT_EQ(run("TO 10,10 RADIUS 8"), "      ");
    ASSERT_EQ(run("ADJUSTBEZ 2 CONTROL1 12,3"), "      ");
    addtext(900);
    ASSERT_EQ(run("CONSTRUCT 1 1"), "      ");
    for (int i = 0; i < 80; ++i) {
      std::string s = verbs[random() % verbs.size()] + " " + heads[random() % heads.size()];
      s += keys[random() % keys.size()];
      s += keys[random() % keys.size()];
      // Both values are read before the statement runs, since a successful one moves them on. The
      // current number is where a new group would go.
      const zcoord_tag before = view_.lastpoint;
      const int firstgroup = view_.curitem;
      const std::string code = run(s);
      EXPECT_EQ(code.size(), 6u) << s;
      // A leading blank is success and a W is treated as no failure either. After any other code
      // the current point must be where it was, and no section may stand at the number that was
      // current. That second check applies only from number 500 upwards.
      if (code[0] != ' ' && code[0] != 'W') {
        EXPECT_FLOAT_EQ(view_.lastpoint.x, before.x) << s << " " << code;
        EXPECT_FLOAT_EQ(view_.lastpoint.y, before.y) << s << " " << code;
        zitemtree* made = node(firstgroup);
        EXPECT_TRUE(made == nullptr || made->kind != TREE_SECTION || firstgroup < 500) << s << " " << code;
      }
    }
    zitem* all = sectionlinechain(doc_.rootsection);
    idelitemlist_impl(&all);
  }
}

}  // namespace

namespace {

class RubberLasso : public Reshapes {
 protected:
  zitemtree* section(const char* path) {
    zenviron from{}, found{};
    initenviron(&doc_, doc_.rootsection, &from);
    char code[6];
    lookupsection(static_cast<int>(std::strlen(path)), path, &from, &found, code);
    return code[0] == ' ' ? found.node : nullptr;
  }
};

// The lasso holds one edge of one piece, lowered by 5. Both congruent pieces then reach down to
// -5, and the piece of another shape stays at 50.
TEST_F(RubberLasso, MoveWithinOnePieceIsCarriedToItsCongruentPieceOnly) {
  rubberpieces([&](const std::string& t) { return run(t); });
  ASSERT_EQ(run("MOVELASSO (:RUBBER:RT1:R1N1,1) BY 0 -5"), "      ");
  EXPECT_NEAR(section(":RUBBER:RT1:R1N1")->extent.ymin, -5, 1e-4);
  EXPECT_NEAR(section(":RUBBER:RT1:R2N1")->extent.ymin, -5, 1e-4);
  EXPECT_NEAR(section(":RUBBER:RT1:R3N2")->extent.ymin, 50, 1e-4);
}

// The lasso takes items from two pieces, so there is no single edited piece to carry from. R1N1
// itself still moves to -5, while its congruent piece keeps its bottom at 0.
TEST_F(RubberLasso, MoveOverTwoPiecesCarriesNothing) {
  rubberpieces([&](const std::string& t) { return run(t); });
  ASSERT_EQ(run("MOVELASSO (:RUBBER:RT1:R1N1,1) (:RUBBER:RT1:R3N2,1) BY 0 -5"), "      ");
  EXPECT_NEAR(section(":RUBBER:RT1:R1N1")->extent.ymin, -5, 1e-4);
  EXPECT_NEAR(section(":RUBBER:RT1:R2N1")->extent.ymin, 0, 1e-4);
}

}  // namespace

namespace {

// An edit of a rubber piece, carried to its congruent piece, is one undo
// step: undone, the rubber is as it was; redone, as the edit left it.
TEST_F(RubberLasso, EditsOfAPieceUndoAndRedoWhole) {
  struct tcase {
    // Some commands need a piece prepared first. STRAIGHT on an edge that is straight already
    // would change nothing, so the edge is bent beforehand, and MERGESECT gets a piece whose
    // corner at 40,100 is cut off between 38,100 and 40,102.
    std::vector<const char*> setup;  // run in a step of their own first
    const char* command;
  };
  const tcase cases[] = {
      {{}, "ADJUSTARC (:RUBBER:RT1:R1N1,1) RADIUS 30"},
      {{}, "ADJUSTBEZ (:RUBBER:RT1:R1N1,1) CONTROL1 10,-3"},
      {{"ADJUSTARC (:RUBBER:RT1:R1N1,1) RADIUS 30"}, "STRAIGHT (:RUBBER:RT1:R1N1,1)"},
      {{}, "MERGEARC (:RUBBER:RT1:R1N1,1) ITEMREF (:RUBBER:RT1:R1N1,1) FROM 0,0 TO 40,0 RADIUS 30 ITEM 5"},
      {{}, "MERGEBEZ (:RUBBER:RT1:R1N1,1) ITEMREF (:RUBBER:RT1:R1N1,1) FROM 0,0 TO 40,0 CONTROL1 10,-3 "
           "CONTROL2 30,-3 ITEM 5"},
      {{}, "MERGELINE (:RUBBER:RT1:R1N1,2) (:RUBBER:RT1:R1N1,3) ITEMREF (:RUBBER:RT1:R1N1,1) FROM 0,0 TO 40,-3 "
           "ITEM 5"},
      // A piece with a chamfered corner, joined at the corner again.
      {{"OLD :RUBBER:RT1", "SECTION R4N3", "FROM 0,100 TO 38,100 TYPE 220", "FROM 38,100 TO 40,102 TYPE 220",
        "FROM 40,102 TO 40,110 TYPE 220", "FROM 40,110 TO 0,110 TYPE 220", "FROM 0,110 TO 0,100 TYPE 220", "OLD :"},
       "MERGESECT (:RUBBER:RT1:R4N3,1) (:RUBBER:RT1:R4N3,2) (:RUBBER:RT1:R4N3,3) FROM 0,100"},
      {{}, "ALIGNVER (:RUBBER:RT1:R1N1,2) POSITION 45,0"},
      {{}, "ALIGNHOR (:RUBBER:RT1:R1N1,3) POSITION 0,14"},
      {{}, "MOVEPOINT (:RUBBER:RT1:R1N1,1) FROM END((:RUBBER:RT1:R1N1,1)) BY 0,-5"},
      {{}, "MOVELASSO (:RUBBER:RT1:R1N1,1) BY 0 -5"},
  };
  // A failure ends its own case only.
  auto check = [&](const tcase& c) {
    SCOPED_TRACE(c.command);
    fresh();
    rubberpieces([&](const std::string& t) { return run(t); });
    for (const char* s : c.setup) ASSERT_EQ(run(s), "      ") << s;
    // Closes the step that holds the pieces and the setup. Left open, it would also take in the
    // command, and the UNDO would remove the pieces together with the edit.
    ASSERT_EQ(run("ENDUNDO"), "      ");
    // A text of the whole design, held as a copy, so the comparisons after UNDO and REDO cover the
    // congruent piece as well as the edited one.
    const std::string before = designtree(&doc_);
    ASSERT_EQ(run(c.command), "      ");
    ASSERT_EQ(run("ENDUNDO"), "      ");
    const std::string after = designtree(&doc_);
    // Guards the checks that follow: if the command had changed nothing, undoing it would prove
    // nothing.
    EXPECT_NE(after, before);
    ASSERT_EQ(run("UNDO"), "      ");
    EXPECT_EQ(designtree(&doc_), before);
    ASSERT_EQ(run("REDO"), "      ");
    EXPECT_EQ(designtree(&doc_), after);
    // Undone once more, because a redo has to leave behind a step that can itself be taken back in
    // full.
    ASSERT_EQ(run("UNDO"), "      ");
    EXPECT_EQ(designtree(&doc_), before);
  };
  for (const tcase& c : cases) check(c);
}

}  // namespace
