// The solver's small outline helpers.
#include "core/fold/solverhelpers.h"

#include <gtest/gtest.h>

#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "tests/core/fold/foldfixture.h"

namespace {

TEST(SolverHelpers, SplitAtTheMiddle) {
  zitem* a = newlinexy(0, 0, 4, 0);
  splititemhalf(a);
  ASSERT_EQ(countlist(a), 2);
  EXPECT_FLOAT_EQ(asline(a)->geom.endx, 2.0f);
  EXPECT_FLOAT_EQ(asline(a->next)->geom.startx, 2.0f);
  idelitemlist_impl(&a);
  a = newlinexy(0, 0, 0.0005f, 0);
  splititemhalf(a);
  ASSERT_EQ(countlist(a), 2);
  EXPECT_FLOAT_EQ(asline(a)->geom.endx, 0.0f);
  idelitemlist_impl(&a);
}

TEST(SolverHelpers, SplitWhereGroupsEnd) {
  for (float len : {0.15f, 1.0f}) {
    zitem* items = newlinexy(0, 0, len, 0);
    zitemgroup* g = allocitemgroup();
    // A chain whose first item ends over the middle of the item.
    g->items = newlinexy(len / 2, 2, len / 2, 0.01f);
    appenditem(&g->items, newlinexy(len / 2, 0.01f, 5, 5));
    splitatgroupends(g, items);
    EXPECT_EQ(countlist(items), len > 0.5f ? 2 : 1) << len;
    freeitemgroups(g);
    idelitemlist_impl(&items);
  }
}

TEST(SolverHelpers, MarkerEndScoresAlongThreeTimesAcross) {
  zfoldface face;
  zlineitem* a = newlinexy(0, 0, 10, 0);  // its end (10, 0) lies 1 along from the point
  a->typecode = 107;
  zlineitem* b = newlinexy(20, 0, 20, 10);  // its start lies 2 across
  b->typecode = 107;
  face.insidelines = a;
  a->next = b;
  zcoord_tag out{-1, -1};
  nearestmarkerend(&face, {11, 0}, &out);
  EXPECT_FLOAT_EQ(out.x, 10.0f);
  nearestmarkerend(&face, {18, 0}, &out);
  EXPECT_FLOAT_EQ(out.x, 20.0f);
  b->typecode = 1;
  out = {-1, -1};
  nearestmarkerend(&face, {18, 0}, &out);
  EXPECT_FLOAT_EQ(out.x, 10.0f);
  idelitemlist_impl(&face.insidelines);
  zcoord_tag keep{7, 7};
  nearestmarkerend(&face, {0, 0}, &keep);
  EXPECT_FLOAT_EQ(keep.x, 7.0f);
}

class NearestFold : public FoldDocTest {};

TEST_F(NearestFold, WithinThreeOnly) {
  zfolddesign* d = design({});
  zfold* f = fold(d, nullptr, nullptr, 0, 0, 10, 0, 3.14159265f);
  f->items = newlinexy(0, 0, 10, 0);
  EXPECT_EQ(nearestfold(d, {5, 2.9f}), f);
  EXPECT_EQ(nearestfold(d, {5, 3.1f}), nullptr);
}

}  // namespace

namespace {

zitemgroup* rungroup(float x0, float y0, float x1, float y1, int16_t code) {
  zitemgroup* g = allocitemgroup();
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = code;
  g->items = l;
  return g;
}

TEST(SolverHelpers, InsetTrimmedAgainstCutNeighbours) {
  // A square outline: a crease along the bottom between two cut sides.
  zitemgroup* left = rungroup(0, 10, 0, 0, 1);
  zitemgroup* bottom = rungroup(0, 0, 10, 0, 2);
  zitemgroup* right = rungroup(10, 0, 10, 10, 1);
  left->next = bottom;
  bottom->next = right;
  // The crease's inset, 0.5 inside and short of the sides by 0.3.
  zlineitem* inset = newlinexy(0.3f, 0.5f, 9.7f, 0.5f);
  inset->typecode = 2;
  bool s = false, e = false;
  trimruninset(left, bottom, 0.5f, inset, &s, &e);
  EXPECT_TRUE(s);
  EXPECT_TRUE(e);
  EXPECT_NEAR(inset->geom.startx, 0.0f, 1e-4f);
  EXPECT_NEAR(inset->geom.endx, 10.0f, 1e-4f);
  // A cut inset is left alone.
  inset->typecode = 1;
  trimruninset(left, bottom, 0.5f, inset, &s, &e);
  EXPECT_FALSE(s || e);
  zitem* i = inset;
  idelitemlist_impl(&i);
  freeitemgroups(left);
}

}  // namespace
