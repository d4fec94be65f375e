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

}  // namespace
