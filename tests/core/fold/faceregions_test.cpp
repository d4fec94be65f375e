// Faces cut into regions along tear chains, and flap strips taken into the
// region beside them.
#include "core/fold/faceregions.h"

#include <gtest/gtest.h>

#include "core/fold/flapedges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/itemgroups.h"
#include "core/fold/tearregions.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

zitem* rect(float x, float y, float w, float h) { return foldtest::outline({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}); }

class FaceRegions : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    regions0_ = liveregions();
  }
  void TearDown() override {
    freeitemgroups(tears_);
    EXPECT_EQ(liveregions(), regions0_);
    FoldDocTest::TearDown();
  }
  void tear(zitem* items) {
    zitemgroup* g = allocitemgroup();
    g->items = items;
    g->next = nullptr;
    refreshgroup(g);
    appenditemgroup(g, &tears_);
  }
  static int count(const zregion* r) {
    int n = 0;
    for (; r != nullptr; r = r->next) ++n;
    return n;
  }
  zitemgroup* tears_ = nullptr;
  int regions0_ = 0;
};

TEST_F(FaceRegions, AStraightTearAcrossAFaceMakesTwoRegions) {
  zfolddesign* d = design({rect(0, 0, 100, 60)});
  tear(newlinexy(65, 0, 65, 60));
  zregion* r = facetearregions(doc_, d, d->facelist, tears_, nullptr, nullptr);
  ASSERT_EQ(count(r), 2);
  float areas[2] = {calcchainarea(r->items), calcchainarea(r->next->items)};
  if (areas[0] > areas[1]) std::swap(areas[0], areas[1]);
  EXPECT_NEAR(areas[0], 35.0f * 60.0f, 1.0f);
  EXPECT_NEAR(areas[1], 65.0f * 60.0f, 1.0f);
  for (const zregion* q = r; q != nullptr; q = q->next) EXPECT_EQ(q->face, d->facelist);
  freeregionlist(&r);
  EXPECT_TRUE(msgok());
}

// A tear stopping inside the face parts nothing: the face stays one region
// of its outline; a face no chain reaches too.
TEST_F(FaceRegions, ATearEndingInsideLeavesTheFaceWhole) {
  zfolddesign* d = design({rect(0, 0, 100, 60), rect(200, 0, 10, 10)});
  tear(newlinexy(50, 0, 50, 30));
  EXPECT_EQ(facetearregions(doc_, d, d->facelist, tears_, nullptr, nullptr), nullptr);
  zregion* all = designtearregions(doc_, d, nullptr, &tears_);
  ASSERT_EQ(count(all), 2);
  EXPECT_NEAR(calcchainarea(all->items), 6000.0f, 1.0f);
  EXPECT_NEAR(calcchainarea(all->next->items), 100.0f, 1e-2f);
  EXPECT_EQ(all->next->face, d->facelist->next);
  freeregionlist(&all);
}

// A tear loop inside the face reaches no outline: the face gets an outer
// region round it besides the loop's own.
TEST_F(FaceRegions, ALoopInsideGetsAnOuterRegion) {
  zfolddesign* d = design({rect(0, 0, 100, 60)});
  tear(rect(40, 20, 20, 20));
  zregion* r = facetearregions(doc_, d, d->facelist, tears_, nullptr, nullptr);
  ASSERT_EQ(count(r), 2);
  // The outer region first, holding the outline and the loop.
  EXPECT_NEAR(r->extent.xmin, 0.0f, 1e-3f);
  EXPECT_NEAR(r->extent.xmax, 100.0f, 1e-3f);
  EXPECT_NEAR(calcchainarea(r->next->items), 400.0f, 1.0f);
  freeregionlist(&r);
}

TEST_F(FaceRegions, AFlapLineWithoutItsPartnerMakesNoStrip) {
  zfolddesign* d = design({rect(0, 0, 100, 60)});
  zregion* r = newregion();
  r->face = d->facelist;
  r->items = rect(0, 0, 100, 60);
  setregionextent(r);
  zitemgroup* r107 = allocitemgroup();
  r107->items = newlinexy(10, 50, 90, 50);
  asline(r107->items)->typecode = 107;
  refreshgroup(r107);
  EXPECT_FALSE(buildflaps(d, d->facelist->outlineitems, nullptr, r107, &r));
  zitemgroup* r4 = allocitemgroup();
  r4->items = newlinexy(10, 5, 90, 5);  // too far to pair
  asline(r4->items)->typecode = 4;
  refreshgroup(r4);
  EXPECT_FALSE(buildflaps(d, d->facelist->outlineitems, r4, r107, &r));
  EXPECT_EQ(r->flapedges, nullptr);
  EXPECT_NEAR(calcchainarea(r->items), 6000.0f, 1e-2f);
  freeitemgroups(r4);
  freeitemgroups(r107);
  freeregionlist(&r);
}

// A rule-107 line beside a rule-4 line: the strip along the rule-4 line
// goes to the region below it, the flap line stays as its flap edges, tied
// to the strip's ends.
TEST_F(FaceRegions, AFlapStripJoinsTheRegionBesideIt) {
  zfolddesign* d = design({rect(0, 0, 100, 60)});
  zregion* below = newregion();
  below->face = d->facelist;
  below->items = rect(0, 0, 100, 40);
  for (zitem* i = below->items; i != nullptr; i = i->next) asline(i)->typecode = 4;
  setregionextent(below);
  zregion* above = newregion();
  above->face = d->facelist;
  above->items = rect(0, 40, 100, 20);
  setregionextent(above);
  below->next = above;
  zitemgroup* r107 = allocitemgroup();
  r107->items = newlinexy(10, 50, 90, 50);
  asline(r107->items)->typecode = 107;
  refreshgroup(r107);
  zitemgroup* r4 = allocitemgroup();
  r4->items = newlinexy(10, 40, 90, 40);
  asline(r4->items)->typecode = 4;
  refreshgroup(r4);
  zregion* list = below;
  EXPECT_TRUE(buildflaps(d, d->facelist->outlineitems, r4, r107, &list));
  ASSERT_EQ(list, below);
  EXPECT_EQ(below->next, above);
  const float width = 0.5f + surfaceoffset(d);
  EXPECT_NEAR(calcchainarea(below->items), 4000.0f + 80.0f * width, 0.5f);
  EXPECT_NEAR(calcchainarea(above->items), 2000.0f, 1e-2f);
  ASSERT_NE(below->flapedges, nullptr);
  EXPECT_NEAR(listlength(below->flapedges), 80.0f + 2 * (10.0f - width), 0.05f);
  EXPECT_GT(below->extent.ymax, 40.0f);
  freeitemgroups(r4);
  freeitemgroups(r107);
  freeregionlist(&list);
}

// Crossing, retraced, zero-length tears and tears round a hole: regions
// or none, each bounded by the face, never a hang.
TEST_F(FaceRegions, BadTearsEndQuietly) {
  zfolddesign* d = design({rect(0, 0, 100, 60)});
  tear(newlinexy(50, 0, 50, 60));
  tear(newlinexy(0, 30, 100, 30));
  tear(newlinexy(50, 0, 50, 60));  // drawn twice
  tear(newlinexy(20, 20, 20, 20));
  zholesec* hole = nullptr;
  newloop(&hole);
  hole->items = rect(70, 40, 10, 10);
  d->facelist->loops = hole;
  tear(rect(70, 40, 10, 10));  // along the hole
  zregion* r = facetearregions(doc_, d, d->facelist, tears_, nullptr, nullptr);
  EXPECT_GE(count(r), 4);
  for (const zregion* q = r; q != nullptr; q = q->next) {
    EXPECT_GT(calcchainarea(q->items), 0.0f);
    EXPECT_GE(q->extent.xmin, -0.01f);
    EXPECT_LE(q->extent.xmax, 100.01f);
  }
  freeregionlist(&r);
  EXPECT_TRUE(msgok());
}

// A hole of the face is no region of its own: the tear beside it gives
// the two sides only.
TEST_F(FaceRegions, AHoleFormsNoRegion) {
  zfolddesign* d = design({rect(0, 0, 100, 60)});
  zholesec* hole = nullptr;
  newloop(&hole);
  hole->items = rect(70, 40, 10, 10);
  d->facelist->loops = hole;
  tear(newlinexy(50, 0, 50, 60));
  zregion* r = facetearregions(doc_, d, d->facelist, tears_, nullptr, nullptr);
  ASSERT_EQ(count(r), 2);
  for (const zregion* q = r; q != nullptr; q = q->next) EXPECT_GT(q->extent.xmax - q->extent.xmin, 40.0f);
  freeregionlist(&r);
}

}  // namespace
