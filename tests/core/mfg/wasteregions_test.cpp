// Waste regions of a layout: the sheet minus the one-ups, reached by
// keyhole cuts, split along strip lines that run from a one-up, and the
// kinds the classification gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/chainhelpers.h"
#include "core/lang/varstore.h"
#include "core/mfg/chop.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/chopbridges.h"
#include "core/mfg/stripgrid.h"
#include "core/mfg/cornercuts.h"
#include "core/mfg/wastechop.h"
#include "combrings.h"
#include "wastefixture.h"

namespace {

// Regions of the chop distance mode without bands: no code is left.
zpathlist* regions(zdoc_tag* doc) { return getwasteregions(doc, 1, -1); }

std::vector<const zitem*> itemsofrule(const zpathlist* list, int16_t rule) {
  std::vector<const zitem*> out;
  for (const zpathlist* r = list; r != nullptr; r = r->next)
    for (const zitem* i = r->items; i != nullptr; i = i->next)
      if (asline(i)->typecode == rule) out.push_back(i);
  return out;
}

class WasteRegions : public WasteLayout {};

TEST_F(WasteRegions, NoSheetNoListNoOneUpsTheSheet) {
  EXPECT_EQ(regions(&doc), nullptr);
  EXPECT_TRUE(msgok());
  sheet(0, 0, 100, 50);
  deletedocsection(&doc, ":L1");
  EXPECT_EQ(regions(&doc), nullptr);  // no one-up layer
  l1 = addsection(doc.rootsection, "L1", 100);
  zpathlist* list = regions(&doc);
  ASSERT_EQ(count(list), 1);
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(area(list), 5000, 0.1);
  EXPECT_EQ(countlist(list->items), 4);
  EXPECT_EQ(itemsofrule(list, 14).size(), 4u);
  expectsound(list);
  EXPECT_EQ(list->kind, WASTE_CLASSB);  // an edge on the front side
  freepathlist(&list);
  EXPECT_EQ(list, nullptr);
}

TEST_F(WasteRegions, UsableAreaReachingTheBorderPushesItOut) {
  sheet(0, 0, 100, 50);
  zitemtree* s = sec(":SHEET");
  zitemtree* u = addsection(s, "USABLE", 900);
  additemnode(&doc, line(100, 0, 10, 100, 10), u, nullptr);
  additemnode(&doc, line(200, 100, 10, 100, 40), u, nullptr);
  zsize_tag r;
  ASSERT_EQ(getsheetrect(&doc, &r), 1);
  EXPECT_FLOAT_EQ(r.xmin, -1);
  EXPECT_FLOAT_EQ(r.xmax, 101);
  EXPECT_FLOAT_EQ(r.ymin, 0);
  EXPECT_FLOAT_EQ(r.ymax, 50);
  zpathlist* list = regions(&doc);
  ASSERT_EQ(count(list), 1);
  EXPECT_NEAR(area(list), 102 * 50, 0.1);
  freepathlist(&list);
}

TEST_F(WasteRegions, TwoOneUpsSideBySide) {
  sheet(0, 0, 100, 50);
  oneup("BOX", 10, 20);
  oneup("BOX", 40, 20);
  zpathlist* list = regions(&doc);
  // The waste round the one-ups and the two holes inside them.
  ASSERT_EQ(count(list), 3);
  expectsound(list);
  EXPECT_NEAR(area(list), 5000 - 200, 0.1);
  EXPECT_EQ(list->next->kind, WASTE_CLASSA);
  EXPECT_NEAR(area(list->next), 16, 0.01);
  // Two keyhole cuts at mid height, each walked both ways: the right one
  // runs to the sheet side, the left one ends on the right one-up.
  std::vector<const zitem*> cuts = itemsofrule(list, 99);
  ASSERT_EQ(cuts.size(), 4u);
  int toside = 0, toright = 0;
  for (const zitem* c : cuts) {
    const zgeomline& g = asline(c)->geom;
    EXPECT_NEAR(g.starty, 25, 1e-3);
    const float a = std::min(g.startx, g.endx), b = std::max(g.startx, g.endx);
    if (std::fabs(a - 50) < 1e-3 && std::fabs(b - 100) < 1e-3) ++toside;
    if (std::fabs(a - 20) < 1e-3 && std::fabs(b - 40) < 1e-3) ++toright;
  }
  EXPECT_EQ(toside, 2);
  EXPECT_EQ(toright, 2);
  freepathlist(&list);
}

TEST_F(WasteRegions, StripLineBesideTheKeyholeRayIsTheCut) {
  // The ray from the one-up's right side runs 0.05 below a strip line from
  // that side to the sheet border: the strip line is the keyhole, walked
  // both ways, and no auxiliary cut is left in the boundary.
  sheet(0, 0, 100, 50);
  oneup("BOX", 40, 20);
  strip(50, 25.05f, 100, 25.05f);
  zpathlist* list = regions(&doc);
  ASSERT_EQ(count(list), 2);
  expectsound(list);
  EXPECT_NEAR(area(list), 5000 - 100, 0.1);
  EXPECT_TRUE(itemsofrule(list, 99).empty());
  EXPECT_EQ(itemsofrule(list, 93).size(), 2u);
  freepathlist(&list);
}

TEST_F(WasteRegions, HolesSplitAlongStripLinesInTheChopModes) {
  sheet(0, 0, 100, 50);
  oneup("BOX", 40, 20);
  strip(45, 22, 45, 28);  // across the hole 43..47 x 23..27
  for (int mode : {1, 2, 6, 3, 4}) {
    SCOPED_TRACE(mode);
    zpathlist* list = getwasteregions(&doc, mode, -1);
    clearmsg();
    std::vector<float> holes;
    for (zpathlist* r = list; r != nullptr; r = r->next)
      if (area(r) < 20) {
        holes.push_back(area(r));
        EXPECT_EQ(r->kind, WASTE_CLASSA);
      }
    expectsound(list);
    if (mode == 3 || mode == 4) {
      ASSERT_EQ(holes.size(), 1u);
      EXPECT_NEAR(holes[0], 16, 0.01);
    } else {
      ASSERT_EQ(holes.size(), 2u);
      EXPECT_NEAR(holes[0], 8, 0.01);
      EXPECT_NEAR(holes[1], 8, 0.01);
    }
    freepathlist(&list);
  }
}

TEST_F(WasteRegions, StripLinesThatSplitAndThoseIgnored) {
  struct row {
    const char* what;
    float x0, y0, x1, y1;
    int regions;  // without the hole
  };
  const row rows[] = {
      {"border to border touching no one-up", 80, 0, 80, 50, 1},
      {"one-up to border", 45, 30, 45, 50, 1},   // a keyhole: the region stays one
      {"stops 10 short, pointing at it", 45, 30, 45, 40, 1},
      {"stops 25 short", 45, 30, 45, 25, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    freedoc(&doc);
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    l1 = strips = nullptr;
    sheet(0, 0, 100, 50);
    oneup("BOX", 40, 20);
    strip(r.x0, r.y0, r.x1, r.y1);
    zpathlist* list = regions(&doc);
    ASSERT_EQ(count(list), r.regions + 1);
    expectsound(list);
    freepathlist(&list);
  }
}

TEST_F(WasteRegions, StretchedStripLineSplitsTheWaste) {
  sheet(0, 0, 100, 50);
  oneup("BOX", 40, 20);
  // Up from the one-up, 10 short of the top; down to the bottom border.
  strip(45, 30, 45, 40);
  strip(45, 20, 45, 0);
  zpathlist* list = regions(&doc);
  ASSERT_EQ(count(list), 3);
  expectsound(list);
  EXPECT_NEAR(area(list), 45 * 50 - 50, 0.1);
  EXPECT_NEAR(area(list->next), 55 * 50 - 50, 0.1);
  // Two edge regions on the front side, alike; both halves of each strip.
  EXPECT_EQ(list->kind, WASTE_CLASSB);
  EXPECT_EQ(list->next->kind, WASTE_CLASSB);
  EXPECT_EQ(itemsofrule(list, 93).size(), 4u);
  EXPECT_TRUE(itemsofrule(list, 99).empty());
  freepathlist(&list);

  // 25 short: not stretched, the line hangs and splits nothing.
  strips = nullptr;
  deletedocsection(&doc, ":STRIP");
  strip(45, 30, 45, 25 + 0);
  strip(45, 20, 45, 0);
  list = regions(&doc);
  EXPECT_EQ(count(list), 2);
  freepathlist(&list);
}

TEST_F(WasteRegions, PocketOfOneOneUpAndTheAlternatingClasses) {
  sheet(0, 0, 100, 60);
  oneup("U", 35, 15);
  // The notch closed across its mouth: a pocket of the one-up.
  strip(45, 45, 55, 45);
  zpathlist* list = regions(&doc);
  ASSERT_EQ(count(list), 2);
  expectsound(list);
  int pockets = 0;
  for (zpathlist* r = list; r != nullptr; r = r->next)
    if (std::fabs(area(r) - 200) < 0.1) {
      ++pockets;
      EXPECT_EQ(r->kind, WASTE_CLASSA);
    } else {
      EXPECT_EQ(r->kind, WASTE_CLASSB);
    }
  EXPECT_EQ(pockets, 1);
  freepathlist(&list);
}

TEST_F(WasteRegions, AcrossAStripLineTheOtherClass) {
  sheet(0, 0, 100, 50);
  oneup("BOX", 30, 20);
  oneup("BOX", 50, 20);
  strip(40, 30, 50, 30);
  strip(40, 20, 50, 20);
  zpathlist* list = regions(&doc);
  ASSERT_EQ(count(list), 4);  // with the two holes
  expectsound(list);
  EXPECT_EQ(list->kind, WASTE_CLASSB);
  EXPECT_NEAR(area(list->next), 100, 0.01);
  EXPECT_EQ(list->next->kind, WASTE_CLASSA);
  freepathlist(&list);
}

TEST_F(WasteRegions, ConflictingClassesMakeACorridor) {
  sheet(0, 0, 100, 50);
  oneup("BOX", 30, 20);
  oneup("BOX", 50, 20);
  // The gap between the one-ups in two halves, each across a strip line
  // from the edge region and from the other: one is demanded both classes,
  // and its neighbour becomes the corridor beside it.
  strip(40, 30, 50, 30);
  strip(40, 25, 50, 25);
  strip(40, 20, 50, 20);
  zpathlist* list = regions(&doc);
  int conflicts = 0, corridors = 0;
  for (zpathlist* r = list; r != nullptr; r = r->next) {
    if (std::fabs(area(r) - 50) > 0.01) continue;
    if (r->kind == WASTE_CONFLICT) ++conflicts;
    if (r->kind == WASTE_CORRIDOR) ++corridors;
  }
  EXPECT_EQ(conflicts, 1);
  EXPECT_EQ(corridors, 1);
  freepathlist(&list);
}

TEST_F(WasteRegions, FemaleLoopCoveringSixtyPercent) {
  sheet(0, 0, 100, 100);
  for (float top : {68.0f, 70.0f}) {
    SCOPED_TRACE(top);
    deletedocsection(&doc, ":FSTRIP");
    zitemtree* f = addsection(doc.rootsection, "FSTRIP", 400);
    const float c[5][2] = {{-1, -1}, {101, -1}, {101, top}, {-1, top}, {-1, -1}};
    for (int k = 0; k < 4; ++k)
      additemnode(&doc, line(100 + 10 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], 176), f, nullptr);
    clearmsg();
    zpathlist* list = regions(&doc);
    ASSERT_EQ(count(list), 1);
    EXPECT_EQ(list->kind, top == 70 ? WASTE_FEMALE : WASTE_CLASSB);
    freepathlist(&list);
  }
}

// The female board's outlines are formed into loops as a whole: a spur
// off a corner of a hole outline does not keep the hole from closing, and
// a closed outline of the other board rule is no hole.
TEST_F(WasteRegions, FemaleLoopsFormedFromTheBoardOutlines) {
  sheet(0, 0, 100, 100);
  struct row {
    int16_t rule;
    int32_t kind;
  };
  for (const row r : {row{176, WASTE_FEMALE}, row{175, WASTE_CLASSB}}) {
    SCOPED_TRACE(r.rule);
    deletedocsection(&doc, ":FSTRIP");
    zitemtree* f = addsection(doc.rootsection, "FSTRIP", 400);
    const float c[5][2] = {{-1, -1}, {101, -1}, {101, 80}, {-1, 80}, {-1, -1}};
    for (int k = 0; k < 4; ++k)
      additemnode(&doc, line(100 + 10 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], r.rule), f, nullptr);
    additemnode(&doc, line(105, 101, -1, 101, -20, r.rule), f, nullptr);
    clearmsg();
    zpathlist* list = regions(&doc);
    ASSERT_EQ(count(list), 1);
    EXPECT_EQ(list->kind, r.kind);
    freepathlist(&list);
  }
}

// A region bounded by an arc holds the male rule that lies under the arc,
// not only what lies inside the arc's chord.
TEST_F(WasteRegions, MaleRuleUnderAnArcOfTheBoundary) {
  zitemtree* m = addsection(doc.rootsection, "MSTRIP", 500);
  struct row {
    float x0, y0, x1, y1;
    bool male;
  };
  for (const row r : {row{48, 30, 52, 30, true}, row{1, 40, 3, 40, false}, row{40, 60, 60, 60, false}}) {
    SCOPED_TRACE(r.x0);
    zitem* rule = line(100, r.x0, r.y0, r.x1, r.y1, 180);
    additemnode(&doc, rule, m, nullptr);
    zpathlist* region = newpathnode();
    // Half a disc: the diameter along y = 0, the arc over the top.
    zitem* arc = line(0, 100, 0, 0, 0, 14);
    zgeomline& g = asline(arc)->geom;
    g.centrex = 50;
    g.centrey = 0;
    g.radius = 50;
    g.sweep = 3.1415927f;
    g.length = 50 * 3.1415927f;
    region->items = line(0, 0, 0, 100, 0, 14);
    region->items->next = arc;
    itemlistextent(region->items, &region->extent);
    markmaleregion(&doc, region);
    EXPECT_EQ(region->kind == WASTE_MALE, r.male);
    freepathnode(&region);
    deleteitembynum(m, 100);
  }
}

TEST_F(WasteRegions, MaleRulesAndBackEdges) {
  sheet(0, 0, 100, 50);
  oneup("BOX", 40, 20);
  // Strips from the one-up to the left and right borders: a lower and an
  // upper edge region.
  strip(40, 25, 0, 25);
  strip(50, 25, 100, 25);
  zpathlist* list = regions(&doc);
  ASSERT_EQ(count(list), 3);
  int front = 0, back = 0;
  for (zpathlist* r = list; r != nullptr; r = r->next) {
    if (r->kind == WASTE_CLASSB) ++front;
    if (r->kind == WASTE_BACKEDGE) ++back;
  }
  EXPECT_EQ(front, 1);
  EXPECT_EQ(back, 1);
  freepathlist(&list);
  // A male stripping rule in the upper region: it is kind 4, the other
  // edge keeps 5.
  zitemtree* m = addsection(doc.rootsection, "MSTRIP", 500);
  additemnode(&doc, line(100, 10, 40, 20, 40, 180), m, nullptr);
  list = regions(&doc);
  ASSERT_EQ(count(list), 3);
  int male = 0;
  front = 0;
  for (zpathlist* r = list; r != nullptr; r = r->next) {
    if (r->kind == WASTE_MALE) ++male;
    if (r->kind == WASTE_CLASSB) ++front;
  }
  EXPECT_EQ(male, 1);
  EXPECT_EQ(front, 1);
  freepathlist(&list);
}

TEST_F(WasteRegions, EveryModeLeavesNoCode) {
  sheet(0, 0, 100, 50);
  for (int mode : {0, 1, 4, 5}) {
    clearmsg();
    zpathlist* list = getwasteregions(&doc, mode, mode == 0 ? -1.0f : 2.0f);
    EXPECT_TRUE(msgok()) << mode;
    EXPECT_EQ(count(list), 1);
    freepathlist(&list);
  }
  clearmsg();
}

TEST_F(WasteRegions, TheViewKeepsTheWasteOfALayoutOnly) {
  sheet(0, 0, 100, 50);
  oneup("BOX", 10, 20);
  doc.docmode = 1;
  EXPECT_EQ(refreshviewwaste(&doc, &view), 0);
  EXPECT_EQ(view.wasteregions, nullptr);
  doc.docmode = 3;
  EXPECT_EQ(refreshviewwaste(&doc, &view), 1);
  EXPECT_GE(count(view.wasteregions), 2);
  clearmsg();  // the male cells of mode 0 are still to come
  // Made again, not added to; a design empties it.
  const int before = count(view.wasteregions);
  refreshviewwaste(&doc, &view);
  EXPECT_EQ(count(view.wasteregions), before);
  clearmsg();
  doc.docmode = 1;
  EXPECT_EQ(refreshviewwaste(&doc, &view), 0);
  EXPECT_EQ(view.wasteregions, nullptr);
}

TEST_F(WasteRegions, DamagedLayoutsGiveRegionsOrNothing) {
  sheet(0, 0, 100, 50);
  oneup("BOX", -5, 20);        // over the border
  oneup("BOX", 300, 20);       // off the sheet
  oneup("BOX", 60, 20);
  oneup("BOX", 65, 22);        // overlapping
  strip(20, 10, 20, 10);       // zero length
  strip(70, 30, 70, 50);
  strip(70, 30, 70, 50);       // doubled
  strip(NAN, 0, 5, 5);
  strip(1e30f, 0, 5, 5);
  zpathlist* list = regions(&doc);
  EXPECT_GE(count(list), 1);
  expectsound(list);
  freepathlist(&list);
  EXPECT_EQ(livepathnodes(), 0);
  EXPECT_EQ(livepathpieces(), 0);
}

TEST_F(WasteRegions, RandomLayoutsInEveryMode) {
  std::mt19937 rng(101);
  std::uniform_real_distribution<float> pos(-20, 220);
  for (int round = 0; round < 6; ++round) {
    freedoc(&doc);
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    l1 = strips = nullptr;
    oneups = stripnum = 0;
    sheet(0, 0, 200, 150);
    for (int k = 0; k < 12; ++k) oneup(k % 3 == 0 ? "U" : "BOX", pos(rng), pos(rng) * 0.7f);
    for (int k = 0; k < 8; ++k) strip(pos(rng), pos(rng) * 0.7f, pos(rng), pos(rng) * 0.7f);
    for (int run = 0; run < 14; ++run) {
      const int mode = run % 7;
      clearmsg();
      zpathlist* list = getwasteregions(&doc, mode, run < 7 ? -1.0f : (mode == 5 ? 6.0f : 0.0f));
      expectsound(list);
      freepathlist(&list);
      EXPECT_EQ(livepathnodes(), 0);
      EXPECT_EQ(livepathpieces(), 0);
    }
    // The chop stages over the same waste.
    clearmsg();
    zchopparams params;
    initchopparams(25.4f, &params);
    zpathlist* list = getwasteregions(&doc, 1, -1);
    const float box[4] = {0, 200, 0, 150};
    zitemgroup* cuts = chopwasteregions(&doc, params, box, &list);
    mergesmallpieces(params, &list, &cuts);
    cutnecks(&doc, params, box, &list, &cuts);
    orderregions(&list);
    zitemgroup* grid = buildstripgrid(&doc, params, box, list);
    splitpathsatcrossings(cuts, grid);
    splitpathsatcrossings(grid, grid);
    appenditemgroup(grid, &cuts);
    setchopbridges(&doc, params, cuts);
    addchophooks(&doc, params, cuts);
    for (zitemgroup* g = cuts; g != nullptr; g = g->next) EXPECT_NE(g->items, nullptr);
    freeitemgroups(cuts);
    freepathlist(&list);
    EXPECT_EQ(livepathnodes(), 0);
    EXPECT_EQ(exec("CHOP"), "      ");
    EXPECT_EQ(livepathnodes(), 0);
    EXPECT_EQ(livepathpieces(), 0);
    EXPECT_NE(findsection(&doc, doc.rootsection, "STRIP:CHOP"), nullptr);
  }
  clearmsg();
}

}  // namespace

namespace {

// The edge bands: the notch of a "U" one-up, 10 wide, opens into the edge
// waste; an opening by a band offset over half of that cuts it off across
// its mouth with one band edge.
class EdgeBands : public WasteLayout {
 protected:
  void SetUp() override {
    WasteLayout::SetUp();
    doc.unitscale = 1;
    sheet(0, 0, 200, 120);
    oneup("U", 50, 40);
  }
  static const zpathlist* cutoff(const zpathlist* list) {
    for (; list != nullptr; list = list->next)
      if (list->mark == 1) return list;
    return nullptr;
  }
};

TEST_F(EdgeBands, NotchCutOffByTheBandOfTheGap) {
  zpathlist* list = getwasteregions(&doc, 1, 12);
  EXPECT_TRUE(msgok());
  expectsound(list);
  ASSERT_EQ(count(list), 2);
  const zpathlist* notch = cutoff(list);
  ASSERT_NE(notch, nullptr);
  EXPECT_EQ(notch->kind, WASTE_CLASSB);
  EXPECT_EQ(list->mark, 2);
  int edges = 0;
  for (const zitem* i = notch->items; i != nullptr; i = i->next)
    if (ashdr(const_cast<zitem*>(i))->typecode == 101) {
      ++edges;
      EXPECT_NEAR(itemlength(i), 10, 0.05);
    }
  EXPECT_EQ(edges, 1);
  EXPECT_NEAR(notch->extent.xmin, 60, 0.01);
  EXPECT_NEAR(notch->extent.xmax, 70, 0.01);
  EXPECT_NEAR(notch->extent.ymax, 70, 0.15);
  freepathlist(&list);
  EXPECT_EQ(livepathnodes(), 0);
}

// Shrunk by the band offset, the chamber behind the neck keeps only a
// small island of the opening: it goes, so neck and chamber are cut off
// together as one piece by a single band edge across the neck's mouth.
class EdgeBandsChamber : public WasteLayout {};

TEST_F(EdgeBandsChamber, SmallIslandOfTheOpeningIsNoOpeningOfItsOwn) {
  doc.unitscale = 1;
  sheet(0, 0, 200, 120);
  oneup("BULB", 50, 40);
  zpathlist* list = getwasteregions(&doc, 1, 8);
  EXPECT_TRUE(msgok());
  expectsound(list);
  ASSERT_EQ(count(list), 2);
  const zpathlist* piece = list->next;
  EXPECT_EQ(piece->mark, 1);
  EXPECT_NEAR(piece->extent.xmin, 73, 0.05);
  EXPECT_NEAR(piece->extent.xmax, 87, 0.05);
  EXPECT_NEAR(piece->extent.ymin, 66, 0.05);
  EXPECT_NEAR(std::fabs(area(piece)), 196 + 6 * 10, 2);
  int edges = 0;
  for (const zitem* i = piece->items; i != nullptr; i = i->next)
    if (ashdr(const_cast<zitem*>(i))->typecode == 101) ++edges;
  EXPECT_EQ(edges, 1);
  freepathlist(&list);
  EXPECT_EQ(livepathnodes(), 0);
}

TEST_F(EdgeBands, WidthFromTheGapElseTheSlotAndGlueOffset) {
  for (const char* r : {"MSTRP."}) definevarbyname(&doc, r);
  setrealvarbyname(&doc, "MSTRP.SLOTW", 12);
  const struct {
    float gap;
    float slot;
    int regions;
  } cases[] = {
      {8, 12, 1},   // a positive gap: the slot width does not count
      {12, 0, 2},
      {2, 0, 1},    // no minimum offset of 4 with a gap
      {0, 12, 2},   // the slot width
      {0, 2, 1},    // offset raised to 4: still under half the notch
      {0, 7, 2},    // 3.5 + the glue offset 1.5
  };
  for (const auto& c : cases) {
    setrealvarbyname(&doc, "MSTRP.SLOTW", c.slot);
    setrealvarbyname(&doc, "MSTRP.GLOFF", c.slot == 7 ? 1.5f : 0);
    zpathlist* list = getwasteregions(&doc, 1, c.gap);
    EXPECT_EQ(count(list), c.regions) << c.gap << " " << c.slot;
    expectsound(list);
    freepathlist(&list);
  }
}

TEST_F(EdgeBands, NotchIsTheThinRegionOfTheChop) {
  zchopparams p;
  initchopparams(25.4f, &p);
  findthinregions(&doc, &p);
  ASSERT_EQ(count(p.thin), 1);
  EXPECT_NEAR(p.thin->extent.xmin, 60, 0.01);
  zpathlist* piece = newpathnode();
  const float c[4][2] = {{61, 51}, {69, 51}, {69, 56}, {61, 56}};
  for (int k = 0; k < 4; ++k) appenditem(&piece->items, line(0, c[k][0], c[k][1], c[(k + 1) % 4][0], c[(k + 1) % 4][1]));
  itemlistextent(piece->items, &piece->extent);
  EXPECT_TRUE(pieceinthinregion(p, p.thin));
  EXPECT_FALSE(pieceinthinregion(p, piece));  // the thin region's inside point is not in it
  zitem* cut = line(0, 62, 52, 68, 52, 96);
  EXPECT_TRUE(cutinthinregion(p, cut));
  asline(cut)->geom.starty = asline(cut)->geom.endy = 90;
  EXPECT_FALSE(cutinthinregion(p, cut));
  ideleteitem_impl(&cut);
  freepathlist(&piece);
  freechopparams(&p);
}


// A band chain across a channel 10 wide (x 50 to 60, open below into a
// body strip, its right wall running on further down) becomes one straight line from one end square across to the
// far wall; an end near a corner of its wall starts from the corner; ends
// more than half the width off, or a line that would leave the region,
// leave the chain as it was.
TEST_F(EdgeBands, BandEndsJoinedStraightAcross) {
  zpathlist* region = newpathnode();
  const float c[8][2] = {{0, 0}, {100, 0}, {100, 5}, {60, 5}, {60, 40}, {50, 40}, {50, 10}, {0, 10}};
  for (int k = 0; k < 8; ++k) appenditem(&region->items, line(0, c[k][0], c[k][1], c[(k + 1) % 8][0], c[(k + 1) % 8][1]));
  itemlistextent(region->items, &region->extent);
  const struct {
    float sx, sy, ex, ey, width;
    int items;
    float x0, y0, x1, y1;
  } cases[] = {
      {50, 21, 60, 19, 8, 1, 50, 21, 60, 21},    // square across from the start
      {50, 11, 60, 14, 10, 1, 50, 10, 60, 10},   // the start snaps to the corner
      {50, 30, 60, 20, 8, 2, 0, 0, 0, 0},        // the square ends lie over 4 off
  };
  for (const auto& t : cases) {
    zitemgroup* g = allocitemgroup();
    const float mx = (t.sx + t.ex) / 2, my = (t.sy + t.ey) / 2 + 1;
    appenditem(&g->items, line(0, t.sx, t.sy, mx, my, 101));
    appenditem(&g->items, line(0, mx, my, t.ex, t.ey, 101));
    itemlistextent(g->items, &g->extent);
    connectbandends(g, region, t.width);
    ASSERT_EQ(countlist(g->items), t.items) << t.sx << " " << t.sy;
    if (t.items == 1) {
      const zgeomline& l = asline(g->items)->geom;
      EXPECT_NEAR(l.startx, t.x0, 1e-3);
      EXPECT_NEAR(l.starty, t.y0, 1e-3);
      EXPECT_NEAR(l.endx, t.x1, 1e-3);
      EXPECT_NEAR(l.endy, t.y1, 1e-3);
      EXPECT_EQ(asline(g->items)->typecode, 101);
    }
    freeitemgroups(g);
  }
  freepathnode(&region);
}

TEST_F(EdgeBands, NestedChainCutsFirst) {
  zpathlist* region = newpathnode();
  const float c[4][2] = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
  for (int k = 0; k < 4; ++k) appenditem(&region->items, line(0, c[k][0], c[k][1], c[(k + 1) % 4][0], c[(k + 1) % 4][1]));
  itemlistextent(region->items, &region->extent);
  zitemgroup* chains = nullptr;
  for (const auto& pts : {std::vector<std::pair<float, float>>{{10, 0}, {10, 30}, {40, 30}, {40, 0}},
                          std::vector<std::pair<float, float>>{{20, 0}, {20, 10}, {30, 10}, {30, 0}}}) {
    zitemgroup* g = allocitemgroup();
    for (size_t k = 0; k + 1 < pts.size(); ++k)
      appenditem(&g->items, line(0, pts[k].first, pts[k].second, pts[k + 1].first, pts[k + 1].second, 101));
    itemlistextent(g->items, &g->extent);
    appenditemgroup(g, &chains);
  }
  zpathlist* added = nullptr;
  cutregionbychains(&doc, &chains, region, &added);
  EXPECT_EQ(chains, nullptr);
  ASSERT_EQ(count(added), 2);
  EXPECT_NEAR(area(added), 100, 0.01);
  EXPECT_NEAR(area(added->next), 800, 0.01);
  EXPECT_NEAR(area(region), 4100, 0.01);
  EXPECT_EQ(added->kind, WASTE_CLASSB);
  freepathlist(&added);
  // With the female board's fixed die round the left half only, a piece
  // cut off outside it is covered by a female loop.
  zitemtree* fixed = addsection(addsection(addsection(addsection(doc.rootsection, "FSTRIP", 400), "STRIPOUT", 100), "DIE", 100), "FIXED", 100);
  const float d[4][2] = {{-5, -5}, {60, -5}, {60, 60}, {-5, 60}};
  for (int k = 0; k < 4; ++k) additemnode(&doc, line(100 + 10 * k, d[k][0], d[k][1], d[(k + 1) % 4][0], d[(k + 1) % 4][1], 175), fixed, nullptr);
  for (float x : {45.0f, 70.0f}) {
    zitemgroup* g = allocitemgroup();
    appenditem(&g->items, line(0, x, 0, x, 20, 101));
    appenditem(&g->items, line(0, x, 20, x + 10, 20, 101));
    appenditem(&g->items, line(0, x + 10, 20, x + 10, 0, 101));
    itemlistextent(g->items, &g->extent);
    appenditemgroup(g, &chains);
  }
  cutregionbychains(&doc, &chains, region, &added);
  ASSERT_EQ(count(added), 2);
  EXPECT_EQ(added->kind, WASTE_CLASSB);          // inside the die
  EXPECT_EQ(added->next->kind, WASTE_FEMALE);    // outside it
  freepathlist(&added);
  freepathnode(&region);
}


TEST_F(EdgeBands, OverlappingStripLinesCutAsOneChain) {
  // Neither line reaches across the region alone; over one another they
  // do, and the band cut follows them once. A line drawn twice cuts once.
  strip(150, 0, 150, 70, 96);
  strip(150, 50, 150, 120, 96);
  strip(180, 0, 180, 120, 96);
  strip(180, 0, 180, 120, 96);
  zpathlist* list = getwasteregions(&doc, 1, 12);
  EXPECT_TRUE(msgok());
  expectsound(list);
  ASSERT_EQ(count(list), 3);
  // The pieces off the region end on the strip lines, across the sheet.
  bool at150 = false, at180 = false;
  for (const zpathlist* r = list->next; r != nullptr; r = r->next) {
    EXPECT_EQ(r->mark, 1);
    EXPECT_NEAR(r->extent.ymin, 0, 0.01);
    EXPECT_NEAR(r->extent.ymax, 120, 0.01);
    at150 = at150 || std::fabs(r->extent.xmax - 150) < 0.01f;
    at180 = at180 || (std::fabs(r->extent.xmin - 150) < 0.01f && std::fabs(r->extent.xmax - 180) < 0.01f);
  }
  EXPECT_TRUE(at150);
  EXPECT_TRUE(at180);
  freepathlist(&list);
  EXPECT_EQ(livepathnodes(), 0);
}

// The male stripping board's mode from the edge type, truncated: 3 up to
// 1.9, else 2; a type that is not there counts as 0 and leaves no code.
TEST_F(EdgeBands, MaleStripModeFromTheTruncatedEdgeType) {
  clearmsg();
  EXPECT_EQ(malestripmode(&doc), 3);
  EXPECT_TRUE(msgok());
  for (const char* g : {"MSTRP.", "MSTRP.AUTO.", "MSTRP.AUTO.EXT."}) definevarbyname(&doc, g);
  for (const auto& [type, mode] : {std::pair{1.9f, 3}, {2.0f, 2}, {-3.0f, 3}, {7.5f, 2}}) {
    setrealvarbyname(&doc, "MSTRP.AUTO.EXT.ETYP", type);
    EXPECT_EQ(malestripmode(&doc), mode) << type;
    EXPECT_TRUE(msgok()) << type;
  }
}

TEST_F(EdgeBands, ModeFiveBandsTheRegionsAwayFromTheEdgeToo) {
  // A ring of strip lines round the one-up, tied to its corner: the waste
  // inside it, with the notch, touches no sheet edge.
  strip(20, 10, 110, 10);
  strip(110, 10, 110, 100);
  strip(110, 100, 20, 100);
  strip(20, 100, 20, 10);
  strip(20, 10, 50, 40);
  for (int mode : {1, 5}) {
    zpathlist* list = getwasteregions(&doc, mode, 12);
    expectsound(list);
    const zpathlist* notch = cutoff(list);
    if (mode == 1) {
      EXPECT_EQ(count(list), 2);
      EXPECT_EQ(notch, nullptr);
    } else {
      EXPECT_EQ(count(list), 3);
      ASSERT_NE(notch, nullptr);
      EXPECT_NEAR(notch->extent.xmin, 60, 0.01);
      EXPECT_NEAR(notch->extent.xmax, 70, 0.01);
    }
    freepathlist(&list);
  }
}

}  // namespace

namespace {

// An edge band's tests of strip chain ends and middles against a long
// region through its sides' boxes: the same answers as walking every side.
// The rings are combs with slanted teeth, repeated points, far offsets and
// a point out of range or not a number; the points lie on vertices, on
// sides and off them by amounts about the reaches of 0.005, 0.0071 and
// 0.01, at random and far away.
TEST(RingPointTests, BoxLookupGivesTheAnswersOfTheWalk) {
  zcombdraw next(31337);
  const float offsets[] = {0.0f, 3e3f, 2e5f, -4e6f};
  const float offs[] = {0.0f, 0.004f, 0.005f, 0.0051f, 0.007f, 0.0072f, 0.0099f, 0.01f, 0.0101f, 0.02f};
  int counts[8] = {};
  for (int round = 0; round < 40; ++round) {
    const float at = offsets[round % 4];
    const int teeth = 16 + next(60);
    std::vector<zcoord_tag> ring = combring(next, at, teeth, 3, 1.0f, 0.003f);
    // A side out of the boxes' range that still runs by the points.
    if (round % 5 == 3) ring[static_cast<size_t>(2 + next(static_cast<int>(ring.size()) - 4))].y = 2e15f;
    if (round % 10 == 9) ring[static_cast<size_t>(next(static_cast<int>(ring.size())))].x = std::nanf("");
    std::vector<zcoord_tag> points;
    for (int k = 0; k < 300; ++k) {
      const size_t i = static_cast<size_t>(next(static_cast<int>(ring.size())));
      const zcoord_tag a = ring[i], b = ring[(i + 1) % ring.size()];
      const float f = 0.25f * static_cast<float>(next(5));
      const float o = offs[next(10)], ox = next(2) == 0 ? o : 0.0f, oy = next(3) == 0 ? -o : o - ox;
      points.push_back({a.x + f * (b.x - a.x) + ox, a.y + f * (b.y - a.y) + oy});
    }
    for (int k = 0; k < 60; ++k)
      points.push_back({at + 0.1f * static_cast<float>(next(100 * teeth)), at + 0.05f * static_cast<float>(next(800) - 700)});
    points.push_back({at - 1e9f, at});
    for (const zcoord_tag& p : points) {
      const int walked = ringpointtests(ring, p, false);
      ++counts[walked];
      ASSERT_EQ(ringpointtests(ring, p, true), walked) << "round " << round << " at " << p.x << ", " << p.y;
    }
  }
  // On the ring, near it only, inside and clear of it, and outside.
  EXPECT_GT(counts[3] + counts[7], 500);
  EXPECT_GT(counts[2] + counts[6], 100);
  EXPECT_GT(counts[4], 100);
  EXPECT_GT(counts[0], 100);
}

}  // namespace

namespace {

// A cut-off piece's strip line looked up among the items of every region
// by the cells of their starts: the last region holding it either way
// round, as walking every item finds. Regions share items (so the last one
// counts), ends lie off the line's by amounts about the reach of 0.005 on
// a slant, far out, or not a number.
TEST_F(WasteRegions, StripLineFoundInTheLastRegionAsTheWalkFindsIt) {
  zcombdraw next(2024);
  const float offs[] = {0.0f, 0.003f, 0.0035f, 0.0036f, 0.005f, 0.0051f, 0.007f};
  int hits = 0;
  for (int round = 0; round < 12; ++round) {
    const float at = round % 3 == 2 ? 3e6f : 0.0f;
    std::vector<zcoord_tag> lattice;
    for (int k = 0; k < 40; ++k)
      lattice.push_back({at + 0.01f * static_cast<float>(next(300)), at + 0.01f * static_cast<float>(next(300))});
    if (round == 5) lattice[3].x = std::nanf("");
    if (round == 7) lattice[4].y = 1e30f;
    auto jitter = [&](zcoord_tag p) {
      const float o = offs[next(7)];
      return zcoord_tag{p.x + (next(2) == 0 ? o : -o), p.y + (next(3) == 0 ? o : 0.0f)};
    };
    zpathlist* list = nullptr;
    for (int r = 0; r < 30; ++r) {
      zpathlist* region = newpathnode();
      for (int k = 0; k < 6; ++k) {
        const zcoord_tag a = jitter(lattice[static_cast<size_t>(next(40))]);
        const zcoord_tag b = jitter(lattice[static_cast<size_t>(next(40))]);
        appenditem(&region->items, line(0, a.x, a.y, b.x, b.y));
      }
      appendpathlist(&list, region);
    }
    for (int q = 0; q < 200; ++q) {
      const zcoord_tag s = lattice[static_cast<size_t>(next(40))], e = lattice[static_cast<size_t>(next(40))];
      const int walked = lastjoiningregion(list, s, e, false);
      hits += walked >= 0 ? 1 : 0;
      ASSERT_EQ(lastjoiningregion(list, s, e, true), walked) << "round " << round << " query " << q;
    }
    freepathlist(&list);
  }
  EXPECT_GT(hits, 50);
}

}  // namespace

namespace {

// The nesting of the loops an edge band offsets, found through their boxes:
// the depths of trying every loop. Squares and slanted quadrilaterals on a
// coarse lattice nest, touch and share sides, so first points fall on other
// loops' sides, corners and box edges; some loops sit far out, some hold a
// point out of range or not a number, some have too few points.
TEST(LoopNesting, BoxLookupGivesTheDepthsOfTheWalk) {
  zcombdraw next(555);
  int nested = 0;
  for (int round = 0; round < 30; ++round) {
    const float at = round % 3 == 1 ? 4e5f : 0.0f;
    std::vector<std::vector<zcoord_tag>> loops;
    const int count = 20 + next(120);
    for (int k = 0; k < count; ++k) {
      const float x = at + 5.0f * static_cast<float>(next(30)), y = at + 5.0f * static_cast<float>(next(30));
      const float w = 5.0f * static_cast<float>(1 + next(8)), h = 5.0f * static_cast<float>(1 + next(8));
      const float lean = next(3) == 0 ? 0.5f * static_cast<float>(next(5)) : 0.0f;
      std::vector<zcoord_tag> l{{x, y}, {x + w, y + lean}, {x + w - lean, y + h}, {x, y + h}};
      if (next(2) == 0) std::reverse(l.begin(), l.end());
      if (next(15) == 0) l.resize(static_cast<size_t>(next(3)));
      loops.push_back(l);
    }
    if (round % 10 == 4) loops[0].push_back({at, 2e15f});
    if (round % 10 == 8) loops[1][1].x = std::nanf("");
    const std::vector<int> walked = loopnestingdepths(loops, false);
    for (int d : walked) nested += d > 0 ? 1 : 0;
    ASSERT_EQ(loopnestingdepths(loops, true), walked) << "round " << round;
  }
  EXPECT_GT(nested, 500);
}

}  // namespace
