// The strip rule drag tool: snapping to a parallel rule's start with the
// snap ends running upward, and moving or copying a rule. The one-up of
// the main fixture lies far off, so those drags keep the rule's direction.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "mfg/stripping/dragstrip.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

class DragStripTest : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    box(make(":SHEET"), 0, 0, 100, 100);
    oneup(200, 200);
    strip = make(":STRIP");
    additemnode(&doc, line(1, 20, 0, 20, 100, 93), strip, nullptr);
    additemnode(&doc, line(2, 50, 0, 50, 100, 93), strip, nullptr);
    updateancestors(strip);
  }
  int ruleat(float x) {
    int n = 0;
    std::vector<zitemtree*> stack{strip};
    while (!stack.empty()) {
      zitemtree* s = stack.back();
      stack.pop_back();
      foreachsectionentry(s, [&](zitemtree* e) {
        if (e->kind != TREE_LEAF) {
          stack.push_back(e);
          return;
        }
        zcoord_tag a{};
        itemstartpt(e->item, &a);
        if (std::fabs(a.x - x) < 1e-3f) ++n;
      });
    }
    return n;
  }
  zitemtree* strip = nullptr;
};

TEST_F(DragStripTest, VerticalRuleSnapsToANeighbourStart) {
  CIDragStrip drag;
  zcoord_tag p{20.2f, 50};
  zitem* rule = drag.SelectStripRule(&doc, &p, 0.5f);
  ASSERT_NE(rule, nullptr);
  idelitemlist_impl(&rule);
  zcoord_tag cursor{49.8f, 40};
  int snapped = 0;
  zcoord_tag s{}, e{};
  float angle = -1;
  const float offset = drag.GetDragOffset(&cursor, 0.5f, 0, 1, &snapped, &s, &e, &angle);
  EXPECT_EQ(snapped, 1);
  EXPECT_NEAR(offset, 30, 1e-4);
  EXPECT_NEAR(angle, 1.5707964f, 1e-6);
  EXPECT_NEAR(s.x, 50, 1e-4);
  EXPECT_LT(s.y, e.y) << "the snap ends run upward";
  // Away from the neighbour: no snap.
  cursor = {35, 40};
  EXPECT_NEAR(drag.GetDragOffset(&cursor, 0.5f, 0, 1, &snapped, &s, &e, &angle), 15, 1e-4);
  EXPECT_EQ(snapped, 0);
  zitem* lines = drag.GetDragLines(15);
  ASSERT_NE(lines, nullptr);
  zcoord_tag a{}, b{};
  chainends(lines, &a, &b);
  EXPECT_NEAR(a.x, 35, 1e-4);
  EXPECT_EQ(static_cast<zitemhdr*>(lines)->typecode, 93);
  idelitemlist_impl(&lines);
}

TEST_F(DragStripTest, CopyKeepsTheOldRuleAndMoveReplacesIt) {
  CIDragStrip drag;
  zcoord_tag p{20, 50};
  zitem* rule = drag.SelectStripRule(&doc, &p, 0.5f);
  ASSERT_NE(rule, nullptr);
  idelitemlist_impl(&rule);
  zcoord_tag cursor{35, 40};
  drag.GetDragOffset(&cursor, 0.5f, 0, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(drag.MoveStripRule(15, 1, &view), 0);
  EXPECT_EQ(ruleat(20), 1);
  EXPECT_EQ(ruleat(35), 1);
  EXPECT_EQ(steps(), 1);
  cursor = {70, 40};
  drag.GetDragOffset(&cursor, 0.5f, 0, 1, nullptr, nullptr, nullptr, nullptr);
  drag.MoveStripRule(50, 0, &view);
  EXPECT_EQ(ruleat(20), 0);
  EXPECT_EQ(ruleat(70), 1);
  EXPECT_EQ(ruleat(50), 1) << "the neighbour stays";
  EXPECT_TRUE(msgok());
  // Nothing selected: nothing done.
  CIDragStrip none;
  zcoord_tag nowhere{90, 90};
  EXPECT_EQ(none.SelectStripRule(&doc, &nowhere, 0.5f), nullptr);
  EXPECT_EQ(none.MoveStripRule(5, 0, &view), 0);
}

}  // namespace

namespace {

TEST_F(StripTest, EndsCrossingTwoNeighboursAreTrimmedAtBoth) {
  // Two vertical rules with a rule from one to the other; moved up, the
  // rule (running away from the one-up far to the left) is traced from the
  // right border and cut back at both neighbours.
  box(make(":SHEET"), 0, 0, 100, 100);
  oneup(-200, 200);
  zitemtree* strip = make(":STRIP");
  additemnode(&doc, line(3, 60, 0, 60, 100, 93), strip, nullptr);
  additemnode(&doc, line(4, 90, 0, 90, 100, 93), strip, nullptr);
  additemnode(&doc, line(5, 60, 30, 90, 30, 93), strip, nullptr);
  updateancestors(strip);
  CIDragStrip drag;
  zcoord_tag p{75, 30.1f};
  zitem* rule = drag.SelectStripRule(&doc, &p, 0.5f);
  ASSERT_NE(rule, nullptr);
  idelitemlist_impl(&rule);
  zcoord_tag cursor{75, 60};
  const float offset = drag.GetDragOffset(&cursor, 0.5f, 0, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NEAR(offset, 30, 1e-4);
  zitem* lines = drag.GetDragLines(offset);
  ASSERT_NE(lines, nullptr);
  zcoord_tag a{}, b{};
  chainends(lines, &a, &b);
  EXPECT_NEAR(std::fmin(a.x, b.x), 60, 1e-3);
  EXPECT_NEAR(std::fmax(a.x, b.x), 90, 1e-3);
  EXPECT_NEAR(a.y, 60, 1e-4);
  idelitemlist_impl(&lines);
}

TEST_F(StripTest, AnArcNeighbourTrimsTheMovedRuleToo) {
  // As above, but the right neighbour is an arc bulging to the left
  // through (90, 45): it meets y = 30 and y = 60 at x = 92.30.
  box(make(":SHEET"), 0, 0, 100, 100);
  oneup(-200, 200);
  zitemtree* strip = make(":STRIP");
  additemnode(&doc, line(3, 60, 0, 60, 100, 93), strip, nullptr);
  zlineitem* arc = newlinexy(140 - 50 * std::cos(0.5235988f), 70, 140 - 50 * std::cos(0.5235988f), 20);
  arc->itemnum = 4;
  arc->typecode = 93;
  arc->geom.centrex = 140;
  arc->geom.centrey = 45;
  arc->geom.radius = 50;
  arc->geom.sweep = 1.0471976f;
  calcgeomlength(&arc->geom);
  additemnode(&doc, arc, strip, nullptr);
  const float meet = 140 - std::sqrt(50.0f * 50.0f - 15.0f * 15.0f);
  additemnode(&doc, line(5, 60, 30, meet, 30, 93), strip, nullptr);
  updateancestors(strip);
  CIDragStrip drag;
  zcoord_tag p{75, 30.1f};
  zitem* rule = drag.SelectStripRule(&doc, &p, 0.5f);
  ASSERT_NE(rule, nullptr);
  idelitemlist_impl(&rule);
  zcoord_tag cursor{75, 60};
  const float offset = drag.GetDragOffset(&cursor, 0.5f, 0, 1, nullptr, nullptr, nullptr, nullptr);
  zitem* lines = drag.GetDragLines(offset);
  ASSERT_NE(lines, nullptr);
  zcoord_tag a{}, b{};
  chainends(lines, &a, &b);
  EXPECT_NEAR(std::fmin(a.x, b.x), 60, 1e-3);
  EXPECT_NEAR(std::fmax(a.x, b.x), meet, 1e-2);
  idelitemlist_impl(&lines);
}

}  // namespace

namespace {

// The strip lines as "x0,y0-x1,y1" texts, sorted.
std::vector<std::string> segments(zitemtree* strip) {
  std::vector<std::string> out;
  std::vector<zitemtree*> stack{strip};
  while (!stack.empty()) {
    zitemtree* s = stack.back();
    stack.pop_back();
    foreachsectionentry(s, [&](zitemtree* e) {
      if (e->kind != TREE_LEAF) {
        stack.push_back(e);
        return;
      }
      zcoord_tag a{}, b{};
      itemstartpt(e->item, &a);
      itemendpt(e->item, &b);
      for (zcoord_tag* p : {&a, &b}) *p = {std::round(p->x * 100) / 100, std::round(p->y * 100) / 100};
      if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
      char text[80];
      std::snprintf(text, sizeof text, "%g,%g-%g,%g", a.x, a.y, b.x, b.y);
      out.push_back(text);
    });
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(DragStripTest, MovedRuleSplitsTheRulesItCrosses) {
  // Below the moved rule's quarter point: its lead-in from the bottom
  // border runs through the cross rule (the trace from the quarter point
  // would end at it).
  additemnode(&doc, line(3, 20, 10, 50, 10, 93), strip, nullptr);
  updateancestors(strip);
  CIDragStrip drag;
  zcoord_tag p{20, 70};
  zitem* rule = drag.SelectStripRule(&doc, &p, 0.5f);
  ASSERT_NE(rule, nullptr);
  idelitemlist_impl(&rule);
  zcoord_tag cursor{35, 70};
  const float offset = drag.GetDragOffset(&cursor, 0.5f, 0, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NEAR(offset, 15, 1e-4);
  const std::string before = state();
  EXPECT_EQ(drag.MoveStripRule(offset, 0, &view), 0);
  const std::vector<std::string> lines = segments(strip);
  // The moved rule meets the cross rule at a node, and the cross rule is
  // stored again in two pieces.
  for (const char* s : {"35,0-35,10", "35,10-35,100", "20,10-35,10", "35,10-50,10", "50,0-50,100"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), s), lines.end()) << s;
  EXPECT_EQ(lines.size(), 5u);
  EXPECT_EQ(steps(), 1);
  EXPECT_TRUE(msgok());
  undosteps(&doc, false);
  clearmsg();
  EXPECT_EQ(state(), before);
}

TEST_F(DragStripTest, SnappingToEndsMeasuresFromTheNearestOutline) {
  CIDragStrip drag;
  zcoord_tag p{20, 50};
  zitem* rule = drag.SelectStripRule(&doc, &p, 0.5f);
  ASSERT_NE(rule, nullptr);
  idelitemlist_impl(&rule);
  zcoord_tag cursor{212, 150};
  EXPECT_NEAR(drag.GetDragOffset(&cursor, 0.5f, 0, 0, nullptr, nullptr, nullptr, nullptr), 192, 1e-3);
  EXPECT_NEAR(drag.GetDragOffset(&cursor, 0.5f, 1, 0, nullptr, nullptr, nullptr, nullptr), 2, 1e-3);
  EXPECT_NEAR(drag.base.x, 210, 1e-4);
  EXPECT_EQ(drag.widen, 0) << "no side profile of the die edge: the area stays";
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

// A one-up 30..70 square on a 0..100 sheet with strip rules leaving it to
// the left and right borders at y 40: the lowest side profile points are
// where they meet the one-up.
class DragWidenTest : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    box(make(":SHEET"), 0, 0, 100, 100);
    // The one-up gives the outline; its cuts are drawn in the layer as well,
    // where the die-edge profile and the trace across the die read them.
    box(make(":L1"), 30, 30, 70, 70);
    oneup(30, 30, 40);
    strip = make(":STRIP");
    additemnode(&doc, line(1, 0, 40, 30, 40, 93), strip, nullptr);
    additemnode(&doc, line(2, 70, 40, 100, 40, 93), strip, nullptr);
    additemnode(&doc, line(3, 0, 90, 100, 90, 93), strip, nullptr);  // through no profile point
    updateancestors(strip);
  }
  // The least x of the rule the drag tool would put at y 45.
  float dragto45(CIDragStrip* drag, zcoord_tag pick) {
    zitem* rule = drag->SelectStripRule(&doc, &pick, 0.5f);
    EXPECT_NE(rule, nullptr);
    idelitemlist_impl(&rule);
    zcoord_tag cursor{15, 45};
    const float offset = drag->GetDragOffset(&cursor, 0.5f, 0, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NEAR(offset, std::fabs(45 - pick.y), 1e-3);
    zitem* lines = drag->GetDragLines(offset);
    EXPECT_NE(lines, nullptr);
    zcoord_tag a{}, b{};
    chainends(lines, &a, &b);
    EXPECT_NEAR(a.y, 45, 1e-4);
    EXPECT_NEAR(std::fmax(a.x, b.x), 30, 1e-3) << "traced up to the one-up";
    idelitemlist_impl(&lines);
    return std::fmin(a.x, b.x);
  }
  zitemtree* strip = nullptr;
};

TEST_F(DragWidenTest, ARuleThroughAProfilePointWidensTheAreaByItsOverhang) {
  // The stripping area starts 10 inside the sheet's left edge.
  real("STRIP.LEFT", -10);
  CIDragStrip drag;
  EXPECT_NEAR(dragto45(&drag, {15, 40}), 0, 1e-3) << "the area grown to the rule's end";
  EXPECT_EQ(drag.widen, 1);
  EXPECT_NEAR(drag.margin, 10, 1e-4);
  // A rule through no profile point keeps the area.
  CIDragStrip other;
  EXPECT_NEAR(dragto45(&other, {15, 90}), 10, 1e-3);
  EXPECT_EQ(other.widen, 0);
  EXPECT_EQ(other.margin, 0);
  // Ends inside the area: widened by nothing.
  real("STRIP.LEFT", 0);
  CIDragStrip inside;
  EXPECT_NEAR(dragto45(&inside, {15, 40}), 0, 1e-3);
  EXPECT_EQ(inside.widen, 1);
  EXPECT_EQ(inside.margin, 0);
  EXPECT_TRUE(msgok());
}

// The overhang is measured across the side of the area the rule crosses,
// or, crossing none, the side nearest to its start: the rule at y 40 under
// an area that starts at y 41 overhangs that bottom by 1, however far its
// far end runs out past the area's left side.
TEST_F(DragWidenTest, TheOverhangIsMeasuredAcrossOneSide) {
  real("STRIP.LEFT", -10);
  real("STRIP.BOT", -41);
  CIDragStrip drag;
  zcoord_tag pick{15, 40};
  zitem* rule = drag.SelectStripRule(&doc, &pick, 0.5f);
  ASSERT_NE(rule, nullptr);
  idelitemlist_impl(&rule);
  EXPECT_EQ(drag.widen, 1);
  EXPECT_NEAR(drag.margin, 1, 1e-4);
}

TEST_F(DragWidenTest, AnOverhangBeyondOneHundredKeepsTheArea) {
  // The rule led on to x -75 past the area's left edge at 28: its left end
  // lies 103 outside.
  additemnode(&doc, line(4, -75, 40, 0, 40, 93), strip, nullptr);
  updateancestors(strip);
  real("STRIP.LEFT", -28);
  CIDragStrip drag;
  zcoord_tag pick{15, 40};
  zitem* rule = drag.SelectStripRule(&doc, &pick, 0.5f);
  ASSERT_NE(rule, nullptr);
  idelitemlist_impl(&rule);
  EXPECT_EQ(drag.widen, 0);
  EXPECT_EQ(drag.margin, 0);
}

}  // namespace

namespace {

TEST_F(DragStripTest, TheSelectedRuleRunsAwayFromTheLayout) {
  // Drawn towards the one-up (which lies at 200..210): the selection turns
  // it round, whichever way it was drawn.
  for (const bool towards : {true, false}) {
    SCOPED_TRACE(towards ? "drawn towards" : "drawn away");
    const float y = towards ? 205 : 207;
    additemnode(&doc, towards ? line(6, 120, y, 195, y, 93) : line(7, 195, y, 120, y, 93), strip, nullptr);
    updateancestors(strip);
    CIDragStrip drag;
    zcoord_tag p{150, y};
    zitem* rule = drag.SelectStripRule(&doc, &p, 0.5f);
    ASSERT_NE(rule, nullptr);
    zcoord_tag a{}, b{};
    chainends(rule, &a, &b);
    EXPECT_NEAR(a.x, 195, 1e-4);
    EXPECT_NEAR(b.x, 120, 1e-4);
    EXPECT_NEAR(drag.rulestart.x, 195, 1e-4);
    EXPECT_NEAR(drag.direction.x, -1, 1e-6);
    idelitemlist_impl(&rule);
  }
}

}  // namespace

namespace {

// A strip rule snaps to other rules, not to the hooks on their ends: the
// vertical rule at 50 carries a hook along y 100, and a horizontal rule
// dragged up to it finds nothing there, while a rule of its own at y 80
// still takes it.
TEST_F(DragStripTest, HooksOfOtherRulesAreNoSnapTargets) {
  additemnode(&doc, line(3, 50, 100, 53, 100, 93), strip, nullptr);
  additemnode(&doc, line(4, 60, 30, 100, 30, 93), strip, nullptr);
  additemnode(&doc, line(5, 60, 80, 100, 80, 93), strip, nullptr);
  updateancestors(strip);
  additemnode(&doc, line(900, 60, 60, 100, 60, 93), sec(":L1"), nullptr);
  updateancestors(sec(":L1"));
  CIDragStrip drag;
  zcoord_tag p{80, 30};
  zitem* rule = drag.SelectStripRule(&doc, &p, 0.5f);
  ASSERT_NE(rule, nullptr);
  idelitemlist_impl(&rule);
  int snapped = -1;
  zcoord_tag s{}, e{};
  float angle = -1;
  zcoord_tag cursor{80, 99.8f};
  drag.GetDragOffset(&cursor, 0.5f, 0, 1, &snapped, &s, &e, &angle);
  EXPECT_EQ(snapped, 0);
  cursor = {80, 59.8f};
  drag.GetDragOffset(&cursor, 0.5f, 0, 1, &snapped, &s, &e, &angle);
  EXPECT_EQ(snapped, 0) << "a strip line outside the strip rules";
  cursor = {80, 79.8f};
  EXPECT_NEAR(drag.GetDragOffset(&cursor, 0.5f, 0, 1, &snapped, &s, &e, &angle), 50, 1e-4);
  EXPECT_EQ(snapped, 1);
  EXPECT_EQ(angle, 0);
}

}  // namespace

namespace {

// The rule is measured against the one-ups' outlines: cut lines drawn
// loose in the layer are no one-up, and without one-ups nothing is picked.
TEST_F(StripTest, LooseCutsInTheLayerAreNoOneUps) {
  box(make(":SHEET"), 0, 0, 100, 100);
  box(make(":L1"), 60, 60, 70, 70);
  zitemtree* strip = make(":STRIP");
  additemnode(&doc, line(1, 20, 0, 20, 100, 93), strip, nullptr);
  updateancestors(strip);
  const std::string before = state();
  CIDragStrip drag;
  zcoord_tag p{20, 50};
  EXPECT_EQ(drag.SelectStripRule(&doc, &p, 0.5f), nullptr);
  EXPECT_EQ(drag.selected, 0);
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(msgok());
  oneup(60, 60);
  zitem* rule = drag.SelectStripRule(&doc, &p, 0.5f);
  EXPECT_NE(rule, nullptr);
  idelitemlist_impl(&rule);
}

}  // namespace

namespace {

// The rule runs out from the outline side nearest the cursor: a rule
// standing on a one-up's top, dragged beside its right side, turns to run
// out to the right, unless it is told to keep its own direction.
TEST_F(StripTest, TheDragAxisFollowsTheOutlineSideNearTheCursor) {
  box(make(":SHEET"), 0, 0, 100, 100);
  box(make(":L1"), 30, 30, 70, 70);
  oneup(30, 30, 40);
  zitemtree* strip = make(":STRIP");
  additemnode(&doc, line(1, 50, 70, 50, 100, 93), strip, nullptr);
  updateancestors(strip);
  CIDragStrip drag;
  zcoord_tag p{50, 85};
  zitem* rule = drag.SelectStripRule(&doc, &p, 0.5f);
  ASSERT_NE(rule, nullptr);
  idelitemlist_impl(&rule);
  struct Case {
    zcoord_tag cursor;
    int keep;
    bool horizontal;
    float offset;
  };
  const Case cases[] = {
      {{60, 85}, 0, false, 10},  // above the top side
      {{80, 50}, 0, true, 20},   // beside the right side
      {{80, 50}, 1, false, 30},  // the same, keeping the rule's direction
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cursor.x << "," << c.cursor.y << " keep " << c.keep);
    zcoord_tag at = c.cursor;
    EXPECT_NEAR(drag.GetDragOffset(&at, 0.5f, 0, c.keep, nullptr, nullptr, nullptr, nullptr), c.offset, 1e-3);
    EXPECT_NEAR(std::fabs(c.horizontal ? drag.dragdirection.x : drag.dragdirection.y), 1, 1e-6);
  }
  // Beside the right side the rule is rebuilt across at the cursor's height.
  zcoord_tag at{80, 50};
  const float offset = drag.GetDragOffset(&at, 0.5f, 0, 0, nullptr, nullptr, nullptr, nullptr);
  zitem* lines = drag.GetDragLines(offset);
  ASSERT_NE(lines, nullptr);
  zcoord_tag a{}, b{};
  itemstartpt(lines, &a);
  itemendpt(lines, &b);
  EXPECT_NEAR(a.y, 50, 1e-3);
  EXPECT_NEAR(b.y, 50, 1e-3);
  EXPECT_GE(std::fmin(a.x, b.x), 70 - 1e-3) << "outside the one-up";
  idelitemlist_impl(&lines);
  EXPECT_TRUE(msgok());
}

}  // namespace
