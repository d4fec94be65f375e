// Finishing the stripping rules: point sizes, bridges by the strip
// variables, splits at crossings and die stops, and hooks at outer ends.
#include <gtest/gtest.h>

#include <cmath>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/chop.h"
#include "core/mfg/chopbridges.h"
#include "core/model/itemextent.h"

namespace {

float kPiHalf() { return 1.5707963f; }

class ChopBridges : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    doc.unitscale = 1;
    initchopparams(25.4f, &params);
    for (const char* r : {"STRIP.", "STRIP.GRID."}) definevarbyname(&doc, r);
  }
  void TearDown() override {
    for (zitemgroup* g = paths; g != nullptr; g = g->next)
      for (zitem* i = g->items; i != nullptr; i = i->next) setitembridges(nullptr, i);
    freeitemgroups(paths);
    idelitemlist_impl(&params.diestops);
    DesignTest::TearDown();
  }
  zitemgroup* path(float x0, float y0, float x1, float y1) {
    zitemgroup* g = allocitemgroup();
    g->items = line(0, x0, y0, x1, y1, 96);
    itemlistextent(g->items, &g->extent);
    appenditemgroup(g, &paths);
    return g;
  }
  void sheet() {
    zitemtree* s = addsection(doc.rootsection, "SHEET", 50);
    additemnode(&doc, line(100, 0, 0, 500, 0, 14), s, nullptr);
    additemnode(&doc, line(200, 500, 0, 500, 300, 14), s, nullptr);
  }
  zchopparams params;
  zitemgroup* paths = nullptr;
};

TEST_F(ChopBridges, PointSizeCodes) {
  struct row {
    float value;
    int code;
  };
  for (const row& r : {row{1.5f, 255}, row{3, 3}, row{2.7f, 2}}) EXPECT_EQ(pointsizecode(r.value), r.code);
  zitemgroup* g = path(0, 0, 100, 0);
  setchopbridges(&doc, params, paths);
  EXPECT_EQ(asline(g->items)->pointage, 2);  // no variable
  setrealvarbyname(&doc, "STRIP.POI", 1.5f);
  setchopbridges(&doc, params, paths);
  EXPECT_EQ(asline(g->items)->pointage, 255);
}

TEST_F(ChopBridges, BridgesByTheStripVariables) {
  setrealvarbyname(&doc, "STRIP.NBRI", 1);
  setrealvarbyname(&doc, "STRIP.WBRI", 6.35f);
  zitemgroup* shortrule = path(0, 0, 10, 0);
  zitemgroup* longrule = path(0, 10, 100, 10);
  setchopbridges(&doc, params, paths);
  EXPECT_EQ(asline(shortrule->items)->bridge, nullptr);
  ASSERT_NE(asline(longrule->items)->bridge, nullptr);
  EXPECT_EQ(asline(longrule->items)->bridge->count, 1);
  setrealvarbyname(&doc, "STRIP.WBRI", 0);
  setchopbridges(&doc, params, paths);
  EXPECT_EQ(asline(longrule->items)->bridge, nullptr);
  // From the document's bridging: two count limits run on at their spacing;
  // an unset width limit ends the width steps, a later one is not reached.
  setrealvarbyname(&doc, "STRIP.NBRI", 6);
  const zbritune saved = doc.bridging;
  doc.bridging = zbritune{};
  const float counts[5] = {10, 50, 0, 0, 0}, widths[5] = {3, 4, 5, 6, 7}, limits[5] = {0, 0, 20, 0, 0};
  for (int k = 0; k < 5; ++k) {
    doc.bridging.countlengths[k] = counts[k];
    doc.bridging.widths[k] = widths[k];
    doc.bridging.widthlengths[k] = limits[k];
  }
  setchopbridges(&doc, params, paths);
  ASSERT_NE(asline(longrule->items)->bridge, nullptr);
  EXPECT_EQ(asline(longrule->items)->bridge->count, 3);
  EXPECT_FLOAT_EQ(asline(longrule->items)->bridge->width, 3);
  doc.bridging = saved;
}

// With two bridges or more the document's bridging table decides; a zero
// width threshold ends the width table even when a later one is set.
TEST_F(ChopBridges, BridgesByTheBridgingTable) {
  setrealvarbyname(&doc, "STRIP.NBRI", 2);
  doc.bridging = zbritune{};
  const float widths[5] = {3, 4, 5, 6, 7}, widthlengths[5] = {0, 20, 0, 60, 0}, counts[5] = {10, 50, 0, 0, 0};
  for (int k = 0; k < 5; ++k) {
    doc.bridging.widths[k] = widths[k];
    doc.bridging.widthlengths[k] = widthlengths[k];
    doc.bridging.countlengths[k] = counts[k];
  }
  struct row {
    float length;
    int count;
    float width;
  };
  const row rows[] = {{5, 0, 0}, {30, 1, 4}, {100, 3, 4}, {190, 5, 4}};
  for (const row& r : rows) {
    zitemgroup* g = path(0, 0, r.length, 0);
    setchopbridges(&doc, params, paths);
    const zbridgedata* b = asline(g->items)->bridge;
    if (r.count == 0) {
      EXPECT_EQ(b, nullptr) << r.length;
    } else {
      ASSERT_NE(b, nullptr) << r.length;
      EXPECT_EQ(b->count, r.count) << r.length;
      EXPECT_FLOAT_EQ(b->width, r.width) << r.length;
    }
    for (zitemgroup* h = paths; h != nullptr; h = h->next)
      for (zitem* i = h->items; i != nullptr; i = i->next) setitembridges(nullptr, i);
    freeitemgroups(paths);
    paths = nullptr;
  }
  // A long rule shorter than the first count limit has no bridges but is
  // still of the computed kind; a rule too short for bridges has no kind.
  doc.bridging.countlengths[0] = 500;
  doc.bridging.countlengths[1] = 0;
  zitemgroup* longrule = path(0, 0, 100, 0);
  zitemgroup* shortrule = path(0, 10, 5, 10);
  setchopbridges(&doc, params, paths);
  EXPECT_EQ(asline(longrule->items)->bridge, nullptr);
  EXPECT_EQ(asline(longrule->items)->bridgekind, 1);
  EXPECT_EQ(asline(shortrule->items)->bridgekind, 0);
}

TEST_F(ChopBridges, SplitsAtCrossingsAndDieStops) {
  zitemgroup* cut = path(0, 50, 100, 50);
  zitemgroup* grid = allocitemgroup();
  grid->items = line(0, 40, 0, 40, 100, 96);
  splitpathsatcrossings(cut, grid);
  EXPECT_EQ(countlist(cut->items), 2);
  idelitemlist_impl(&grid->items);
  freeitemgroup(&grid);
  params.diestops = line(0, 70, 40, 70, 60, 174);
  splitatdiestops(params, &paths);
  ASSERT_EQ(countitemgroups(paths), 2);
  zcoord_tag s, e;
  chainends(paths->next->items, &s, &e);
  EXPECT_NEAR(s.x, 70, 1e-3);
  EXPECT_NEAR(e.x, 100, 1e-3);
}

TEST_F(ChopBridges, HooksOnlyOutOfTheSheetAndWithALength) {
  sheet();
  zitemgroup* out = path(450, 100, 520, 100);     // runs out on the right
  zitemgroup* inside = path(100, 100, 200, 100);  // both ends on the sheet
  addchophooks(&doc, params, paths);
  EXPECT_EQ(countlist(out->items), 1);  // no hook length, no standard lengths
  setrealvarbyname(&doc, "STRIP.HKLEN", 6.35f);
  setrealvarbyname(&doc, "STRIP.HKRAD", 3);
  addchophooks(&doc, params, paths);
  EXPECT_EQ(countlist(inside->items), 1);
  ASSERT_EQ(countlist(out->items), 3);
  const zitem* arc = out->items->next;
  EXPECT_NEAR(asline(out->items)->geom.endx, 517, 1e-3);
  EXPECT_NEAR(asline(arc)->geom.length, 4.712, 1e-3);
  EXPECT_NEAR(itemlength(arc->next), 3.35, 1e-3);
}

// Curved die stops and curved rules are split where they cross as
// straight ones are, each part of an arc keeping its share of the sweep.
TEST_F(ChopBridges, SplitsAtCurvedCrossings) {
  auto arc = [](float cx, float cy, float r, float a0, float sweep, int16_t rule) {
    zitem* i = line(0, cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a0 + sweep),
                    cy + r * std::sin(a0 + sweep), rule);
    zgeomline& g = asline(i)->geom;
    g.centrex = cx;
    g.centrey = cy;
    g.radius = r;
    g.sweep = sweep;
    g.length = r * std::fabs(sweep);
    return i;
  };
  path(0, 50, 100, 50);
  params.diestops = arc(70, 50, 10, -1.5707963f, 3.1415927f, 174);
  splitatdiestops(params, &paths);
  ASSERT_EQ(countitemgroups(paths), 2);
  zcoord_tag s, e;
  chainends(paths->next->items, &s, &e);
  EXPECT_NEAR(s.x, 80, 1e-2);
  EXPECT_NEAR(e.x, 100, 1e-3);

  zitemgroup* bent = allocitemgroup();
  bent->items = arc(0, 0, 50, 0, 1.5707963f, 96);
  itemlistextent(bent->items, &bent->extent);
  zitemgroup* grid = allocitemgroup();
  grid->items = line(0, 30, 0, 30, 100, 96);
  splitpathsatcrossings(bent, grid);
  ASSERT_EQ(countlist(bent->items), 2);
  const zgeomline& a = asline(bent->items)->geom;
  const zgeomline& b = asline(bent->items->next)->geom;
  EXPECT_NEAR(a.endx, 30, 1e-2);
  EXPECT_NEAR(a.endy, 40, 1e-2);
  EXPECT_NEAR(a.sweep, std::atan2(40.0f, 30.0f), 1e-3);
  EXPECT_NEAR(a.sweep + b.sweep, 1.5707963f, 1e-5);
  EXPECT_NEAR(a.length + b.length, 50 * 1.5707963f, 1e-2);
  EXPECT_NEAR(b.startx, 30, 1e-2);
  idelitemlist_impl(&bent->items);
  freeitemgroup(&bent);
  idelitemlist_impl(&grid->items);
  freeitemgroup(&grid);
}

// A one-item rule cut to a standard length keeps its own carrier: a
// line along itself, an arc along its circle.
TEST_F(ChopBridges, StandardLengthAlongLineAndArc) {
  sheet();
  params.use[3] = 1;
  params.standard[3] = 76.2f;
  zitemgroup* straight = path(450, 100, 540, 100);
  addchophooks(&doc, params, paths);
  // Cut to 76.2, then shortened by the hook's corner radius.
  EXPECT_NEAR(asline(straight->items)->geom.endx, 526.2f - params.hookradius, 1e-3);
  EXPECT_NEAR(asline(straight->items)->geom.endy, 100, 1e-4);
  EXPECT_EQ(countlist(straight->items), 3) << "rule, corner arc and hook";
  // A quarter circle of radius 80 running out of the sheet, cut to 120.
  zitemgroup* bent = allocitemgroup();
  bent->items = line(0, 450, 180, 530, 100, 96);
  zgeomline& g = asline(bent->items)->geom;
  g.centrex = 450;
  g.centrey = 100;
  g.radius = 80;
  g.sweep = -1.5707963f;
  g.length = 80 * 1.5707963f;
  itemlistextent(bent->items, &bent->extent);
  appenditemgroup(bent, &paths);
  params.standard[3] = 120;
  addchophooks(&doc, params, bent);
  const zgeomline& cut = asline(bent->items)->geom;
  EXPECT_NEAR(cut.length, 120, 1e-2);
  EXPECT_NEAR(cut.endx, 450 + 80 * std::sin(1.5f), 1e-2);
  EXPECT_NEAR(cut.endy, 100 + 80 * std::cos(1.5f), 1e-2);
  EXPECT_NEAR(std::hypot(cut.endx - 450, cut.endy - 100), 80, 1e-2) << "still on the circle";
}

// The outer end's distance to the sheet is to the rectangle itself, not
// to its sides' lines: a rule 40 beyond the right edge is cut alike near
// the bottom, the middle and the top, and one beyond a corner is measured
// to the corner.
TEST_F(ChopBridges, StandardLengthByDistanceToTheSheet) {
  sheet();
  params.use[3] = 1;
  params.standard[3] = 76.2f;
  struct row {
    float x0, y0, x1, y1;
    bool cut;
  };
  // 40 off the sheet leaves room for 76.2 of a 90 rule; 10 off does not.
  for (const row r : {row{450, 20, 540, 20, true}, row{450, 100, 540, 100, true}, row{450, 150, 540, 150, true},
                      row{450, 280, 540, 280, true}, row{420, 100, 510, 100, false}}) {
    zitemgroup* g = allocitemgroup();
    g->items = line(0, r.x0, r.y0, r.x1, r.y1, 96);
    itemlistextent(g->items, &g->extent);
    addchophooks(&doc, params, g);
    EXPECT_NEAR(listlength(g->items), r.cut ? 76.2f - params.hookradius + params.hookradius * kPiHalf() +
                                                  (params.hooklength - params.hookradius)
                                            : 90.0f,
                1e-2)
        << "rule at y " << r.y0;
    idelitemlist_impl(&g->items);
    freeitemgroup(&g);
  }
}

// A rule whose last item is an arc gets its rounded corner too: the arc is
// shortened along its circle, and the corner and hook follow on from it.
TEST_F(ChopBridges, RoundedHookAfterAnArc) {
  sheet();
  setrealvarbyname(&doc, "STRIP.HKLEN", 6.35f);
  setrealvarbyname(&doc, "STRIP.HKRAD", 3);
  zitemgroup* bent = allocitemgroup();
  bent->items = line(0, 450, 180, 530, 100, 96);
  zgeomline& g = asline(bent->items)->geom;
  g.centrex = 450;
  g.centrey = 100;
  g.radius = 80;
  g.sweep = -1.5707963f;
  g.length = 80 * 1.5707963f;
  itemlistextent(bent->items, &bent->extent);
  appenditemgroup(bent, &paths);
  setrealvarbyname(&doc, "STRIP.HKPLC", 3);
  addchophooks(&doc, params, paths);
  ASSERT_EQ(countlist(bent->items), 3);
  const zgeomline& a = asline(bent->items)->geom;
  const zgeomline& c = asline(bent->items->next)->geom;
  const zgeomline& h = asline(bent->items->next->next)->geom;
  EXPECT_NEAR(a.length, 80 * 1.5707963f - 3, 1e-2);
  EXPECT_NEAR(std::hypot(a.endx - 450, a.endy - 100), 80, 1e-2) << "still on the circle";
  EXPECT_NEAR(c.length, 4.712f, 1e-3);
  EXPECT_NEAR(c.startx, a.endx, 1e-3);
  EXPECT_NEAR(c.starty, a.endy, 1e-3);
  EXPECT_NEAR(std::hypot(c.startx - c.centrex, c.starty - c.centrey), 3, 1e-3);
  EXPECT_NEAR(std::hypot(c.endx - c.centrex, c.endy - c.centrey), 3, 1e-3);
  EXPECT_NEAR(h.startx, c.endx, 1e-3);
  EXPECT_NEAR(h.starty, c.endy, 1e-3);
  EXPECT_NEAR(h.length, 3.35f, 1e-3);
}

}  // namespace
