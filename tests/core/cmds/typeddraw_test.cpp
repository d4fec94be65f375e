// Typed drawing lines on a new design: the items, codes, current point and
// direction each statement leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cmdfixture.h"
#include "core/cmds/typeddraw.h"
#include "core/lang/message.h"
#include "core/lang/vocabids.h"
#include "core/lang/parsedcmd.h"
#include "core/mfg/bridgedata.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/environ.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"

namespace {

constexpr float kPi = 3.14159265f;

class TypedDraw : public CmdTest {
 protected:
  // Copies of the design's lines and arcs in order (the caller's to free).
  std::vector<zlineitem> lines() {
    std::vector<zlineitem> out;
    zitem* chain = sectionlinechain(doc_.rootsection);
    for (zitem* i = chain; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE) out.push_back(*asline(i));
    while (chain != nullptr) {
      zitem* next = chain->next;
      chain->next = nullptr;
      ideleteitem_impl(&chain);
      chain = next;
    }
    return out;
  }
  int bridgecount(int index) {
    zitem* chain = sectionlinechain(doc_.rootsection);
    int k = 0, count = -1;
    for (zitem* i = chain; i != nullptr; i = i->next, ++k) {
      if (k != index) continue;
      const zlineitem* l = asline(i);
      count = l->bridge != nullptr ? l->bridge->count : 0;
      width_ = l->bridge != nullptr ? l->bridge->width : 0.0f;
    }
    while (chain != nullptr) {
      zitem* next = chain->next;
      chain->next = nullptr;
      ideleteitem_impl(&chain);
      chain = next;
    }
    return count;
  }

  float width_ = 0.0f;
};

#define EXPECT_PT(x, y, ex, ey)       \
  do {                                \
    EXPECT_NEAR((x), (ex), 0.002);    \
    EXPECT_NEAR((y), (ey), 0.002);    \
  } while (0)

TEST_F(TypedDraw, ANewDesignNumbersFromOneHundredAndAfterItsLastItem) {
  EXPECT_EQ(view_.curitem, 100);
  EXPECT_EQ(view_.itemstep, 100);
  EXPECT_EQ(view_.numberingon, 1);
  ASSERT_EQ(run("TO 100,0"), "      ");
  ASSERT_EQ(run("TO 100,50"), "      ");
  EXPECT_EQ(view_.curitem, 300);
  // A design whose last item is 2345 goes on at 2400, from that item's end.
  zitem* extra = nullptr;
  allocitem(&extra, ITEM_LINE);
  asline(extra)->geom = {5, -1, 0, 0, 3, 4, 0, 0, 0};
  asline(extra)->itemnum = 2345;
  additemnode(&doc_, extra, doc_.rootsection, nullptr);
  resetdocworksection(&doc_, &view_);
  EXPECT_EQ(view_.curitem, 2400);
  EXPECT_PT(view_.lastpoint.x, view_.lastpoint.y, 3.0f, 4.0f);
}

// Straight lines from the current point (0, 0): each statement's code, the
// items it adds and where it leaves the current point.
TEST_F(TypedDraw, StraightLines) {
  struct Case {
    const char* text;
    const char* code;
    int items;
    float ex, ey;      // end of the last item, or the current point
    float direction;   // current direction afterwards
  } cases[] = {
      {"TO 100,0", "      ", 1, 100, 0, 0},
      {"AT 90 LENGTH 10", "      ", 1, 0, 10, kPi / 2},
      {"BY 3,4", "      ", 1, 3, 4, std::atan2(4.0f, 3.0f)},
      {"AT 45 TOX 10", "      ", 1, 10, 10, kPi / 4},
      {"AT 90 TOX 5", "UILCON", 0, 0, 0, 0},
      {"AT 30 LENGTH 10 TO 5,5", "UILLDF", 0, 0, 0, 0},
      {"TO 1,1 BY 2,2", "UILLDF", 0, 0, 0, 0},
      {"TOX 1 TOY 2", "UILLDF", 0, 0, 0, 0},
      {"FROM 0,0 FCC 5,5,1 TO 9,9", "UILLDF", 0, 0, 0, 0},
      {"TO 10,0 RADIUS 5 LENGTH 3", "UIKCON", 0, 0, 0, 0},
      {"TOX 5", "UILUND", 0, 0, 0, 0},
      {"TOLINE 1", "UILUND", 0, 0, 0, 0},
      {"TO 2000000,0", "UILSIZ", 0, 0, 0, 0},
      {"TO 50,0 MOVE", "      ", 0, 50, 0, 0},
      {"TO 50,0 MOVE REVERSE", "      ", 0, 0, 0, kPi},
      {"TO 50,0 MOVE TYPE 2", "UILMOV", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    view_.lastpoint = {0, 0};
    EXPECT_EQ(run(c.text), c.code);
    const std::vector<zlineitem> got = lines();
    ASSERT_EQ(static_cast<int>(got.size()), c.items);
    if (c.items > 0) {
      const zgeomline& g = got.back().geom;
      EXPECT_LT(g.radius, 0.0f);
      EXPECT_PT(g.endx, g.endy, c.ex, c.ey);
      EXPECT_NEAR(g.length, std::hypot(g.endx - g.startx, g.endy - g.starty), 0.002);
    }
    if (c.code[0] == ' ') {
      EXPECT_PT(view_.lastpoint.x, view_.lastpoint.y, c.ex, c.ey);
      EXPECT_NEAR(view_.lastangle, c.direction, 1e-4);
    }
  }
}

TEST_F(TypedDraw, TangentCirclesAtTheStart) {
  // A circle given by values: the full circle and the tangent from it.
  ASSERT_EQ(run("FCC 0,0,10 TO 50,0"), "      ");
  std::vector<zlineitem> got = lines();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(got[0].geom.sweep, 2 * kPi, 1e-4);  // counterclockwise, as the tangent leaves it
  EXPECT_NEAR(got[0].geom.radius, 10.0f, 1e-4);
  const zgeomline& t = got[1].geom;
  EXPECT_PT(t.endx, t.endy, 50, 0);
  EXPECT_NEAR(std::hypot(t.startx, t.starty), 10.0f, 0.002);  // on the circle
  // ... and leaving it tangentially.
  EXPECT_NEAR(t.startx * (t.endx - t.startx) + t.starty * (t.endy - t.starty), 0.0f, 0.05);
  EXPECT_PT(got[0].geom.startx, got[0].geom.starty, t.startx, t.starty);
  const float ccwtangenty = t.starty;

  // A negative radius: the clockwise circle and the other tangent.
  TearDown();
  SetUp();
  ASSERT_EQ(run("FCC 0,0,-10 TO 50,0"), "      ");
  got = lines();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(got[0].geom.sweep, -2 * kPi, 1e-4);
  EXPECT_NEAR(got[1].geom.starty, -ccwtangenty, 0.002);

  // An arc item of the design: trimmed to the tangent point, kept with KEEP.
  TearDown();
  SetUp();
  ASSERT_EQ(run("ARC FROM 0,-10 FINISH 180 TO 0,10"), "      ");  // half circle, item 100
  ASSERT_EQ(run("ARC FROM 0,-10 FINISH 180 TO 0,10 ITEM 2"), "      ");
  ASSERT_EQ(run("FCN 2 TO 50,0 KEEP"), "      ");
  got = lines();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_PT(got[1].geom.endx, got[1].geom.endy, 0, 10);
  ASSERT_EQ(run("FCN 2 TO 50,0"), "      ");
  got = lines();
  ASSERT_EQ(got.size(), 4u);
  const zgeomline& trimmed = got[1].geom;
  const zgeomline& line = got.back().geom;
  EXPECT_PT(trimmed.endx, trimmed.endy, line.startx, line.starty);
  EXPECT_NEAR(trimmed.length, std::fabs(trimmed.sweep) * 10.0f, 0.002);
  EXPECT_EQ(run("FCN 7 TO 50,0"), "UILNEX");
}

// Arcs from (0, 0): the centre, radius and sweep of the arc each
// construction gives.
TEST_F(TypedDraw, Arcs) {
  struct Case {
    const char* text;
    const char* code;
    bool straight;
    float cx, cy, radius, sweep;
  } cases[] = {
      {"FROM 0,0 TO 10,0 RADIUS 10", "      ", false, 5, 8.660254f, 10, kPi / 3},
      {"FROM 0,0 TO 10,0 RADIUS -10", "      ", false, 5, -8.660254f, 10, -kPi / 3},
      {"FROM 0,0 TO 10,0 RADIUS 10 LONG", "      ", false, 5, -8.660254f, 10, 5 * kPi / 3},
      {"FROM 0,0 TO 10,0 CENTER 5,0", "UILDEF", false, 0, 0, 0, 0},
      {"FROM 0,0 TOX 10 CENTER 5,0", "      ", false, 5, 0, 5, -kPi},
      {"CIRCLE RADIUS 10 AT 0", "      ", false, 0, 10, 10, 2 * kPi},
      {"CENTER 0,0 RADIUS 10", "      ", false, 0, 0, 10, 2 * kPi},
      {"FROM 0,-10 CENTER 0,0 RADIUS 10", "UILDEF", false, 0, 0, 0, 0},
      {"CIRCLE CENTER 0,0", "UILUND", false, 0, 0, 0, 0},
      {"FROM 0,0 THROUGH 5,5 TO 10,0", "      ", false, 5, 0, 5, -kPi},
      {"FROM 0,0 THROUGH 5,0 TO 10,0", "      ", true, 0, 0, 0, 0},
      {"FROM 0,0 THROUGH 20,0 TO 10,0", "UILCON", false, 0, 0, 0, 0},
      {"ARC FROM 0,0 AT 0 TO 10,10", "      ", false, 0, 10, 10, kPi / 2},
      {"ARC FROM 0,0 AT 0 TO 10,0", "      ", true, 0, 0, 0, 0},
      {"ARC FROM 0,0 AT 180 TO 10,0", "UILCON", false, 0, 0, 0, 0},
      {"ARC FROM 10,0 FINISH 90 TO 0,10", "      ", false, 10, 10, 10, -kPi / 2},
      {"ARC FROM 10,0 FINISH 180 TO 0,10", "      ", false, 0, 0, 10, kPi / 2},
      {"ARC FROM 0,0 AT 0 FINISH 90 TOX 10", "      ", false, 0, 10, 10, kPi / 2},
      {"TO 10,0 RADIUS 5 DIAMETER 10", "UILUND", false, 0, 0, 0, 0},
      {"FROM 0,0 TO 2000000,0 RADIUS 1500000", "UILSIZ", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    EXPECT_EQ(run(c.text), c.code);
    const std::vector<zlineitem> got = lines();
    if (c.code[0] != ' ') {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    const zgeomline& g = got[0].geom;
    if (c.straight) {
      EXPECT_LT(g.radius, 0.0f);
      EXPECT_PT(g.endx, g.endy, 10, 0);
      continue;
    }
    EXPECT_PT(g.centrex, g.centrey, c.cx, c.cy);
    EXPECT_NEAR(g.radius, c.radius, 0.002);
    EXPECT_NEAR(g.sweep, c.sweep, 1e-3);
    EXPECT_NEAR(g.length, std::fabs(c.sweep) * c.radius, 0.01);
  }
}

// Arcs touching circles, fixed by a point on them or by a centre line: the
// arc meets each given point and touches each given circle.
TEST_F(TypedDraw, ArcsTouchingCircles) {
  struct Case {
    const char* text;
    float px, py;      // a point the arc passes through
    float qx, qy, q;   // a circle it touches (q 0: none)
  } cases[] = {
      {"ARC FROM 0,0 THROUGH 10,5 TCC 20,0,3", 10, 5, 20, 0, 3},
      {"ARC FROM 0,0 RADIUS 15 TCC 20,0,3", 0, 0, 20, 0, 3},
      {"ARC FCC 0,0,2 RADIUS 15 TO 20,0", 20, 0, 0, 0, 2},
      {"ARC FROM 0,0 FINISH 90 RADIUS 10 TOX 10", 10, 10, 0, 0, 0},
      {"ARC FROM 0,0 AT 0 RADIUS 10 TOX 10", 10, 10, 0, 0, 0},
      {"ARC FROM 0,0 TO 10,0 CENTERY -5", 10, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    ASSERT_EQ(run(c.text), "      ");
    const std::vector<zlineitem> got = lines();
    ASSERT_FALSE(got.empty());
    const zgeomline* arc = nullptr;
    for (const zlineitem& l : got)
      if (l.geom.radius >= 0.0f && std::fabs(l.geom.sweep) < 2 * kPi - 1e-3f) arc = &l.geom;
    ASSERT_NE(arc, nullptr);
    const float r = arc->radius;
    EXPECT_NEAR(std::hypot(arc->startx - arc->centrex, arc->starty - arc->centrey), r, 0.01);
    EXPECT_NEAR(std::hypot(arc->endx - arc->centrex, arc->endy - arc->centrey), r, 0.01);
    EXPECT_NEAR(std::hypot(c.px - arc->centrex, c.py - arc->centrey), r, 0.01);
    if (c.q > 0) {
      const float d = std::hypot(c.qx - arc->centrex, c.qy - arc->centrey);
      EXPECT_TRUE(std::fabs(d - (r + c.q)) < 0.01f || std::fabs(d - std::fabs(r - c.q)) < 0.01f) << d << " " << r;
    }
  }
  // A reversed line runs back to the current point.
  TearDown();
  SetUp();
  ASSERT_EQ(run("TO 100,0 REVERSE"), "      ");
  const std::vector<zlineitem> got = lines();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_PT(got[0].geom.startx, got[0].geom.starty, 100, 0);
  EXPECT_PT(view_.lastpoint.x, view_.lastpoint.y, 0, 0);
}

// A start circle whose tangent point AT has fixed is a point the arc runs
// through: a centre then gives the radius from that point.
TEST_F(TypedDraw, ACentreWithAStartFixedOnACircle) {
  ASSERT_EQ(run("FCC 0,0,5 AT 0 CENTER 0,5"), "      ");
  const std::vector<zlineitem> got = lines();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(got[0].geom.radius, 5.0f, 1e-4);
  const zgeomline& c = got[1].geom;
  EXPECT_PT(c.centrex, c.centrey, 0, 5);
  EXPECT_NEAR(c.radius, 10.0f, 0.002);
  EXPECT_PT(c.startx, c.starty, 0, -5);
  EXPECT_NEAR(c.sweep, 2 * kPi, 1e-4);
}

TEST_F(TypedDraw, LineArcPairs) {
  ASSERT_EQ(run("SC FROM 0,0 AT 0 FINISH 90 TO 20,10"), "      ");
  std::vector<zlineitem> got = lines();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_LT(got[0].geom.radius, 0.0f);
  EXPECT_PT(got[0].geom.endx, got[0].geom.endy, 10, 0);
  EXPECT_PT(got[1].geom.centrex, got[1].geom.centrey, 10, 10);
  EXPECT_NEAR(got[1].geom.sweep, kPi / 2, 1e-4);
  EXPECT_PT(got[1].geom.endx, got[1].geom.endy, 20, 10);
  EXPECT_PT(view_.lastpoint.x, view_.lastpoint.y, 20, 10);
  EXPECT_NEAR(view_.lastangle, kPi / 2, 1e-4);

  // The arc first, then the line.
  TearDown();
  SetUp();
  ASSERT_EQ(run("CS FROM 0,0 AT 90 FINISH 0 TO 20,10"), "      ");
  got = lines();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_GE(got[0].geom.radius, 0.0f);
  EXPECT_PT(got[0].geom.startx, got[0].geom.starty, 0, 0);
  EXPECT_PT(got[0].geom.centrex, got[0].geom.centrey, 10, 0);
  EXPECT_NEAR(got[0].geom.sweep, -kPi / 2, 1e-4);
  EXPECT_LT(got[1].geom.radius, 0.0f);
  EXPECT_PT(got[1].geom.endx, got[1].geom.endy, 20, 10);

  // A U-turn: a line of length 0 and a half circle.
  TearDown();
  SetUp();
  ASSERT_EQ(run("SC FROM 0,0 AT 0 FINISH 180 TO 0,10"), "      ");
  got = lines();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(got[0].geom.length, 0.0f, 0.002);
  EXPECT_PT(got[1].geom.centrex, got[1].geom.centrey, 0, 5);
  EXPECT_NEAR(got[1].geom.sweep, kPi, 1e-4);

  // A pair that cannot be built from its radius is drawn as an arc.
  TearDown();
  SetUp();
  ASSERT_EQ(run("SC FROM 0,0 AT 0 RADIUS 50 TO 20,10"), "      ");
  got = lines();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].geom.radius, 50.0f, 0.002);
  EXPECT_PT(got[0].geom.endx, got[0].geom.endy, 20, 10);

  struct Case {
    const char* text;
    const char* code;
  } failures[] = {
      {"SC FROM 0,0 AT 0 FINISH 0 TO 20,10", "UILCON"},
      {"SC AT 0 RADIUS 5 FINISH 90 TO 20,10", "UILDEF"},
      {"SC TO 20,10 RADIUS 5", "UILUND"},
      {"SC CENTER 0,0 AT 0 TO 20,10", "UIFDEF"},
      {"SC CS AT 0 FINISH 90 TO 20,10", "UIFDEF"},
      {"SC AT 0 FINISH 90 TOX 20", "UILUND"},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    EXPECT_EQ(run(c.text), c.code);
    EXPECT_TRUE(lines().empty());
  }
}

TEST_F(TypedDraw, APairWithAnItemReferenceIsOneGroup) {
  ASSERT_EQ(run("SC FROM 0,0 AT 0 FINISH 90 TO 20,10 ITEMREF (3)"), "      ");
  zenviron top;
  initenviron(&doc_, doc_.rootsection, &top);
  zitem* copy = nullptr;
  copysectionitem(&top, 300, &copy);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->type, ITEM_SECTION);
  EXPECT_EQ(std::string(assection(copy)->name, 3), "SC3");
  ideleteitem_impl(&copy);
  EXPECT_EQ(lines().size(), 2u);
  EXPECT_PT(view_.lastpoint.x, view_.lastpoint.y, 20, 10);
}

// Rule type, subtype, pointage and bridges of new lines.
TEST_F(TypedDraw, RuleAttributesAndBridges) {
  ASSERT_EQ(run("TO 100,0 POINTAGE 1.5 SUBTYPE 300 TYPE 7"), "      ");
  std::vector<zlineitem> got = lines();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].pointage, 255);
  EXPECT_EQ(got[0].bridgeset, 44);
  EXPECT_EQ(got[0].typecode, 7);
  EXPECT_EQ(run("TO 100,50 POINTAGE 251"), "UIDVAL");
  EXPECT_EQ(lines().size(), 1u);

  // Straight-rule limits of the automatic count for a line of 100: five
  // bridges, or one.
  const float five[5] = {20, 40, 60, 80, 100};
  const float one[5] = {90, 0, 0, 0, 0};
  struct Case {
    const char* text;
    bool automatic;
    const float* limits;
    const char* code;
    int count;
    float width;
  } cases[] = {
      {"TO 100,0", false, five, "      ", 0, 0},
      {"TO 100,0", true, five, "      ", 5, 4},
      {"TO 100,0 BRIDGE 0", true, five, "      ", 0, 0},
      {"TO 100,0 BRIDGE -3", true, five, "      ", 5, 4},
      {"TO 100,0 BRIDGE -3", true, one, "      ", 3, 4},
      {"TO 100,0 BRIDGE -3", false, one, "      ", 3, 4},
      {"TO 100,0 WIDTH 2", false, five, "      ", 1, 2},
      {"TO 100,0 WIDTH 2", true, five, "      ", 5, 2},
      {"TO 100,0 WIDTH 2 BRIDGE 2", false, five, "      ", 2, 2},
      {"TO 100,0 WIDTH 0.001", true, five, "UIDINV", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    zbritune& b = doc_.bridging;
    b.method = 1;
    b.autobridging = c.automatic ? 1 : 0;
    for (int k = 0; k < 5; ++k) b.countlengths[k] = c.limits[k];
    // One width class whatever the length (a new document has several).
    for (int k = 0; k < 5; ++k) b.widthlengths[k] = 0;
    b.widths[0] = 4;
    EXPECT_EQ(run(c.text), c.code);
    // The line stays in the design even when its bridges fail.
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(bridgecount(0), c.count);
    if (c.count > 0) {
      EXPECT_FLOAT_EQ(width_, c.width);
    }
  }
}

// A line whose bridges fail stays in the design, and its number is in the
// open undo step already (the handler alone: the interpreter drops the step
// of a failed statement).
TEST_F(TypedDraw, ALineWhoseBridgesFailIsRecordedForUndo) {
  clearcmdstate();
  pushcmdvalue(100);
  pushcmdvalue(0);
  closekeyword(KEY_TO);
  pushcmdvalue(0.001f);
  closekeyword(KEY_WIDTH);
  typeddraw();
  EXPECT_TRUE(msgis("UIDINV"));
  clearmsg();
  clearcmdstate();
  ASSERT_EQ(lines().size(), 1u);
  ASSERT_NE(doc_.undo.undolist, nullptr);
  const zundocmd* newest = doc_.undo.undolist->commands;
  ASSERT_NE(newest, nullptr);
  EXPECT_NE(newest->after, nullptr);
}

TEST_F(TypedDraw, AnEndOnAnotherLine) {
  ASSERT_EQ(run("FROM -5,10 TO 50,10"), "      ");  // item 100
  view_.lastpoint = {0, 0};
  ASSERT_EQ(run("AT 90 TOLINE 1"), "      ");
  std::vector<zlineitem> got = lines();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_PT(got[1].geom.endx, got[1].geom.endy, 0, 10);
  // Beyond the bounded line the unbounded one is met.
  view_.lastpoint = {80, 0};
  ASSERT_EQ(run("AT 90 TOLINE 1"), "      ");
  got = lines();
  EXPECT_PT(got.back().geom.endx, got.back().geom.endy, 80, 10);
  view_.lastpoint = {0, 0};
  EXPECT_EQ(run("AT 0 TOLINE 1"), "UILCON");
  EXPECT_EQ(run("AT 90 TOLINE 9"), "UILNEX");
}

// Statements of random keywords and values, cut anywhere: codes only, and no
// item beyond what a statement wrote before it failed.
TEST_F(TypedDraw, RandomStatementsGiveCodes) {
  const char* words[] = {"TO",     "AT",     "BY",    "BYX",    "BYY",   "TOX",      "TOY",   "FROM",
                         "FCC",    "FCN",    "TCC",   "TCN",    "RADIUS", "DIAMETER", "CENTER", "CENTERX",
                         "CENTERY", "CIRCLE", "THROUGH", "THROARC", "SC",   "CS",       "FINISH", "LENGTH",
                         "TOLINE", "MOVE",   "REVERSE", "KEEP",  "LONG",  "RELAX",    "BRIDGE", "WIDTH",
                         "TYPE",   "POINTAGE", "SUBTYPE", "ITEMREF", "ITEM", "CP"};
  const char* values[] = {"0", "1", "-1", "10", "0.001", "1e30", "-1e30", "5,5", "3,4,2", "1E10,0", "2.5",
                          "(,1)", "720", "-720", "30000", "300"};
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int count = 1 + static_cast<int>(next(6));
    for (int k = 0; k < count; ++k) {
      text += words[next(sizeof words / sizeof *words)];
      text += ' ';
      if (next(4) != 0) {
        text += values[next(sizeof values / sizeof *values)];
        text += ' ';
      }
    }
    if (next(3) == 0) text.resize(next(static_cast<unsigned>(text.size())) + 1);
    const size_t before = lines().size();
    const std::string code = run(text);
    const size_t after = lines().size();
    EXPECT_LE(after, before + 4) << text;
    EXPECT_EQ(code.size(), 6u);
    if (after > 60) {
      TearDown();
      SetUp();
    }
  }
}

}  // namespace
