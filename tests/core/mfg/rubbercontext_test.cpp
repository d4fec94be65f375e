// The rubber layout record: one-up outlines, working area, rule extent and
// the plastic cover state.
#include "core/mfg/rubbercontext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/lang/message.h"
#include "core/geom/transform.h"
#include "core/mfg/rubberchainservices.h"
#include "core/mfg/rubbercover.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "wastefixture.h"

namespace {

// Lays out sheets, one-ups, strip rules and cover pieces and checks the record that
// initrubbercontext gathers from them. The tests draw the layout first, since the record is
// computed from the document during that call, and release it with freerubbercontext before it is
// filled again or goes out of scope. Cover coverage, congruent one-ups and the collected strip and
// die rules are also checked through their own functions. The fixture adds cover pieces to the
// helpers it inherits.
class RubberContext : public WasteLayout {
 protected:
  // A rectangular cover piece under "RCOVER:COVER".
  void coverpiece(float x0, float y0, float x1, float y1) {
    zitemtree* rc = findsection(&doc, doc.rootsection, "RCOVER");
    if (rc == nullptr) rc = addsection(doc.rootsection, "RCOVER", 900);
    // Looked up afresh after a possible add, so that the code below works on the node the root
    // holds now.
    rc = findsection(&doc, doc.rootsection, "RCOVER");
    zitemtree* cover = findsection(&doc, rc, "COVER");
    if (cover == nullptr) cover = addsection(rc, "COVER", 100);
    // The counter gives the pieces of one test the numbers 10, 20 and so on, so no two share a
    // number.
    zitemtree* p = addsection(cover, "C", pieces += 10);
    // The first corner is repeated at the end, so side k runs from c[k] to c[k + 1] and the fourth
    // side closes the outline.
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 4; ++k)
      additemnode(&doc, line(100 + 100 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], 220), p, nullptr);
  }
  int pieces = 0;
};

TEST_F(RubberContext, OneUpsSheetAndWorkingAreaWithoutRules) {
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  oneup("BOX", 40, 20);
  zrubbercontext c;
  initrubbercontext(&doc, nullptr, 0, &c);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(c.oneuppresent, 1);
  EXPECT_FLOAT_EQ(c.layoutextent.xmin, 10);
  // A BOX is 10 wide, so the one at 40 ends at 50.
  EXPECT_FLOAT_EQ(c.layoutextent.xmax, 50);
  EXPECT_EQ(count(c.oneups), 2);
  EXPECT_EQ(count(c.oneupholes), 2);
  // An outer outline has area 10 x 10 = 100 and a hole 4 x 4 = 16, so the limit of 25 shows that
  // no hole is listed among the one-ups.
  for (const zpathlist* o = c.oneups; o != nullptr; o = o->next) EXPECT_GT(calcchainarea(o->items), 25);
  EXPECT_NE(c.wasteregions, nullptr);
  // No rules of the strip classes: the sheet widened by the layer, no inset.
  EXPECT_GT(c.ruleextent.xmin, c.ruleextent.xmax);
  EXPECT_FLOAT_EQ(c.workextent.xmin, 0);
  EXPECT_FLOAT_EQ(c.workextent.xmax, 100);
  EXPECT_FLOAT_EQ(c.workextent.ymax, 80);
  EXPECT_EQ(c.covermode, 0);
  EXPECT_EQ(c.coverflag, 0u);
  freerubbercontext(&c);
  EXPECT_EQ(c.oneups, nullptr);
  EXPECT_EQ(c.wasteregions, nullptr);
}

TEST_F(RubberContext, StripRulesSetTheRuleExtentAndTheInsetWorkingArea) {
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  strip(5, 15, 90, 15);
  // A stripping tool group of the layer holds no rule of the die.
  zitemtree* tool = addsection(findsection(&doc, doc.rootsection, "STRIP"), "T", 5000, 950);
  // This rule runs from x 1 to 99; if it counted, the rule extent below would be 1 to 99 instead
  // of 5 to 90.
  additemnode(&doc, line(100, 1, 70, 99, 70, 93), tool, nullptr);
  zrubbercontext c;
  initrubbercontext(&doc, nullptr, 0, &c);
  EXPECT_FLOAT_EQ(c.ruleextent.xmin, 5);
  EXPECT_FLOAT_EQ(c.ruleextent.xmax, 90);
  // The area spans rule and one-up together, less 2 on each side: x 5 + 2 = 7 and 90 - 2 = 88, y
  // 15 + 2 = 17 from the rule and 30 - 2 = 28 from the top of the BOX.
  EXPECT_FLOAT_EQ(c.workextent.xmin, 7);
  EXPECT_FLOAT_EQ(c.workextent.xmax, 88);
  EXPECT_FLOAT_EQ(c.workextent.ymin, 17);
  EXPECT_FLOAT_EQ(c.workextent.ymax, 28);
  EXPECT_FLOAT_EQ(c.toolextent.xmin, 5);
  EXPECT_FLOAT_EQ(c.toolextent.ymax, 30);
  freerubbercontext(&c);
}

// One-up BOX at (10, 20): outer 10..20 x 20..30, hole 13..17 x 23..27.
TEST_F(RubberContext, CoverBesideTheOneUpsOnly) {
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  coverpiece(60, 60, 70, 70);
  EXPECT_EQ(rubbercovercoverage(&doc), 1);
  zrubbercontext c;
  initrubbercontext(&doc, nullptr, 0, &c);
  EXPECT_EQ(c.covermode, 1);
  EXPECT_EQ(c.coverflag, 1u);
  EXPECT_FLOAT_EQ(c.coverextent.xmin, 60);
  EXPECT_FLOAT_EQ(c.coverextent.ymax, 70);
  freerubbercontext(&c);
}

TEST_F(RubberContext, CoverOverAOneUpFillingItsExtent) {
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  coverpiece(10, 20, 12, 30);
  EXPECT_EQ(rubbercovercoverage(&doc), 3);
  zrubbercontext c;
  initrubbercontext(&doc, nullptr, 0, &c);
  EXPECT_EQ(c.covermode, 3);
  EXPECT_EQ(c.coverflag, 0u);
  EXPECT_FLOAT_EQ(c.coverextent.xmax, 12);
  freerubbercontext(&c);
}

TEST_F(RubberContext, SmallPieceOverAOneUpBesideALargeOneIsStateTwo) {
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  coverpiece(10, 20, 12, 30);
  // The two pieces span 10..100 by 0..80, of which the piece over the BOX fills only 2 by 10; that
  // piece alone gave 3 in the test before.
  coverpiece(60, 0, 100, 80);
  EXPECT_EQ(rubbercovercoverage(&doc), 2);
  EXPECT_TRUE(msgok());
}

TEST_F(RubberContext, NoCoverAndTheCallersRequest) {
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  EXPECT_EQ(rubbercovercoverage(&doc), 0);
  // The margins 1, 2, 3, 4 go left, right, top and bottom. Around the one-up at 10..20 by 20..30
  // they give 10 - 1 = 9, 20 + 2 = 22, 30 + 3 = 33 and 20 - 4 = 16.
  const zrubbercoverrequest onlayer{2, 0, 1, 2, 3, 4, 1};
  zrubbercontext c;
  initrubbercontext(&doc, &onlayer, 0, &c);
  EXPECT_EQ(c.covermode, 2);
  EXPECT_FLOAT_EQ(c.coverextent.xmin, 9);
  EXPECT_FLOAT_EQ(c.coverextent.xmax, 22);
  EXPECT_FLOAT_EQ(c.coverextent.ymax, 33);
  EXPECT_FLOAT_EQ(c.coverextent.ymin, 16);
  freerubbercontext(&c);
  // Here left, right and top are measured from the sheet, giving 0 - 1, 100 + 2 and 80 + 3, while
  // the bottom is expected at 16 as before.
  const zrubbercoverrequest onsheet{1, 1, 1, 2, 3, 4, 0};
  initrubbercontext(&doc, &onsheet, 0, &c);
  EXPECT_EQ(c.coverflag, 1u);
  EXPECT_FLOAT_EQ(c.coverextent.xmin, -1);
  EXPECT_FLOAT_EQ(c.coverextent.xmax, 102);
  EXPECT_FLOAT_EQ(c.coverextent.ymax, 83);
  EXPECT_FLOAT_EQ(c.coverextent.ymin, 16);
  freerubbercontext(&c);
}

TEST_F(RubberContext, EmptyDocumentGivesEmptyRecord) {
  zrubbercontext c;
  initrubbercontext(&doc, nullptr, 0, &c);
  EXPECT_EQ(c.oneuppresent, 0);
  EXPECT_EQ(c.oneups, nullptr);
  EXPECT_EQ(c.covermode, 0);
  EXPECT_TRUE(msgok());
  freerubbercontext(&c);
}

TEST_F(RubberContext, CongruentOneUpsByDesign) {
  sheet(0, 0, 200, 80);
  oneup("BOX", 10, 20);
  oneup("U", 100, 20);
  oneup("BOX", 40, 20);
  zitemgroup* groups = findcongruentoneups(&doc);
  ASSERT_EQ(countitemgroups(groups), 2);
  int boxes = 0;
  for (const zitemgroup* g = groups; g != nullptr; g = g->next) {
    // Each group keeps its member list in user, and each member's transform carries the group's
    // first one-up onto that member: no shift for the first BOX, 40 - 10 = 30 for the second.
    const auto* members = static_cast<const zitemgroup*>(g->user);
    if (countitemgroups(members) == 2) {
      ++boxes;
      EXPECT_FLOAT_EQ(g->extent.xmin, 10);
      EXPECT_NEAR(members->transform.tx, 0, 1e-4f);
      EXPECT_FLOAT_EQ(members->transform.m11, 1);
      EXPECT_NEAR(members->next->transform.tx, 30, 1e-4f);
    } else {
      EXPECT_EQ(countitemgroups(members), 1);
    }
  }
  EXPECT_EQ(boxes, 1);
  freecongruentoneups(&groups);
  EXPECT_EQ(groups, nullptr);
}

// The chop tool's proposals for the waste between the one-ups, pruned: no
// two left on top of one another, and any two within an inch of each other
// or of a stripping rule only where the first could not be cleared.
TEST_F(RubberContext, PrunedStripRuleProposals) {
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  oneup("BOX", 40, 20);
  oneup("BOX", 70, 20);
  strip(5, 60, 95, 60);
  strip(5, 10, 95, 10, 94);
  zrubbercontext c;
  initrubbercontext(&doc, nullptr, 1, &c);
  EXPECT_TRUE(msgok());
  ASSERT_NE(c.striprules, nullptr);
  // The cuts that run from the outer one-ups' corners off the sheet end 16
  // from their start, marked.
  bool cutback = false;
  for (const zitem* a = c.striprules; a != nullptr; a = a->next) cutback = cutback || asline(a)->bridgeset == 1;
  EXPECT_TRUE(cutback);
  auto mid = [](const zitem* i) {
    const zgeomline& g = asline(i)->geom;
    // A negative radius marks a straight line, whose middle is the mean of its ends. On an arc
    // that mean lies off the curve, so half the sweep is added to the start angle instead.
    if (g.radius < 0) return zcoord_tag{(g.startx + g.endx) / 2, (g.starty + g.endy) / 2};
    const float a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + g.sweep / 2;
    return zcoord_tag{g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)};
  };
  for (const zitem* a = c.striprules; a != nullptr; a = a->next) {
    const zlineitem* la = asline(a);
    const bool offsheet = la->geom.endx < 0.005f || la->geom.endx > 99.995f || la->geom.endy < 0.005f ||
                          la->geom.endy > 79.995f;
    if (la->bridgeset == 1) {
      EXPECT_NEAR(la->geom.length, 16.0f, 1e-3f);
    }
    // A cut that still ends on or beyond the sheet edge must carry the cut-back mark.
    EXPECT_FALSE(offsheet && la->bridgeset == 0);
    // Starting at a->next compares each pair once and never a rule with itself.
    for (const zitem* b = a->next; b != nullptr; b = b->next) {
      const zcoord_tag p = mid(a), q = mid(b);
      const float d = std::hypot(p.x - q.x, p.y - q.y);
      EXPECT_GE(d, 0.025f);
      if (d < 25.4f) {
        EXPECT_TRUE(la->typecode == 98 || asline(b)->typecode == 98);
      }
    }
  }
  freerubbercontext(&c);
  EXPECT_EQ(c.striprules, nullptr);
}

TEST_F(RubberContext, StripAndDieRulesInOrder) {
  sheet(0, 0, 100, 80);
  strip(5, 60, 95, 60);
  strip(5, 50, 95, 50, 94);
  strip(5, 40, 95, 40, 1);
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  additemnode(&doc, line(10, 0, 5, 100, 5, 93), die, nullptr);
  zitem* rules = collectstripdierules(&doc);
  std::vector<float> ys;
  for (const zitem* i = rules; i != nullptr; i = i->next) ys.push_back(asline(i)->geom.starty);
  // The rule of code 1 at y 40 is left out, and the strip rules come before the die rule in the
  // order they were added.
  EXPECT_EQ(ys, (std::vector<float>{60, 50, 5}));
  idelitemlist_impl(&rules);
  zdoc_tag empty{};
  EXPECT_EQ(collectstripdierules(&empty), nullptr);
}

}  // namespace
