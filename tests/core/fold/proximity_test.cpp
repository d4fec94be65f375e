// Faces of sibling designs lying against each other.
#include "core/fold/proximity.h"

#include <gtest/gtest.h>

#include "core/fold/foldscene.h"
#include "core/fold/itemgroups.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "tests/core/fold/foldfixture.h"

namespace {

class Proximity : public FoldDocTest {};

TEST_F(Proximity, UnhingedFaceWithinReach) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10.4f, 0, 10), foldtest::square(-10.4f, 0, 10)});
  zfoldface* a = d->facelist;
  zfoldface* right = a->next;
  zfoldface* left = right->next;
  // The point lies 0.4 from the right face and 0.6 from the left one.
  EXPECT_EQ(nearunhingedface(a, {10, 5}, 0.5f, d), right);
  EXPECT_EQ(nearunhingedface(a, {10, 5}, 0.39f, d), nullptr);
  EXPECT_EQ(nearunhingedface(a, {0.2f, 5}, 0.5f, d), nullptr);  // 0.6 from the left face
  fold(d, a, right, 10, 0, 10, 10, 3.14159265f);
  EXPECT_EQ(nearunhingedface(a, {10, 5}, 0.5f, d), nullptr);  // hinged
  EXPECT_EQ(nearunhingedface(a, {0, 5}, 0.5f, d), left);
}

TEST_F(Proximity, SiblingsAndShortChains) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zfolddesign* s = design({foldtest::square(10.3f, 0, 10)});
  d->teargroup = s->teargroup = 4;
  d->tearparts = s->tearparts = 2;
  d->tearpart = 1;
  s->tearpart = 2;
  d->reals3[1] = s->reals3[1] = 0.5f;
  zfoldface* face = d->facelist;
  EXPECT_TRUE(nearfaceinsiblings(doc_, d, face, {10, 5}, 0.5f));
  zitem* along = newlinexy(10, 2, 10, 8);
  EXPECT_TRUE(chaintouchesface(doc_, d, face, along));
  zitem* shortone = newlinexy(10, 2, 10, 2.9f);  // under caliper + 1
  EXPECT_FALSE(chaintouchesface(doc_, d, face, shortone));
  s->tearpart = 0;
  EXPECT_FALSE(nearfaceinsiblings(doc_, d, face, {10, 5}, 0.5f));
  idelitemlist_impl(&along);
  idelitemlist_impl(&shortone);
}

TEST_F(Proximity, NearestGroupWithinReach) {
  zitem* chain = newlinexy(0, 0, 10, 0);  // midpoint (5, 0)
  for (float at : {12.7f, 12.72f}) {
    zitemgroup* g = allocitemgroup();
    g->items = newlinexy(0, at, 10, at);
    refreshgroup(g);
    EXPECT_EQ(nearestgrouptochain(chain, g) == g, at < 12.71f) << at;
    freeitemgroups(g);
  }
  idelitemlist_impl(&chain);
}

}  // namespace
