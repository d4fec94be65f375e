// Dropout analysis and the pointage checks of a die's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgerules.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/tempoutput.h"
#include "core/model/itemextent.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "tests/core/model/designfixture.h"

namespace {

class Dropouts : public DesignTest {
 protected:
  // Gives the first item of the chain one explicit bridge at its middle.
  static void bridge(zitem* chain, float width) {
    zlineitem* l = asline(chain);
    zbridgedata rec{};
    rec.kind = 3;
    rec.count = 1;
    rec.width = width;
    rec.centres[0] = l->geom.length / 2;
    setitembridges(&rec, l);
    l->bridgekind = 3;
  }
  static int count(const zitem* list) {
    int n = 0;
    for (; list != nullptr; list = list->next) ++n;
    return n;
  }
  struct Found {
    zitem* dropouts = nullptr;
    zitem* single = nullptr;
    zitem* stretches = nullptr;
    ~Found() {
      idelitemlist_impl(&dropouts);
      idelitemlist_impl(&single);
      idelitemlist_impl(&stretches);
    }
  };
};

TEST_F(Dropouts, ClosedRectangleWithoutBridgesIsADropout) {
  zitem* rules = makerectitems(0, 0, 50, 30, 1);
  Found f;
  finddropouts(&doc, rules, &f.dropouts, &f.single, &f.stretches);
  ASSERT_NE(f.dropouts, nullptr);
  EXPECT_NEAR(calcchainarea(f.dropouts) / listlength(f.dropouts), 9.375f, 0.01f);
  for (zitem* i = f.dropouts; i != nullptr; i = i->next) EXPECT_EQ(ashdr(i)->typecode, 101);
  EXPECT_EQ(f.single, nullptr);
  EXPECT_EQ(f.stretches, nullptr);
  idelitemlist_impl(&rules);
}

TEST_F(Dropouts, OneBridgeOnALongBoundaryHoldsASingleBridgeArea) {
  zitem* rules = makerectitems(0, 0, 50, 30, 1);
  bridge(rules, 3);
  Found f;
  finddropouts(&doc, rules, &f.dropouts, &f.single, &f.stretches);
  EXPECT_EQ(f.dropouts, nullptr);
  EXPECT_NE(f.single, nullptr);
  idelitemlist_impl(&rules);
}

TEST_F(Dropouts, BridgesCountOnlyOnRulesAlongTheBoundary) {
  // A bridge on the sheet edge holds nothing: the piece drops out.
  zitem* rules = makerectitems(0, 0, 50, 30, 1);
  ashdr(rules)->typecode = 14;
  bridge(rules, 3);
  Found f;
  finddropouts(&doc, rules, &f.dropouts, &f.single, &f.stretches);
  EXPECT_NE(f.dropouts, nullptr);
  EXPECT_EQ(f.single, nullptr);
  idelitemlist_impl(&rules);
  // A bridged rule crossed by another is cut into pieces along the face;
  // its bridge is still one bridge of the face, not one for each piece.
  rules = makerectitems(0, 0, 50, 30, 1);
  bridge(rules, 3);
  zitem* cross = newlinexy(20, -5, 20, 0);
  ashdr(cross)->typecode = 1;
  cross->next = rules;
  Found g;
  finddropouts(&doc, cross, &g.dropouts, &g.single, &g.stretches);
  EXPECT_EQ(g.dropouts, nullptr);
  EXPECT_NE(g.single, nullptr);
  idelitemlist_impl(&cross);
}

TEST_F(Dropouts, NarrowSingleBridgeGivesAStretch) {
  zitem* rules = makerectitems(0, 0, 20, 10, 1);
  bridge(rules, 1.5f);
  Found f;
  finddropouts(&doc, rules, &f.dropouts, &f.single, &f.stretches);
  EXPECT_EQ(f.dropouts, nullptr);
  EXPECT_EQ(f.single, nullptr);
  ASSERT_NE(f.stretches, nullptr);
  // The highlight round 14 along the bottom, centred on the bridge at x 10.
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  itemlistextent(f.stretches, &e);
  EXPECT_NEAR(e.xmin, 3.0f, 0.2f);
  EXPECT_NEAR(e.xmax, 17.0f, 0.2f);
  idelitemlist_impl(&rules);
  // A wide enough bridge holds the piece.
  rules = makerectitems(0, 0, 20, 10, 1);
  bridge(rules, 2.5f);
  Found g;
  finddropouts(&doc, rules, &g.dropouts, &g.single, &g.stretches);
  EXPECT_EQ(g.dropouts, nullptr);
  EXPECT_EQ(g.stretches, nullptr);
  idelitemlist_impl(&rules);
}

TEST_F(Dropouts, UnbridgedLoopBesideABridgedPieceIsOneDropout) {
  // A well bridged board piece, and beside it a loop of rules without
  // bridges: found once, whether as a face or as a loop of its rules.
  zitem* rules = makerectitems(0, 0, 50, 30, 1);
  for (zitem* i = rules; i != nullptr; i = i->next) bridge(i, 3.5f);
  zitem* last = rules;
  while (last->next != nullptr) last = last->next;
  for (zitem* extra : {line(0, 100, 0, 120, 0, 1), line(0, 120, 0, 120, 20, 1), line(0, 120, 20, 100, 20, 1),
                       line(0, 100, 20, 100, 0.0f, 1)}) {
    last->next = extra;
    last = extra;
  }
  Found f;
  finddropouts(&doc, rules, &f.dropouts, &f.single, &f.stretches);
  ASSERT_NE(f.dropouts, nullptr);
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  itemlistextent(f.dropouts, &e);
  EXPECT_GE(e.xmin, 99.0f);
  EXPECT_EQ(count(f.dropouts), 4);
  EXPECT_EQ(f.single, nullptr);
  EXPECT_EQ(f.stretches, nullptr);
  idelitemlist_impl(&rules);
}

TEST_F(Dropouts, AFaceIsSplitAtANarrowWaist) {
  // Two 30 x 30 squares joined by a neck about 2 wide and 20 long whose
  // sides bend a little at their middles.
  const float pts[][2] = {{0, 0},   {30, 0},  {30, 14}, {40, 13.5f}, {50, 14}, {50, 0},  {80, 0},  {80, 30},
                          {50, 30}, {50, 16}, {40, 16.5f}, {30, 16}, {30, 30}, {0, 30}, {0, 0}};
  zitem* rules = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k + 1 < sizeof pts / sizeof pts[0]; ++k)
    appenditemtail(line(0, pts[k][0], pts[k][1], pts[k + 1][0], pts[k + 1][1], 1), &rules, &tail);
  Found f;
  finddropouts(&doc, rules, &f.dropouts, &f.single, &f.stretches);
  // Two dropouts: the 14 rules and the two lines that close the parts.
  EXPECT_EQ(count(f.dropouts), 16);
  idelitemlist_impl(&rules);
}

TEST_F(Dropouts, ASlotAcrossAPieceSplitsIt) {
  // A 50 x 30 piece with a slot 0.5 wide inside it, its ends 3 from the
  // piece's sides: the slot is no face, and the piece is judged as two.
  zitem* rules = makerectitems(0, 0, 50, 30, 1);
  zitem* last = rules;
  while (last->next != nullptr) last = last->next;
  last->next = makerectitems(3, 15, 47, 15.5f, 1);
  Found f;
  finddropouts(&doc, rules, &f.dropouts, &f.single, &f.stretches);
  ASSERT_NE(f.dropouts, nullptr);
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  itemlistextent(f.dropouts, &e);
  EXPECT_NEAR(e.xmax - e.xmin, 50.0f, 0.01f);
  // More than the piece's four rules: its two halves with their closings.
  EXPECT_GT(count(f.dropouts), 8);
  idelitemlist_impl(&rules);
  // Without the slot the piece is one dropout of its four rules.
  rules = makerectitems(0, 0, 50, 30, 1);
  Found g;
  finddropouts(&doc, rules, &g.dropouts, &g.single, &g.stretches);
  EXPECT_EQ(count(g.dropouts), 4);
  idelitemlist_impl(&rules);
}

TEST_F(Dropouts, ShortChainsAndOpenRulesAreNotJudged) {
  zitem* rules = makerectitems(0, 0, 0.7f, 0.7f, 1);  // perimeter 2.8
  Found f;
  finddropouts(&doc, rules, &f.dropouts, &f.single, &f.stretches);
  EXPECT_EQ(f.dropouts, nullptr);
  idelitemlist_impl(&rules);
  rules = line(0, 0, 0, 40, 0, 1);
  finddropouts(&doc, rules, &f.dropouts, &f.single, &f.stretches);
  EXPECT_EQ(f.dropouts, nullptr);
  idelitemlist_impl(&rules);
}

TEST_F(Dropouts, PointageJointMarks) {
  struct Case {
    int rule;
    int pa, pb;
    float degrees;
    bool mark;
  };
  const Case cases[] = {
      {1, 2, 3, 60, true}, {2, 2, 3, 60, false}, {1, 2, 2, 60, false}, {1, 0, 3, 60, false},
      {2, 2, 3, 20, true}, {1, 2, 3, 150, false},
  };
  for (const Case& c : cases) {
    zlineitem* a = newlinexy(-10, 0, 0, 0);
    const float r = c.degrees * 0.01745329f;
    zlineitem* b = newlinexy(0, 0, 10 * std::cos(r), 10 * std::sin(r));
    a->typecode = b->typecode = static_cast<int16_t>(c.rule);
    a->pointage = static_cast<int16_t>(c.pa);
    b->pointage = static_cast<int16_t>(c.pb);
    zitem* marks = nullptr;
    pointagejointmark(a, b, 1.0f, &marks);
    EXPECT_EQ(marks != nullptr, c.mark) << c.rule << " " << c.degrees;
    if (marks != nullptr) {
      zitem* last = marks;
      while (last->next != nullptr) last = last->next;
      EXPECT_EQ(ashdr(last)->typecode, 100);
    }
    idelitemlist_impl(&marks);
    zitem* ia = a;
    zitem* ib = b;
    ideleteitem_impl(&ia);
    ideleteitem_impl(&ib);
  }
}

// A chain counts by its first item: a chain that starts at pointage 2 and
// ends in a piece of pointage 3 still differs from a chain of pointage 3.
TEST_F(Dropouts, JointMarkComparesTheChainsFirstItems) {
  for (const int lastpointage : {3, 2}) {
    zlineitem* a1 = newlinexy(-20, 0, -10, 0);
    zlineitem* a2 = newlinexy(-10, 0, 0, 0);
    zlineitem* b = newlinexy(0, 0, 10, 0);
    a1->typecode = a2->typecode = b->typecode = 1;
    a1->pointage = 2;
    a2->pointage = static_cast<int16_t>(lastpointage);
    b->pointage = 3;
    a1->next = a2;
    zitem* marks = nullptr;
    pointagejointmark(a1, b, 1.0f, &marks);
    EXPECT_NE(marks, nullptr) << lastpointage;
    idelitemlist_impl(&marks);
    zitem* ia = a1;
    zitem* ib = b;
    idelitemlist_impl(&ia);
    ideleteitem_impl(&ib);
  }
}

TEST_F(Dropouts, CheckOfTheOneUpLayer) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  int n = 100;
  for (zitem* i = makerectitems(0, 0, 50, 30, 1); i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    ashdr(i)->itemnum = static_cast<uint16_t>(n);
    asline(i)->pointage = n == 100 ? 0 : 2;
    n += 10;
    additemnode(&doc, i, l1, nullptr);
    i = next;
  }
  zseldata all{};
  iinitseldata_impl(&all);
  zlaserprocesserrors report{};
  for (int mode : {2, 0}) {
    initlaserprocesserrors(&report);
    checkdropouts(&doc, &view, &all, mode, false, &report);
    std::vector<int> codes;
    for (int k = 0; k < laserreportcount(&report); ++k) codes.push_back(laserreportcode(&report, k));
    if (mode == 2) EXPECT_EQ(codes, (std::vector<int>{18, 38}));
    else EXPECT_EQ(codes, (std::vector<int>{38}));
    freelaserprocesserrors(&report);
  }
  // A filter that passes neither "L1" nor "RULEPATH" checks nothing.
  appendselrange(&all, SELK_ITEMS, 500, 500);
  initlaserprocesserrors(&report);
  checkdropouts(&doc, &view, &all, 2, false, &report);
  EXPECT_EQ(laserreportcount(&report), 0);
  freelaserprocesserrors(&report);
  idelseldata_impl(&all);
}

// A curved rule is checked like any other: as the lines and arcs that
// follow it.
TEST_F(Dropouts, CurvedRuleOfPointageZeroIsFound) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  zitem* curve = nullptr;
  allocitem(&curve, ITEM_BEZIER);
  zbezieritem* z = asbezier(curve);
  z->typecode = 1;
  z->pointage = 0;
  z->itemnum = 100;
  z->p[0] = {0, 0};
  z->p[1] = {3, 4};
  z->p[2] = {7, 4};
  z->p[3] = {10, 0};
  additemnode(&doc, curve, l1, nullptr);
  zitem* straight = line(110, 20, 0, 30, 0, 1);
  asline(straight)->pointage = 2;
  additemnode(&doc, straight, l1, nullptr);
  zseldata all{};
  iinitseldata_impl(&all);
  zitem* marks = nullptr;
  zitem* zeros = igetpointage0lines_impl(&doc, &view, &all, &marks);
  ASSERT_NE(zeros, nullptr);
  for (zitem* i = zeros; i != nullptr; i = i->next) {
    EXPECT_EQ(i->type, ITEM_LINE);
    EXPECT_EQ(ashdr(i)->typecode, 100);
    EXPECT_LE(asline(i)->geom.startx, 10.01f);  // the straight rule has a pointage
  }
  idelitemlist_impl(&zeros);
  idelitemlist_impl(&marks);
  idelseldata_impl(&all);
}

}  // namespace
